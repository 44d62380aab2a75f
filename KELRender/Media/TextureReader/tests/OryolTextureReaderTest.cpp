/*
 * Checks the engine reader by reading one known picture back from a render pass into frames of
 * several formats. The fixture uploads the picture straight into the pass's texture in GL's row
 * order, so no drawing can blur the comparison. RGBA frames must equal the picture, YUV frames
 * must come within 2 levels of swscale and match libyuv exactly. Further tests cover samples
 * without a frame or buffer, refused formats and sizes, and the readers of other platforms.
 */
#include <gtest/gtest.h>
#include <libyuv.h>

#include "GlTestSupport.h"
#include "LoaderTestSupport.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "Media/TextureReader/UnavailableTextureReader.h"
#include "ReaderTestSupport.h"
#include "Gfx/private/gl/glLoader.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

using vel_testing::AllocFrame;
using vel_testing::Picture;
using vel_testing::SampleOf;

// 96 pixels hold twelve bars of 8, so all eight colours occur and the first four come twice.
constexpr int kWidth = 96;
// Tall enough for the read-back's bands to go round its ring of band buffers, with a short last band.
constexpr int kHeight = 150;

class OryolTextureReaderTest : public vel_testing::GlTest {
protected:
    // The base must run first, because it provides the gfx and ctx used below.
    void SetUp() override {
        GlTest::SetUp();
        picture = vel_testing::GradientAndBarsPicture(kWidth, kHeight);
        // A rendered pass holds its top row last, as GL draws it.
        colour = gfx->CreateTexture(Oryol::TextureSetup::RenderTarget2D(kWidth, kHeight));
        // The pass renders to the same texture that is filled below, so reading the pass returns
        // the uploaded pixels.
        source = gfx->CreatePass(Oryol::PassSetup::From(colour));
        std::vector<glm::u8vec4> bottomUp;
        // Row 149 of the picture goes in first and row 0 last. The offsets count pixels, not
        // bytes, as the vector holds whole RGBA values.
        for (int y = kHeight - 1; y >= 0; --y) {
            bottomUp.insert(bottomUp.end(), picture.pixels.begin() + ptrdiff_t(y) * kWidth,
                            picture.pixels.begin() + ptrdiff_t(y + 1) * kWidth);
        }
        // The rows are packed without gaps, so the upload must not depend on an alignment left by
        // earlier GL calls.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glBindTexture(GL_TEXTURE_2D, gfx->QueryResourceNativeInfo(colour).Texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // The raw GL calls above changed the texture binding behind the engine's back; without the
        // reset it could skip a bind it believes is still in force.
        gfx->ResetStateCache();
        // Proves the set-up before any reader runs: a wrong upload stops here instead of looking
        // like a reader error.
        ASSERT_EQ(ReadPass(source, kWidth, kHeight).pixels, picture.pixels);
        reader = std::make_unique<kelrender::OryolTextureReader>();
        reader->Init(ctx, kWidth, kHeight);
    }
    void TearDown() override {
        // The reader goes before the base tears down, while the GL objects it may hold can still
        // be deleted.
        reader.reset();
        GlTest::TearDown();
    }
    // The frame's RGBA rows, top row first.
    Picture RgbaOf(const AVFrame& frame) {
        // Rows are copied one by one because linesize may be larger than width * 4; the padding is
        // left out and the picture ends up tightly packed.
        Picture p{frame.width, frame.height, std::vector<glm::u8vec4>(size_t(frame.width) * size_t(frame.height))};
        for (int y = 0; y < frame.height; ++y) {
            memcpy(static_cast<void*>(&p.at(0, y)), frame.data[0] + y * frame.linesize[0], size_t(frame.width) * 4);
        }
        return p;
    }

    Picture picture;
    Oryol::Id colour, source;
    std::unique_ptr<kelrender::OryolTextureReader> reader;
};

TEST_F(OryolTextureReaderTest, RgbaIsReadTopRowFirstInPlaceOrThroughPaddedRows) {
    // The same pixels must come out with and without spare bytes at the row ends, since a reader
    // that ignored linesize would shear the padded picture.
    for (int extra : {0, 20}) {
        auto frame = AllocFrame(AV_PIX_FMT_RGBA, kWidth, kHeight, extra);
        const uint8_t* buffer = frame->data[0];
        ASSERT_TRUE(reader->ReadFrame(SampleOf(frame), source)) << "extra bytes " << extra;
        // The caller's own buffer must be filled; putting another one into the frame would break
        // users who kept the pointer.
        EXPECT_EQ(frame->data[0], buffer);
        const Picture read = RgbaOf(*frame);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Stops at the first wrong pixel, as a shifted picture could otherwise print up to
                // 96 * 150 = 14400 messages.
                ASSERT_EQ(read.at(x, y), picture.at(x, y)) << "at " << x << "," << y << " extra bytes " << extra;
            }
        }
    }
}

TEST_F(OryolTextureReaderTest, YuvFramesMatchSwscaleInTheirRange) {
    struct Case {
        AVPixelFormat format;
        AVColorRange range;
        bool fullRange;
    };
    // An unspecified range means video range for NV12 and YUV420P but full range for YUVJ420P,
    // whose format alone implies it.
    const Case cases[] = {
        {AV_PIX_FMT_NV12, AVCOL_RANGE_JPEG, true},
        {AV_PIX_FMT_NV12, AVCOL_RANGE_MPEG, false},
        {AV_PIX_FMT_NV12, AVCOL_RANGE_UNSPECIFIED, false},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_UNSPECIFIED, false},
        {AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(c.format) << " range " << c.range);
        auto frame = AllocFrame(c.format, kWidth, kHeight, 8);
        // The range must be set before the read, because it selects the conversion.
        frame->color_range = c.range;
        ASSERT_TRUE(reader->ReadFrame(SampleOf(frame), source));
        auto expected = vel_testing::SwscaleFromRgba(picture, c.format, c.fullRange);
        const vel_testing::PlaneDifference d = vel_testing::ComparePlanes(*frame, *expected);
        // Two levels leave room for different rounding and chroma averaging in the two converters.
        // Since both could share an error, the black level is also checked as a fixed number:
        // column 7 * 8 = 56 of the last row is the first pixel of the black bar.
        EXPECT_LE(d.levels, 2) << d.where;
        // Black bar: Y 16 in video range, 0 in full range.
        EXPECT_EQ(frame->data[0][(kHeight - 1) * frame->linesize[0] + 7 * 8], c.fullRange ? 0 : 16);
    }
}

// Reading the pass's rows bottom-up is a re-ordering only: every plane equals libyuv's conversion of
// the picture top row first, byte for byte.
TEST_F(OryolTextureReaderTest, YuvFramesAreLibyuvsConversionOfThePictureByteForByte) {
    const struct {
        AVPixelFormat format;
        AVColorRange range;
    } cases[] = {{AV_PIX_FMT_NV12, AVCOL_RANGE_JPEG},
                 {AV_PIX_FMT_NV12, AVCOL_RANGE_MPEG},
                 {AV_PIX_FMT_YUV420P, AVCOL_RANGE_UNSPECIFIED},
                 {AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED}};
    // libyuv names formats by the little-endian word, so its ABGR is the byte order R, G, B, A
    // that the picture has in memory.
    const uint8_t* rgba = reinterpret_cast<const uint8_t*>(picture.pixels.data());
    const int stride = 4 * kWidth;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(c.format) << " range " << c.range);
        auto frame = AllocFrame(c.format, kWidth, kHeight, 8);
        frame->color_range = c.range;
        ASSERT_TRUE(reader->ReadFrame(SampleOf(frame), source));
        auto expected = AllocFrame(c.format, kWidth, kHeight, 8);
        uint8_t* const* d = expected->data;
        const int* l = expected->linesize;
        // Full-range NV12 is made in two steps. The second only interleaves U and V and changes no
        // value, so the result keeps the full range of the first.
        if (c.format == AV_PIX_FMT_NV12 && c.range == AVCOL_RANGE_JPEG) {
            auto planar = AllocFrame(AV_PIX_FMT_YUV420P, kWidth, kHeight, 8);
            libyuv::ABGRToJ420(rgba, stride, planar->data[0], planar->linesize[0], planar->data[1], planar->linesize[1],
                               planar->data[2], planar->linesize[2], kWidth, kHeight);
            libyuv::I420ToNV12(planar->data[0], planar->linesize[0], planar->data[1], planar->linesize[1],
                               planar->data[2], planar->linesize[2], d[0], l[0], d[1], l[1], kWidth, kHeight);
        } else if (c.format == AV_PIX_FMT_NV12) {
            // This call and ABGRToI420 give video range, while the J420 conversions give full
            // range.
            libyuv::ABGRToNV12(rgba, stride, d[0], l[0], d[1], l[1], kWidth, kHeight);
        } else if (c.format == AV_PIX_FMT_YUV420P) {
            libyuv::ABGRToI420(rgba, stride, d[0], l[0], d[1], l[1], d[2], l[2], kWidth, kHeight);
        } else {
            libyuv::ABGRToJ420(rgba, stride, d[0], l[0], d[1], l[1], d[2], l[2], kWidth, kHeight);
        }
        const vel_testing::PlaneDifference diff = vel_testing::ComparePlanes(*frame, *expected);
        // No tolerance here: reading the rows in the wrong order within a chroma pair could shift
        // an average by one level, which the swscale test would let pass.
        EXPECT_EQ(diff.levels, 0) << diff.where;
    }
}

TEST_F(OryolTextureReaderTest, SampleWithoutFrameGetsYuv420pOfTheTargetSize) {
    // The sample exists but holds a null frame, so the reader has to make a frame and put it into
    // the sample.
    auto sample = std::make_shared<vel::MediaSample>(std::shared_ptr<AVFrame>());
    ASSERT_TRUE(reader->ReadFrame(sample, source));
    auto frame = sample->GetFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->format, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(frame->width, kWidth);
    EXPECT_EQ(frame->height, kHeight);
    // With no range given, the new frame is expected in video range.
    auto expected = vel_testing::SwscaleFromRgba(picture, AV_PIX_FMT_YUV420P, false);
    EXPECT_LE(vel_testing::ComparePlanes(*frame, *expected).levels, 2);

    // A frame without buffer is given one of the target size.
    std::shared_ptr<AVFrame> bare(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    // Only the format is set. It must be kept, while the size, still zero, is taken from the
    // reader.
    bare->format = AV_PIX_FMT_NV12;
    ASSERT_TRUE(reader->ReadFrame(SampleOf(bare), source));
    EXPECT_EQ(bare->width, kWidth);
    EXPECT_EQ(bare->height, kHeight);
}

TEST_F(OryolTextureReaderTest, RefusesFormatsItCannotFillAndFramesOfAnotherSize) {
    // BGRA differs from RGBA only in byte order, yet it is refused rather than filled with swapped
    // colours.
    EXPECT_FALSE(reader->ReadFrame(SampleOf(AllocFrame(AV_PIX_FMT_BGRA, kWidth, kHeight)), source));
    // A frame of 48 x 150 is refused too: the reader does not scale or crop.
    EXPECT_FALSE(reader->ReadFrame(SampleOf(AllocFrame(AV_PIX_FMT_YUV420P, kWidth / 2, kHeight)), source));
    EXPECT_EQ(reader->GetOutputPixelFormat(), AV_PIX_FMT_YUV420P);
    // Comparing vectors checks the order as well as the members, so reordering the reader's list
    // fails here.
    EXPECT_EQ(reader->GetSupportedPixelFormats(),
              (std::vector<AVPixelFormat>{AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_RGBA}));
}

TEST_F(OryolTextureReaderTest, ReadersOfOtherPlatformsRefuse) {
    kelrender::PixelBufferTextureReader pixelBuffer;
    kelrender::AndroidTextureReader android;
    EXPECT_EQ(pixelBuffer.Init(ctx, kWidth, kHeight), -2);
    EXPECT_EQ(android.Init(ctx, kWidth, kHeight), -2);
    EXPECT_EQ(pixelBuffer.GetOutputPixelFormat(), AV_PIX_FMT_VIDEOTOOLBOX);
    EXPECT_EQ(android.GetOutputPixelFormat(), AV_PIX_FMT_NV12);
    auto frame = AllocFrame(AV_PIX_FMT_NV12, kWidth, kHeight);
    // NV12 is in both readers' lists, so the refusal comes from the reader and not from the
    // format.
    EXPECT_FALSE(pixelBuffer.ReadFrame(SampleOf(frame), source));
    EXPECT_FALSE(android.ReadFrame(SampleOf(frame), source));
}

}  // namespace
