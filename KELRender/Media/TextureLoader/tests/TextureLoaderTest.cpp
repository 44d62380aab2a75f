/*
 * Runs pictures through the texture loaders and checks the GL textures, and the RGB made from
 * them, against formulas, swscale and the CPU conversion. A picture is wrapped in a sample, taken
 * by the loader that accepts it, uploaded into a texture frame, and then read back directly if it
 * is RGB or drawn through a pooled converter if it is YUV. The fixtures build on one another: the
 * base one holds the loaders and the pool, the next adds generated footage and ffmpeg variants of
 * it, and the last forces one SIMD body per test. Another fixture supplies rectangle textures
 * without a loader. Several tests end by checking a count of comparisons, so a loop that skips its
 * work fails instead of passing.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>

#include "ColorConvert/ColorConverterPool.h"
#include "ColorConvert/OpenGLTextureRectNV12ToRgbConverter.h"
#include "ColorConvert/YuvToRgbConverter.h"
#include "ForcedSimdBody.h"
#include "GlTestSupport.h"
#include "LoaderTestSupport.h"
#include "LogCapture.h"
#include "Media/TextureLoader/Nv12TextureLoader.h"
#include "Media/TextureLoader/OpenGLRgbTextureFrame.h"
#include "Media/TextureLoader/RgbTextureLoader.h"
#include "Media/TextureLoader/RgbaConvertingTextureLoader.h"
#include "Media/TextureLoader/Yuv420pTextureLoader.h"
#include "TempDir.h"
#include "footage/FootageGenerator.h"
#include "knife/SimdDispatch.h"
#include "Gfx/private/gl/glLoader.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

using kelrender::TextureFrame;
using vel_testing::AllocFrame;
using vel_testing::CaptureAll;
using vel_testing::Count;
using vel_testing::Pixels;
using vel_testing::SampleOf;

// A frame of one flat colour in every plane (Y, then U and V or UV).
std::shared_ptr<AVFrame> FlatFrame(AVPixelFormat format, int width, int height, uint8_t y, uint8_t cb, uint8_t cr,
                                   AVColorRange range, AVColorSpace space) {
    auto frame = AllocFrame(format, width, height);
    frame->color_range = range;
    frame->colorspace = space;
    for (int row = 0; row < height; ++row) {
        // Rows are written one at a time at the frame's stride, because linesize may be larger
        // than the width.
        memset(frame->data[0] + row * frame->linesize[0], y, size_t(width));
    }
    // Chroma rows and columns round up, so an odd size still has its last half row and column
    // filled: 1001x5 gets 501x3 chroma samples.
    for (int row = 0; row < (height + 1) / 2; ++row) {
        // NV12 is the one interleaved layout handled. Any other format is taken to have separate
        // 8-bit U and V planes at half size, so an RGB format must not be passed in.
        if (format == AV_PIX_FMT_NV12) {
            uint8_t* uv = frame->data[1] + row * frame->linesize[1];
            for (int x = 0; x < (width + 1) / 2; ++x) {
                uv[2 * x] = cb;
                uv[2 * x + 1] = cr;
            }
        } else {
            memset(frame->data[1] + row * frame->linesize[1], cb, size_t((width + 1) / 2));
            memset(frame->data[2] + row * frame->linesize[2], cr, size_t((width + 1) / 2));
        }
    }
    return frame;
}

// Asks GL for the width of mip level 0, so it reports what was really allocated and not what the
// frame object claims. Leaves nothing bound to the target.
GLint TextureWidth(uint32_t texture, GLenum target = GL_TEXTURE_2D) {
    GLint width = 0;
    glBindTexture(target, texture);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(target, 0);
    return width;
}

class TextureLoaderTest : public vel_testing::GlTest {
protected:
    // The base fixture has to be set up first, since the pool and the loaders are all built on its
    // context.
    void SetUp() override {
        GlTest::SetUp();
        pool = std::make_unique<kelrender::ColorConverterPool>(ctx);
        nv12 = std::make_shared<kelrender::Nv12TextureLoader>(ctx);
        yuv420p = std::make_shared<kelrender::Yuv420pTextureLoader>(ctx);
        rgb = std::make_shared<kelrender::RgbTextureLoader>(ctx);
    }
    // The pool is released before the base fixture takes down the context it was built on.
    void TearDown() override {
        pool.reset();
        GlTest::TearDown();
    }
    // Returns the first loader that accepts the sample, or null if none does. The search order has
    // no effect on the formats used here, because the first test proves that no two loaders accept
    // the same one.
    std::shared_ptr<kelrender::TextureLoader> LoaderFor(const std::shared_ptr<vel::MediaSample>& sample) {
        for (auto& l : {nv12, yuv420p, rgb}) {
            if (l->CanLoad(sample)) return l;
        }
        return nullptr;
    }
    // Made and loaded by the loader that accepts the sample.
    std::shared_ptr<TextureFrame> Load(const std::shared_ptr<AVFrame>& picture) {
        auto sample = SampleOf(picture);
        auto loader = LoaderFor(sample);
        // The ASSERT macros return void and so cannot be used in a function with a result. A
        // missing loader is recorded here and then reported to the caller as null; a failed
        // LoadFrame is recorded too, but the frame is still returned.
        EXPECT_TRUE(loader) << "format " << picture->format;
        if (!loader) return nullptr;
        auto frame = loader->CreateTextureFrame(sample);
        EXPECT_TRUE(loader->LoadFrame(sample, frame));
        return frame;
    }
    // The RGB texture of a frame, read back top row first.
    Pixels ReadRgb(const kelrender::OpenGLRgbTextureFrame& frame) {
        // The buffer is sized from the frame, while GL writes the whole texture, so the two sizes
        // must agree. Rows come back in the order they were uploaded, so nothing is flipped here.
        Pixels out(size_t(frame.GetWidth()) * size_t(frame.GetHeight()));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glBindTexture(GL_TEXTURE_2D, frame.GetGlTexture());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }

    std::unique_ptr<kelrender::ColorConverterPool> pool;
    // Held by their common base type so that LoaderFor can walk them in one list.
    std::shared_ptr<kelrender::TextureLoader> nv12, yuv420p, rgb;
};

TEST_F(TextureLoaderTest, FramesReportFormatAndColourSpaceOfTheirPictures) {
    struct Case {
        AVPixelFormat format;
        AVColorRange range;
        AVColorSpace space;
        int32_t code;
        int32_t colorSpace;
    };
    // The last column is 1 for BT.709, 2 for the other YUV matrices including an unspecified one,
    // and 0 for RGB. An unspecified range counts as video range for NV12, while YUVJ420P is full
    // range whatever its tag says, even when tagged MPEG.
    const Case cases[] = {
        {AV_PIX_FMT_NV12, AVCOL_RANGE_JPEG, AVCOL_SPC_BT709, TextureFrame::NV12_FULL_RANGE, 1},
        {AV_PIX_FMT_NV12, AVCOL_RANGE_MPEG, AVCOL_SPC_BT470BG, TextureFrame::NV12_VIDEO_RANGE, 2},
        {AV_PIX_FMT_NV12, AVCOL_RANGE_UNSPECIFIED, AVCOL_SPC_UNSPECIFIED, TextureFrame::NV12_VIDEO_RANGE, 2},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709, TextureFrame::YUV420P_VIDEO_RANGE, 1},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, AVCOL_SPC_SMPTE170M, TextureFrame::YUV420P_FULL_RANGE, 2},
        {AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED, AVCOL_SPC_BT709, TextureFrame::YUV420P_FULL_RANGE, 1},
        {AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_MPEG, AVCOL_SPC_UNSPECIFIED, TextureFrame::YUV420P_FULL_RANGE, 2},
        {AV_PIX_FMT_RGB24, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709, TextureFrame::RGB, 0},
        {AV_PIX_FMT_RGBA, AVCOL_RANGE_JPEG, AVCOL_SPC_BT709, TextureFrame::RGBA, 0},
    };
    for (const Case& c : cases) {
        auto picture = AllocFrame(c.format, 64, 32);
        picture->color_range = c.range;
        picture->colorspace = c.space;
        auto sample = SampleOf(picture);
        // Set on this sample and not on the one Load wraps around the same picture, which is why
        // rotation is checked on the second frame, made from this sample below.
        sample->GetMeta()->rotation = 90.0;
        auto frame = Load(picture);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetFormat(), c.code) << av_get_pix_fmt_name(c.format) << " range " << c.range;
        EXPECT_EQ(frame->GetColorStandard(), c.colorSpace) << av_get_pix_fmt_name(c.format) << " space " << c.space;
        // This frame is created but never loaded, so its rotation, flip and RGB kind must already
        // be right after CreateTextureFrame. LoaderFor cannot return null here, as the assertion
        // above has shown that a loader takes this picture.
        auto made = LoaderFor(sample)->CreateTextureFrame(sample);
        EXPECT_EQ(made->GetRotation(), 90.0);
        EXPECT_TRUE(made->GetFlipVertical());
        EXPECT_EQ(made->AsRgb() != nullptr, c.colorSpace == 0);
    }
    // Each format is taken by exactly one loader; others and empty samples by none.
    for (AVPixelFormat f : {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA,
                            AV_PIX_FMT_YUV444P, AV_PIX_FMT_BGR24}) {
        auto sample = SampleOf(AllocFrame(f, 16, 16));
        // Adding up the answers, instead of stopping at the first yes, also catches two loaders
        // that claim the same format.
        const int takers = int(nv12->CanLoad(sample)) + int(yuv420p->CanLoad(sample)) + int(rgb->CanLoad(sample));
        EXPECT_EQ(takers, f == AV_PIX_FMT_YUV444P || f == AV_PIX_FMT_BGR24 ? 0 : 1) << av_get_pix_fmt_name(f);
    }
    // A sample whose frame pointer is null must be turned down by all three loaders, not
    // dereferenced.
    auto empty = std::make_shared<vel::MediaSample>(std::shared_ptr<AVFrame>());
    EXPECT_FALSE(nv12->CanLoad(empty) || yuv420p->CanLoad(empty) || rgb->CanLoad(empty));
}

TEST_F(TextureLoaderTest, OddWidthGetsChromaTexturesOfTheHalfRoundedDown) {
    for (AVPixelFormat f : {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P}) {
        // The cast gives null both for a failed load and for a frame that is not YUV. Pixel
        // contents do not matter here, only the sizes of the textures.
        auto frame = std::dynamic_pointer_cast<kelrender::OpenGLYuvTextureFrame>(Load(AllocFrame(f, 1001, 251)));
        ASSERT_TRUE(frame);
        const auto& textures = frame->GetTextures();
        // Must stop the test on a mismatch, since the textures are indexed next. NV12 has one luma
        // and one interleaved chroma texture, YUV420P one texture per plane. For 1001 columns the
        // chroma width is 1001 / 2 = 500, although the picture itself carries 501 chroma columns.
        ASSERT_EQ(textures.size(), f == AV_PIX_FMT_NV12 ? 2u : 3u);
        EXPECT_EQ(TextureWidth(textures[0]), 1001);
        for (size_t i = 1; i < textures.size(); ++i)
            EXPECT_EQ(TextureWidth(textures[i]), 500) << av_get_pix_fmt_name(f);
    }
}

TEST_F(TextureLoaderTest, ChromaOfOddWidthsSitsAtHalfTheLumaPosition) {
    // Full-range BT.601, Y 128 and V neutral: blue = Y + 1.772 (U - 128) / 255, a step of 3.5
    // levels from one chroma column to the next.
    for (AVPixelFormat f : {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P}) {
        auto picture = FlatFrame(f, 1001, 5, 128, 128, 128, AVCOL_RANGE_JPEG, AVCOL_SPC_BT470BG);
        // A ramp from 100 to 148 that starts again every 25 columns. Expected blue runs from 128 +
        // 1.772 * (100 - 128) = 78.4 up to 163.4 and then drops back, so chroma sampled one column
        // off misses the tolerance of 1 on the ramp and by far more at the drop.
        auto u = [](int column) { return uint8_t(100 + 2 * (column % 25)); };
        for (int row = 0; row < 3; ++row) {
            for (int c = 0; c < 501; ++c) {
                if (f == AV_PIX_FMT_NV12) {
                    picture->data[1][row * picture->linesize[1] + 2 * c] = u(c);
                } else {
                    picture->data[1][row * picture->linesize[1] + c] = u(c);
                }
            }
        }
        auto frame = Load(picture);
        const Pixels out = vel_testing::ConvertOnGpu(gfx, *pool, *frame);
        // The last row and column are left out. Column 1000 would need chroma column 500, but the
        // texture's columns end at 499. The index still steps by the full width of 1001.
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 1000; ++x) {
                const double blue = 128.0 + 1.772 * (u(x / 2) - 128.0);
                ASSERT_NEAR(out[size_t(y) * 1001 + x].b, blue, 1.0)
                    << av_get_pix_fmt_name(f) << " at " << x << ", " << y;
            }
        }
    }
}

TEST_F(TextureLoaderTest, ReuseFollowsSizeAndColourSpaceAndTheRangeIsReadAtEveryLoad) {
    auto bt709 = FlatFrame(AV_PIX_FMT_NV12, 64, 32, 16, 128, 128, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709);
    auto frame = Load(bt709);
    ASSERT_EQ(frame->GetFormat(), TextureFrame::NV12_VIDEO_RANGE);

    auto full = FlatFrame(AV_PIX_FMT_NV12, 64, 32, 0, 128, 128, AVCOL_RANGE_JPEG, AVCOL_SPC_BT709);
    // The two pictures differ in range but not in size or matrix, and the frame may still be
    // reused. The range is therefore no part of the reuse test, and LoadFrame has to refresh the
    // frame's format, as checked below.
    EXPECT_TRUE(nv12->CanReuse(frame, SampleOf(full)));
    ASSERT_TRUE(nv12->LoadFrame(SampleOf(full), frame));
    EXPECT_EQ(frame->GetFormat(), TextureFrame::NV12_FULL_RANGE);
    // Full-range black converts to black only with the refreshed flag.
    const Pixels black = vel_testing::ConvertOnGpu(gfx, *pool, *frame);
    EXPECT_LE(black[0].r, 1);

    // A change of matrix, unlike a change of range, rules out reuse even at the same size.
    EXPECT_FALSE(nv12->CanReuse(
        frame, SampleOf(FlatFrame(AV_PIX_FMT_NV12, 64, 32, 0, 128, 128, AVCOL_RANGE_JPEG, AVCOL_SPC_BT470BG))));
    EXPECT_FALSE(nv12->CanReuse(frame, SampleOf(AllocFrame(AV_PIX_FMT_NV12, 66, 32))));
    // LoadFrame refuses a picture that does not fit by itself, so a caller that did not ask
    // CanReuse first gets false.
    EXPECT_FALSE(nv12->LoadFrame(SampleOf(AllocFrame(AV_PIX_FMT_NV12, 66, 32)), frame));

    // RGB frames fit any RGB picture of their size.
    auto rgbFrame = Load(AllocFrame(AV_PIX_FMT_RGB24, 64, 32));
    // The frame was made for RGB24 and now takes RGBA, so the pixel format is not compared. Two
    // rows fewer are enough to refuse it further down.
    EXPECT_TRUE(rgb->CanReuse(rgbFrame, SampleOf(AllocFrame(AV_PIX_FMT_RGBA, 64, 32))));
    EXPECT_TRUE(rgb->LoadFrame(SampleOf(AllocFrame(AV_PIX_FMT_RGBA, 64, 32)), rgbFrame));
    EXPECT_FALSE(rgb->CanReuse(rgbFrame, SampleOf(AllocFrame(AV_PIX_FMT_RGBA, 64, 30))));
}

TEST_F(TextureLoaderTest, BlackAndWhiteInBothRangesAndBothMatrices) {
    struct Case {
        uint8_t y;
        AVColorRange range;
        uint8_t expected;
    };
    // Chroma is neutral at 128, so red, green and blue depend on luma alone and both matrices must
    // agree. Video range stretches 16..235 to 0..255: (235 - 16) * 255 / 219 = 255.
    const Case cases[] = {{16, AVCOL_RANGE_MPEG, 0},
                          {235, AVCOL_RANGE_MPEG, 255},
                          {0, AVCOL_RANGE_JPEG, 0},
                          {255, AVCOL_RANGE_JPEG, 255}};
    for (AVPixelFormat f : {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P}) {
        for (AVColorSpace space : {AVCOL_SPC_BT709, AVCOL_SPC_BT470BG}) {
            for (const Case& c : cases) {
                auto frame = Load(FlatFrame(f, 1001, 8, c.y, 128, 128, c.range, space));
                const Pixels out = vel_testing::ConvertOnGpu(gfx, *pool, *frame);
                // The first pixel, the start of row 4 (8008 / 2 = 4004 = 4 * 1001) and the last
                // pixel. The last one lies in the odd column that has no chroma column of its own.
                for (size_t i : {size_t(0), out.size() / 2, out.size() - 1}) {
                    for (int ch = 0; ch < 3; ++ch) {
                        EXPECT_NEAR(out[i][ch], c.expected, 1)
                            << av_get_pix_fmt_name(f) << " space " << space << " Y " << int(c.y);
                    }
                    EXPECT_EQ(out[i].a, 255);
                }
            }
        }
    }
}

// Footage from the generator, and versions of it that the ffmpeg command makes.
class DecodedFrameTest : public TextureLoaderTest {
protected:
    // Runs once per suite, as making footage is slow compared with decoding a frame of it.
    // CpuConversionTest inherits it but is a suite of its own, so it gets its own directory and
    // footage.
    static void SetUpTestSuite() {
        dir = new vel_testing::TempDir();
        vel_testing::FootageConfig config;
        config.width = 512;
        config.height = 256;
        config.duration = 0.2;
        config.audio = false;
        vel_testing::FootageResult result;
        std::string error;
        ASSERT_TRUE(vel_testing::FootageGenerator(config).MakeVideo(dir->path().string(), &result, &error)) << error;
        // front() on an empty list is undefined, so the list is checked before the path is taken.
        ASSERT_FALSE(result.files.empty());
        footage = new std::string(result.files.front());
    }
    static void TearDownTestSuite() {
        delete footage;
        delete dir;
    }
    // Filters the footage down to one frame and stores it as raw video, so decoding returns
    // exactly the pixels that the filter produced, with no codec loss to allow for. The extension
    // of the name selects the container.
    static std::string Make(const std::string& name, const std::string& filter, std::vector<std::string> extra) {
        const std::string out = dir->File(name);
        std::vector<std::string> args = {"-frames:v", "1", "-vf", filter};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"-c:v", "rawvideo"});
        vel_testing::RunFFmpeg(*footage, args, out);
        return out;
    }
    struct Source {
        std::string name;
        std::string path;
    };
    // The generated footage and the formats, ranges and matrices made from it, in an odd width.
    static std::vector<Source> Sources() {
        // These options tag the stream, whereas out_range and out_color_matrix in the filter
        // convert the pixels. Both must say the same: the loaders go by the tags, and a tag
        // without the matching conversion would describe pixels that are not there.
        const std::vector<std::string> bt709Full = {"-color_range", "pc", "-colorspace", "bt709"};
        return {
            {"generated footage", *footage},
            {"NV12 BT.709 full range",
             Make("nv12-709-full.mkv", "scale=1001:250:out_range=full:out_color_matrix=bt709,format=nv12", bt709Full)},
            {"NV12 BT.601 video range", Make("nv12-601-video.mkv", "scale=1001:250,format=nv12", {})},
            {"YUV420P BT.709 full range",
             Make("yuv420p-709-full.mkv", "scale=1001:250:out_range=full:out_color_matrix=bt709,format=yuv420p",
                  bt709Full)},
            {"YUV420P BT.709 video range",
             Make("yuv420p-709-video.mkv", "scale=1001:250:out_color_matrix=bt709,format=yuv420p",
                  {"-colorspace", "bt709"})},
            {"YUVJ420P", Make("yuvj420p.mkv", "scale=1001:250,format=yuvj420p", {})},
            {"RGB24", Make("rgb24.nut", "scale=1001:250,format=rgb24", {})},
            {"RGBA", Make("rgba.nut", "scale=1001:250,format=rgba", {})},
        };
    }
    // Both are allocated in SetUpTestSuite and deleted in TearDownTestSuite, so they may be used
    // only from within a running suite.
    static vel_testing::TempDir* dir;
    static std::string* footage;
};
vel_testing::TempDir* DecodedFrameTest::dir = nullptr;
std::string* DecodedFrameTest::footage = nullptr;

TEST_F(DecodedFrameTest, ConversionsMatchSwscaleWithinTwoLevels) {
    const std::vector<Source> sources = Sources();
    int checked = 0;
    for (const Source& source : sources) {
        auto decoded = vel_testing::DecodeFrames(source.path, 1);
        ASSERT_EQ(decoded.size(), 1u) << source.name;
        // As decoded (tight rows for raw video), and in rows padded by whole pixels and by odd bytes.
        for (int extra : {0, 64, 69}) {
            auto picture = extra == 0 ? decoded.front() : vel_testing::Restride(*decoded.front(), extra);
            auto frame = Load(picture);
            ASSERT_TRUE(frame) << source.name;
            const int w = picture->width;
            Pixels gpu;
            // RGB frames need no conversion, so their texture is read as it is. YUV frames go
            // through a converter from the pool.
            if (auto* rgbFrame = dynamic_cast<kelrender::OpenGLRgbTextureFrame*>(frame->AsRgb())) {
                gpu = ReadRgb(*rgbFrame);
            } else {
                gpu = vel_testing::ConvertOnGpu(gfx, *pool, *frame);
            }
            // For RGB frames this is false, and the BT.709 argument below is false as well.
            const bool full = frame->GetFormat() == TextureFrame::NV12_FULL_RANGE ||
                              frame->GetFormat() == TextureFrame::YUV420P_FULL_RANGE;
            // The reference is built from the range and matrix that the frame reports. This test
            // therefore judges the conversion given those values; whether they follow the
            // picture's tags is checked by TaggedFramesKeepTheirRangeAndMatrix.
            const Pixels reference = vel_testing::SwscaleRgba(*picture, frame->GetColorStandard() == 1, full);
            // Chroma textures are half the width rounded down: the last pixel of an odd width has
            // no chroma column of its own and repeats its neighbour's.
            const int compared = frame->AsRgb() == nullptr && (w & 1) ? w - 1 : w;
            // The first width is the row length in both buffers, the second the number of columns
            // compared. A YUV picture 1001 wide is compared over 1000 columns, an RGB one over all
            // 1001.
            const vel_testing::Difference d = vel_testing::Compare(gpu, reference, w, compared);
            EXPECT_LE(d.levels, 2) << source.name << ", rows " << picture->linesize[0] << " bytes: worst at (" << d.x
                                   << ", " << d.y << ")";
            ++checked;
        }
    }
    // Eight sources in three row layouts each.
    EXPECT_EQ(checked, 24);
}

// Each of the conversion's bodies that the processor runs, forced for the test.
class CpuConversionTest : public DecodedFrameTest, public ::testing::WithParamInterface<knife::SimdBody> {
protected:
    void SetUp() override {
        DecodedFrameTest::SetUp();
        // The call returns the body now in force. If it were not the requested one, the test would
        // measure a different body under this one's name.
        ASSERT_EQ(knife::SimdDispatch::ForceForTesting(GetParam()), GetParam());
    }
    void TearDown() override {
        // The override is set through a static call and belongs to no test object, so it would
        // otherwise carry over into the tests that follow.
        knife::SimdDispatch::ClearForTesting();
        DecodedFrameTest::TearDown();
    }
};

// One instance per body that this processor offers, named after the body so that a failure shows
// which one it was.
INSTANTIATE_TEST_SUITE_P(Bodies, CpuConversionTest, ::testing::ValuesIn(knife::SimdDispatch::Available()),
                         [](const auto& info) { return std::string(knife::SimdDispatch::Name(info.param)); });

// The CPU conversion is the GPU converter's maths: the same matrix on each luma texel and the
// chroma texel at half its position, so its picture is the converted one, odd widths and padded rows
// included.
TEST_P(CpuConversionTest, CpuConversionPaintsTheGpuConvertersPicture) {
    kelrender::RgbaConvertingTextureLoader cpu(ctx);
    std::vector<Source> sources = Sources();
    // Tall enough for more bands than the loader's ring holds.
    sources.push_back({"YUV420P in bands", Make("yuv420p-bands.mkv", "scale=1030:2290,format=yuv420p", {})});
    int checked = 0;
    for (const Source& source : sources) {
        auto decoded = vel_testing::DecodeFrames(source.path, 1);
        ASSERT_EQ(decoded.size(), 1u) << source.name;
        for (int extra : {0, 69}) {
            auto picture = extra == 0 ? decoded.front() : vel_testing::Restride(*decoded.front(), extra);
            const auto sample = SampleOf(picture);
            // This loader must accept the YUV pictures and refuse the RGB ones. RGB sources stop
            // here and are not counted.
            const bool yuv = picture->format != AV_PIX_FMT_RGB24 && picture->format != AV_PIX_FMT_RGBA;
            ASSERT_EQ(cpu.CanLoad(sample), yuv) << source.name;
            if (!yuv) continue;
            auto converted = cpu.CreateTextureFrame(sample);
            ASSERT_TRUE(converted && cpu.LoadFrame(sample, converted)) << source.name;
            auto* rgbFrame = dynamic_cast<kelrender::OpenGLRgbTextureFrame*>(converted->AsRgb());
            ASSERT_TRUE(rgbFrame);
            const Pixels got = ReadRgb(*rgbFrame);
            // Load picks one of the fixture's loaders, never the converting one, so the same
            // picture reaches RGB by two separate routes: on the CPU before upload, and on the GPU
            // after it.
            const Pixels expected = vel_testing::ConvertOnGpu(gfx, *pool, *Load(picture));
            int differing = 0;
            for (size_t i = 0; i < got.size() && i < expected.size(); ++i) differing += got[i] != expected[i];
            // The full width is compared, odd last column included, unlike in the swscale test:
            // both routes have to repeat the neighbouring chroma there.
            const vel_testing::Difference d = vel_testing::Compare(got, expected, picture->width, picture->width);
            std::cout << "[ cpu      ] " << source.name << ": " << differing << " of " << got.size()
                      << " pixels differ, worst " << d.levels << "\n";
            // The same float sums in the same order: a pixel may only differ where one lies within a
            // hair of half a level and another renderer fuses its steps.
            EXPECT_LE(d.levels, 1) << source.name << ": worst at (" << d.x << ", " << d.y << ")";
            // One pixel in ten thousand, rounded down: 25 for 1001x250 (250250 pixels) and 235 for
            // the tall picture of 1030x2290.
            EXPECT_LE(differing, int(got.size() / 10000)) << source.name;
            ++checked;
        }
    }
    // Seven YUV sources, the tall one included, in two row layouts each.
    EXPECT_EQ(checked, 14);
}

// Every body converts to the portable body's bytes: widths around the vector's eight pixels, odd
// ones, padded rows, both chroma layouts, both ranges and matrices, and rows from the middle.
TEST_F(TextureLoaderTest, EveryConversionBodyGivesThePortableBytes) {
    const struct {
        AVPixelFormat format;
        AVColorRange range;
        AVColorSpace space;
    } kinds[] = {
        {AV_PIX_FMT_NV12, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709},
        {AV_PIX_FMT_NV12, AVCOL_RANGE_JPEG, AVCOL_SPC_BT470BG},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, AVCOL_SPC_BT470BG},
        {AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_JPEG, AVCOL_SPC_BT709},
    };
    int compared = 0;
    for (const auto& k : kinds) {
        for (const int width : {2, 7, 8, 9, 17, 64, 1001}) {
            for (const int extra : {0, 69}) {
                SCOPED_TRACE(std::string(av_get_pix_fmt_name(k.format)) + " " + std::to_string(width) + " wide, " +
                             std::to_string(extra) + " bytes of padding");
                const int height = 6;
                auto picture = AllocFrame(k.format, width, height);
                picture->color_range = k.range;
                picture->colorspace = k.space;
                // Every level in every plane, the chroma near its extremes too.
                for (int p = 0; p < (k.format == AV_PIX_FMT_NV12 ? 2 : 3); ++p) {
                    const int rows = p == 0 ? height : height / 2;
                    // Bytes of a row, not samples: an NV12 chroma row holds U and V pairs and is
                    // as long as the luma row, while a YUV420P chroma row is half as long.
                    const int bytes = p == 0 || k.format == AV_PIX_FMT_NV12 ? width : width / 2;
                    for (int y = 0; y < rows; ++y) {
                        // The value wraps at 256, so x = 7 in the first luma row gives 259 - 256 =
                        // 3. Since 37 is odd, a row goes through all 256 levels before it repeats;
                        // the other two terms shift the start so that rows and planes differ.
                        for (int x = 0; x < bytes; ++x)
                            picture->data[p][y * picture->linesize[p] + x] = uint8_t(x * 37 + y * 101 + p * 59);
                    }
                }
                if (extra != 0) picture = vel_testing::Restride(*picture, extra);
                std::vector<std::vector<uint8_t>> converted;
                for (const knife::SimdBody body : knife::SimdDispatch::Available()) {
                    // Created inside the loop so that the forced body lasts for one turn, covering
                    // both calls below.
                    const vel_testing::ForcedSimdBody forced(body);
                    // Starts at zero for each body, so a pixel that one body leaves unwritten
                    // shows up as a difference.
                    std::vector<uint8_t> rgba(size_t(4 * width) * height, 0);
                    // In two calls, the second from an odd row.
                    kelrender::RgbaConvertingTextureLoader::ConvertRows(*picture, 0, 3, rgba.data(), 4 * width);
                    // The output pointer is moved on by three rows, because ConvertRows writes its
                    // first converted row at the start of the buffer it is given. Row 3 shares
                    // chroma row 1 with row 2, so the split also falls inside a chroma row.
                    kelrender::RgbaConvertingTextureLoader::ConvertRows(*picture, 3, height - 3,
                                                                        rgba.data() + 3 * 4 * width, 4 * width);
                    converted.push_back(rgba);
                }
                // Entry 0 is taken as the portable result, and an index is turned straight into a
                // SimdBody for its name. Both rely on Available() listing the bodies in enum
                // order, portable first and without gaps.
                for (size_t b = 1; b < converted.size(); ++b) {
                    EXPECT_TRUE(converted[b] == converted[0])
                        << knife::SimdDispatch::Name(knife::SimdBody(b)) << " differs from portable";
                    ++compared;
                }
            }
        }
    }
    // Four kinds, seven widths and two paddings make 56 comparisons for each body beyond the
    // portable one. With the portable body alone, both sides are 0.
    EXPECT_EQ(compared, 4 * 7 * 2 * int(knife::SimdDispatch::Available().size() - 1));
}

TEST_F(DecodedFrameTest, TaggedFramesKeepTheirRangeAndMatrix) {
    auto nv12Full = vel_testing::DecodeFrames(Make("tags-nv12.mkv",
                                                   "scale=1001:250:out_range=full:out_color_matrix=bt709,format=nv12",
                                                   {"-color_range", "pc", "-colorspace", "bt709"}),
                                              1);
    ASSERT_EQ(nv12Full.size(), 1u);
    auto frame = Load(nv12Full.front());
    EXPECT_EQ(frame->GetFormat(), TextureFrame::NV12_FULL_RANGE);
    EXPECT_EQ(frame->GetColorStandard(), 1);
    auto yuvFull = vel_testing::DecodeFrames(
        Make("tags-yuv.mkv", "scale=1001:250:out_range=full,format=yuv420p", {"-color_range", "pc"}), 1);
    ASSERT_EQ(yuvFull.size(), 1u);
    // Needed for the next check to mean anything: YUVJ420P would be reported as full range by its
    // format alone, so only plain YUV420P shows that the range tag survived the file and was read.
    EXPECT_EQ(yuvFull.front()->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(Load(yuvFull.front())->GetFormat(), TextureFrame::YUV420P_FULL_RANGE);
}

TEST_F(TextureLoaderTest, RgbFramesWrapTheirTextureForTheEngine) {
    const vel_testing::Picture pattern = vel_testing::PatternPicture(24, 12);
    for (AVPixelFormat f : {AV_PIX_FMT_RGB24, AV_PIX_FMT_RGBA}) {
        auto picture = AllocFrame(f, 24, 12);
        const int bytes = f == AV_PIX_FMT_RGBA ? 4 : 3;
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 24; ++x)
                memcpy(picture->data[0] + y * picture->linesize[0] + x * bytes, &pattern.at(x, y), size_t(bytes));
        }
        auto frame = Load(picture);
        kelrender::RgbTextureFrame* rgbFrame = frame->AsRgb();
        ASSERT_NE(rgbFrame, nullptr);
        // All four channels are compared, although the RGB24 pass copies just the first three
        // bytes of each pixel. GL fills a missing alpha with full opacity, so the pattern has to
        // be opaque.
        EXPECT_EQ(ReadRgb(*static_cast<kelrender::OpenGLRgbTextureFrame*>(rgbFrame)), pattern.pixels)
            << av_get_pix_fmt_name(f);
        // Loading does not create an engine texture; the id becomes valid only through
        // CreateEngineTexture.
        EXPECT_FALSE(rgbFrame->GetTextureId().IsValid());
        // Resources created between push and pop carry this label, so destroying the label later
        // removes the wrapper and nothing else.
        gfx->PushResourceLabel();
        const Oryol::Id id = rgbFrame->CreateEngineTexture(gfx);
        const Oryol::ResourceLabel label = gfx->PopResourceLabel();
        const Oryol::ResourceInfo info = gfx->QueryResourceInfo(id);
        EXPECT_EQ(info.State, Oryol::ResourceState::Valid) << av_get_pix_fmt_name(f);
        // The engine's resource must refer to the very texture that the frame holds, which shows
        // that it was wrapped and not copied.
        EXPECT_EQ(gfx->QueryResourceNativeInfo(id).Texture,
                  static_cast<kelrender::OpenGLRgbTextureFrame*>(rgbFrame)->GetGlTexture());
        gfx->DestroyResources(label);
        gfx->CommitFrameWithoutPresent();
        EXPECT_NE(gfx->QueryResourceInfo(id).State, Oryol::ResourceState::Valid);
        // The wrapper goes; the frame's texture stays.
        EXPECT_TRUE(glIsTexture(static_cast<kelrender::OpenGLRgbTextureFrame*>(rgbFrame)->GetGlTexture()));
    }
}

TEST_F(TextureLoaderTest, ConvertersOfTheWrongKindAreRefused) {
    auto nv12Frame = Load(AllocFrame(AV_PIX_FMT_NV12, 32, 16));
    auto yuvFrame = Load(AllocFrame(AV_PIX_FMT_YUV420P, 32, 16));
    auto rgbFrame = Load(AllocFrame(AV_PIX_FMT_RGBA, 32, 16));
    // A converter for rectangle textures, offered to frames that hold ordinary 2D textures.
    auto rect = std::make_shared<kelrender::OpenGLTextureRectNV12ToRgbConverter>(TextureFrame::NV12_VIDEO_RANGE, 2);
    rect->SetAppContext(ctx);
    std::string log = CaptureAll([&] {
        EXPECT_EQ(nv12Frame->ConfigConverter(rect), -1);
        EXPECT_EQ(yuvFrame->ConfigConverter(rect), -1);
    });
    // One message for each of the two refusals.
    EXPECT_EQ(Count(log, "converter not match!!"), 2);

    // A valid converter that fits the YUV frame, so the RGB frame's refusal is due to the kind of
    // frame. Unlike the YUV frames it refuses without logging.
    auto yuv = pool->Acquire(*yuvFrame);
    log = CaptureAll([&] { EXPECT_EQ(rgbFrame->ConfigConverter(yuv), -1); });
    EXPECT_EQ(log, "");
    EXPECT_FALSE(pool->Acquire(*rgbFrame));
    EXPECT_FALSE(rgbFrame->CreateConverter());
}

// NV12 planes in rectangle textures, as hardware decoders hand them over.
class RectangleFrameTest : public TextureLoaderTest {
protected:
    std::shared_ptr<TextureFrame> RectFrame(int w, int h, uint8_t y, uint8_t cb, uint8_t cr) {
        std::vector<uint8_t> luma(size_t(w) * size_t(h), y);
        std::vector<uint8_t> chroma;
        // Interleaved pairs at half size, so width and height should be even: 40x20 gives 20 * 10
        // = 200 pairs.
        for (int i = 0; i < (w / 2) * (h / 2); ++i) chroma.insert(chroma.end(), {cb, cr});
        GLuint textures[2];
        glGenTextures(2, textures);
        // The vectors are packed tightly, while GL by default expects rows to start on multiples
        // of four bytes, which would skew widths that are not multiples of four.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glBindTexture(GL_TEXTURE_RECTANGLE, textures[0]);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, luma.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, textures[1]);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RG8, w / 2, h / 2, 0, GL_RG, GL_UNSIGNED_BYTE, chroma.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        // The textures were bound directly through GL, so the engine's cached bindings no longer
        // match and have to be dropped before it draws again.
        gfx->ResetStateCache();
        return std::make_shared<kelrender::OpenGLNv12TextureFrame>(
            w, h, std::vector<uint32_t>{textures[0], textures[1]}, true, GL_TEXTURE_RECTANGLE, true, 2);
    }
};

TEST_F(RectangleFrameTest, ConvertsAndRewritesItsQuadOnlyWhenTheSizeChanges) {
    // Full-range BT.601: Y 128, Cb 128, Cr 255 is a strong red.
    auto first = RectFrame(40, 20, 128, 128, 255);
    ASSERT_TRUE(first->IsTextureRectangle());
    auto converter = pool->Acquire(*first);
    ASSERT_TRUE(std::dynamic_pointer_cast<kelrender::OpenGLTextureRectNV12ToRgbConverter>(converter));
    // The reverse of the mismatch in the previous test: a converter for 2D textures is offered to
    // a rectangle frame and must be refused with one message.
    std::string log = CaptureAll(
        [&] { EXPECT_EQ(first->ConfigConverter(std::make_shared<kelrender::YuvToRgbConverter>(1, 2, false)), -1); });
    EXPECT_EQ(Count(log, "converter not match!!"), 1);

    // Rectangle textures are addressed in texels and not from 0 to 1, so the quad depends on the
    // picture size. The first configuration writes it and raises the count by one; the second, at
    // the same size, must leave the count alone.
    const int before = gfx->FrameInfo().NumUpdateVertices;
    EXPECT_EQ(first->ConfigConverter(converter), 0);
    EXPECT_EQ(gfx->FrameInfo().NumUpdateVertices, before + 1);
    EXPECT_EQ(first->ConfigConverter(converter), 0);
    EXPECT_EQ(gfx->FrameInfo().NumUpdateVertices, before + 1);
    // Handed back so that the pool can lend it out again for the conversions below.
    pool->Put(converter);
    // The engine takes one vertex update per mesh and frame.
    gfx->CommitFrameWithoutPresent();
    const Pixels red = vel_testing::ConvertOnGpu(gfx, *pool, *first);
    // Every corner, so the quad spans the whole rectangle.
    for (size_t i : {size_t(0), size_t(39), size_t(40 * 19), red.size() - 1}) {
        // Red is 128 + 1.402 * 127 = 306, clamped to 255; green is 128 - 0.714 * 127 = 37; blue
        // stays at 128 because Cb is neutral.
        EXPECT_NEAR(red[i].r, 255, 1);
        EXPECT_NEAR(red[i].g, 37, 2);
        EXPECT_NEAR(red[i].b, 128, 1);
    }
    auto larger = RectFrame(60, 30, 255, 128, 128);
    gfx->CommitFrameWithoutPresent();
    // Taken after the commit, so it is the baseline for the new frame. Going from 40x20 to 60x30
    // must then cost exactly one rewrite of the quad.
    const int again = gfx->FrameInfo().NumUpdateVertices;
    const Pixels white = vel_testing::ConvertOnGpu(gfx, *pool, *larger);
    EXPECT_EQ(gfx->FrameInfo().NumUpdateVertices, again + 1);
    EXPECT_NEAR(white.back().r, 255, 1);
    EXPECT_NEAR(white.front().b, 255, 1);
}

}  // namespace
