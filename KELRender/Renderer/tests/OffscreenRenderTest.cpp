/*
 * Renders decoded video pictures through an offscreen plane and checks the pixels read back
 * against CPU conversions of the same pictures. Suite setup produces small clips once and decodes
 * them into frames that the tests share. A test wraps frames as samples, queues them on a
 * SequenceSource as a group, waits for CheckUpdate, calls Update, and hands the resulting frame
 * group to OffscreenRender. Pixels come back either through RenderToSample in one call, or through
 * Draw followed by ReadBack where the upload is deferred to the draw. Comparisons allow small
 * tolerances, because GPU and CPU round differently.
 */
#include "Renderer/OffscreenRender.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "ColorConvert/ColorConvertConstants.h"
#include "LargeAllocations.h"
#include "Media/TextureLoader/RgbaConvertingTextureLoader.h"
#include "Core/AppContext.h"
#include "GlTestSupport.h"
#include "LoaderTestSupport.h"
#include "PixelCompare.h"
#include "ReaderTestSupport.h"
#include "RenderModel/PlaneRenderModel.h"
#include "Source/SequenceSource.h"
#include "TempDir.h"
#include "editor2/MediaSample.h"
#include "footage/FootageGenerator.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace kelrender {
namespace {

using Frames = std::vector<std::shared_ptr<AVFrame>>;

// Generated footage, merged and one file per lens, decoded by the project's reader as YUV420P and,
// through a raw NV12 copy the ffmpeg command makes, as NV12.
class OffscreenRenderTest : public vel_testing::GlTest {
protected:
    struct Footage {
        // Used for more than trace output: the first test looks for "NV12" in it to decide which
        // pixel format the decoded frames must have.
        std::string name;
        std::vector<Frames> files;  // per file, its first frames
    };

    // Runs once for the suite and fills footage in a fixed order: merged YUV420P, merged NV12,
    // per-lens YUV420P, per-lens NV12. The deferred failure test takes front(), so it depends on
    // the merged YUV420P entry being first.
    static void SetUpTestSuite() {
        dir = new vel_testing::TempDir();
        footage = new std::vector<Footage>();
        for (auto layout : {vel_testing::PictureLayout::kSideBySide, vel_testing::PictureLayout::kPerLens}) {
            const bool merged = layout == vel_testing::PictureLayout::kSideBySide;
            vel_testing::FootageConfig config;
            config.width = 256;
            config.height = 128;
            config.duration = 0.1;
            config.audio = false;
            config.layout = layout;
            vel_testing::FootageResult result;
            std::string error;
            const std::string folder = dir->File(merged ? "merged" : "per-lens");
            std::filesystem::create_directories(folder);
            // A failed assertion returns from this function at once, leaving footage with fewer
            // than four entries; the size check that opens the first test reports that.
            ASSERT_TRUE(vel_testing::FootageGenerator(config).MakeVideo(folder, &result, &error)) << error;
            Footage yuv{merged ? "merged YUV420P" : "per-lens YUV420P", {}};
            Footage nv12{merged ? "merged NV12" : "per-lens NV12", {}};
            for (size_t i = 0; i < result.files.size(); ++i) {
                yuv.files.push_back(vel_testing::DecodeFrames(result.files[i], 2));
                const std::string raw = folder + "/nv12-" + std::to_string(i) + ".nut";
                // Storing the converted frames as rawvideo avoids a second lossy encode and keeps
                // the NV12 layout through decoding. Two frames are enough, since DecodeFrames is
                // asked for two.
                vel_testing::RunFFmpeg(result.files[i], {"-frames:v", "2", "-vf", "format=nv12", "-c:v", "rawvideo"},
                                       raw);
                nv12.files.push_back(vel_testing::DecodeFrames(raw, 2));
            }
            footage->push_back(yuv);
            footage->push_back(nv12);
        }
    }
    static void TearDownTestSuite() {
        delete footage;
        delete dir;
    }

    // The base setup has to come first, because the next step reads ctx and whichever GL context
    // is current on this thread.
    void SetUp() override {
        GlTest::SetUp();
        ctx->GetPlatformData()->shareContext = QOpenGLContext::currentContext();
    }

    // Held as static pointers so that one set of decoded frames serves the whole suite; the tests
    // only read them. They are null until SetUpTestSuite runs.
    static vel_testing::TempDir* dir;
    static std::vector<Footage>* footage;
};
vel_testing::TempDir* OffscreenRenderTest::dir = nullptr;
std::vector<OffscreenRenderTest::Footage>* OffscreenRenderTest::footage = nullptr;

using vel_testing::MeanDifference;
using vel_testing::RgbaPixels;

TEST_F(OffscreenRenderTest, DecodedGroupsReadBackAsSwscaleConvertsThem) {
    ASSERT_EQ(footage->size(), 4u);
    int checked = 0;
    for (const Footage& f : *footage) {
        // The value goes to the SequenceSource constructor: 0 loads on the render thread, 1 uses a
        // loader thread. Both must give the same pixels.
        for (int loaderThread : {0, 1}) {
            SCOPED_TRACE(f.name + (loaderThread ? ", loader thread" : ", render thread"));
            SequenceSource source(loaderThread);
            source.appContext = ctx;
            source.Prepare();
            OffscreenRender offscreen(f.files[0][0]->width, f.files[0][0]->height, true);
            offscreen.Init(ctx, nullptr);
            offscreen.SetRootRenderModel(std::make_shared<PlaneRenderModel>(RenderModelType(RenderModelType::PLANE)));
            for (size_t k = 0; k < 2; ++k) {
                // One sample per file, all at the same frame index k, so merged footage makes a
                // group of one and per-lens footage a group with a sample for each file.
                std::vector<std::shared_ptr<vel::MediaSample>> samples;
                for (const Frames& file : f.files) {
                    ASSERT_GT(file.size(), k);
                    samples.push_back(vel_testing::SampleOf(file[k]));
                }
                source.QueueSampleGroup(std::make_shared<vel::VideoSampleGroup>(samples));
                // With a loader thread the picture may not be ready on the first poll, so
                // CheckUpdate is repeated. The ten-second limit turns a load that never finishes
                // into a failure instead of a hang.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!source.CheckUpdate() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
                source.Update();
                ASSERT_TRUE(source.GetRenderFrameGroup());
                offscreen.UpdateFrameGroup(source.GetRenderFrameGroup());

                // The plane shows the first file's picture.
                const AVFrame& decoded = *f.files[0][k];
                // Confirms that the decoder really delivered the format under test; otherwise the
                // NV12 entries could pass while exercising the planar path.
                EXPECT_EQ(decoded.format,
                          f.name.find("NV12") != std::string::npos ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P);
                auto rgba = vel_testing::AllocFrame(AV_PIX_FMT_RGBA, decoded.width, decoded.height);
                ASSERT_TRUE(offscreen.RenderToSample(vel_testing::SampleOf(rgba)));
                // The reference follows the frame's own tags: anything not tagged BT.709 takes the
                // other matrix, and anything not tagged JPEG range counts as limited range.
                const vel_testing::Pixels reference = vel_testing::SwscaleRgba(
                    decoded, decoded.colorspace == AVCOL_SPC_BT709, decoded.color_range == AVCOL_RANGE_JPEG);
                EXPECT_LT(MeanDifference(RgbaPixels(*rgba), reference), 2.0) << "frame " << k;

                // The same picture read into the encoders' formats.
                vel_testing::Picture picture;
                // The input for the expected planes is the RGBA just read back, not the decoded
                // frame. Any error from the first YUV to RGB step is therefore on both sides, and
                // the comparison below measures only the RGB to YUV step.
                picture.width = decoded.width;
                picture.height = decoded.height;
                picture.pixels = RgbaPixels(*rgba);
                for (AVPixelFormat format : {AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P}) {
                    auto out = vel_testing::AllocFrame(format, decoded.width, decoded.height);
                    ASSERT_TRUE(offscreen.RenderToSample(vel_testing::SampleOf(out)));
                    // YUVJ420P is the full-range variant, so the last argument is true for it and
                    // false for the other two formats.
                    auto expected = vel_testing::SwscaleFromRgba(picture, format, format == AV_PIX_FMT_YUVJ420P);
                    const vel_testing::PlaneDifference d = vel_testing::ComparePlanes(*out, *expected);
                    EXPECT_LE(d.levels, 2) << av_get_pix_fmt_name(format) << " " << d.where;
                }
                ++checked;
            }
            source.ReleaseResources();
        }
    }
    // 4 footage entries x 2 loader settings x 2 frames = 16, which proves that no combination was
    // skipped.
    EXPECT_EQ(checked, 16);
}

// The GPU conversion is the converter's matrix applied to each luma texel and the chroma texel at
// half its position, rounded once into 8 bits: at most one level off a CPU evaluation of the same
// sum, at more than 50 dB.
TEST_F(OffscreenRenderTest, ConvertedPictureIsTheConverterMatrixOnEachTexel) {
    for (const Footage& f : *footage) {
        SCOPED_TRACE(f.name);
        const AVFrame& decoded = *f.files[0][0];
        SequenceSource source(0);
        source.appContext = ctx;
        source.Prepare();
        source.QueueSampleGroup(std::make_shared<vel::VideoSampleGroup>(
            std::vector<std::shared_ptr<vel::MediaSample>>{vel_testing::SampleOf(f.files[0][0])}));
        // With loader setting 0 a single CheckUpdate must already succeed, so there is no polling
        // loop here.
        ASSERT_TRUE(source.CheckUpdate());
        source.Update();
        OffscreenRender offscreen(decoded.width, decoded.height, true);
        offscreen.Init(ctx, nullptr);
        offscreen.SetRootRenderModel(std::make_shared<PlaneRenderModel>(RenderModelType(RenderModelType::PLANE)));
        offscreen.UpdateFrameGroup(source.GetRenderFrameGroup());
        auto rgba = vel_testing::AllocFrame(AV_PIX_FMT_RGBA, decoded.width, decoded.height);
        ASSERT_TRUE(offscreen.RenderToSample(vel_testing::SampleOf(rgba)));
        // The pixels are already in rgba, in CPU memory, so the source's resources can go before
        // the comparison starts.
        source.ReleaseResources();

        const glm::mat4 m = YuvToRgbMatrix(decoded.colorspace == AVCOL_SPC_BT709 ? kColorSpaceBt709 : kColorSpaceOther,
                                           decoded.color_range != AVCOL_RANGE_JPEG);
        const bool nv12 = decoded.format == AV_PIX_FMT_NV12;
        int worst = 0;
        double squares = 0;
        for (int y = 0; y < decoded.height; ++y) {
            for (int x = 0; x < decoded.width; ++x) {
                // Chroma has half the resolution in both directions. For x = 5, y = 3 this is
                // chroma row 1, column 2: in NV12 that means bytes 4 (Cb) and 5 (Cr) of the row,
                // in YUV420P byte 2 of planes 1 and 2.
                const uint8_t* c = decoded.data[1] + (y / 2) * decoded.linesize[1];
                const float cb = (nv12 ? c[(x / 2) * 2] : c[x / 2]) / 255.0f;
                const float cr =
                    (nv12 ? c[(x / 2) * 2 + 1] : decoded.data[2][(y / 2) * decoded.linesize[2] + x / 2]) / 255.0f;
                // 0.50196 is 128/255, so a neutral chroma byte of 128 becomes about zero before
                // the matrix is applied.
                const glm::vec4 yuv(decoded.data[0][y * decoded.linesize[0] + x] / 255.0f, cb - 0.50196f, cr - 0.50196f,
                                    1.0f);
                const glm::vec4 out = m * yuv;
                for (int k = 0; k < 3; ++k) {
                    // Clamped before scaling, as an 8-bit target does: 1.03 gives 255 and -0.02
                    // gives 0, while 0.5 gives 127.5, which rounds to 128.
                    const int expected = int(std::lround(std::clamp(out[k], 0.0f, 1.0f) * 255.0f));
                    const int d = std::abs(int(rgba->data[0][y * rgba->linesize[0] + 4 * x + k]) - expected);
                    worst = std::max(worst, d);
                    squares += double(d) * d;
                }
            }
        }
        const double mse = squares / (3.0 * decoded.width * decoded.height);
        // Identical pictures have zero error and would make the ratio infinite, so they get a
        // fixed 99 dB.
        const double psnr = mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
        std::cout << "[ convert  ] " << f.name << ": worst " << worst << " level(s), " << psnr << " dB\n";
        EXPECT_LE(worst, 1);
        // Stricter than the one-level limit alone: if every component were off by one, the mean
        // square would be 1 and the result about 48.1 dB. Reaching 50 dB needs a mean square of at
        // most 0.65, so about a third of the components must match exactly.
        EXPECT_GE(psnr, 50.0);
    }
}

// An export's source: CPU-converted pictures whose upload waits for the draw, each read back after
// the next one has loaded.
class DeferringSource {
public:
    // The modes are all chosen before Prepare is called.
    explicit DeferringSource(Oryol::AppContext* context) {
        source.appContext = context;
        source.SetCpuConversion(true);
        source.SetKeepsDrawnPicture(true);
        source.SetDeferredUpload(true);
        source.Prepare();
    }
    ~DeferringSource() { source.ReleaseResources(); }
    // Queues one picture as a group of its own and polls until it is taken up. Returns false after
    // ten seconds without an update, or if Update leaves no frame group. The picture's upload is
    // still pending on return; it happens in the draw.
    bool Load(const std::shared_ptr<AVFrame>& frame) {
        source.QueueSampleGroup(std::make_shared<vel::VideoSampleGroup>(
            std::vector<std::shared_ptr<vel::MediaSample>>{vel_testing::SampleOf(frame)}));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!source.CheckUpdate()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        source.Update();
        return source.GetRenderFrameGroup() != nullptr;
    }

    SequenceSource source{0};
};

// A picture whose deferred upload fails is not drawn from what the texture held before: its
// read-back fails, and the pictures after it draw again.
TEST_F(OffscreenRenderTest, ADeferredPictureThatFailsToUploadFailsItsReadBack) {
    const Frames& frames = footage->front().files[0];
    ASSERT_GE(frames.size(), 2u);
    const AVFrame* failing = frames[1].get();
    // The failing picture is recognised by address, not content, so the hook matches only if the
    // upload sees the very AVFrame that was queued.
    SetDeferredUploadFailureForTesting([failing](const AVFrame& picture) { return &picture == failing; });
    DeferringSource deferring(ctx);
    OffscreenRender offscreen(frames[0]->width, frames[0]->height, true);
    offscreen.Init(ctx, nullptr);
    offscreen.SetRootRenderModel(std::make_shared<PlaneRenderModel>(RenderModelType(RenderModelType::PLANE)));
    // The good picture goes first so that the texture holds valid content a failed upload could
    // wrongly show. Frame 0 then returns to prove that drawing recovers.
    for (const size_t k : {0, 1, 0}) {
        SCOPED_TRACE("frame " + std::to_string(k));
        ASSERT_TRUE(deferring.Load(frames[k]));
        offscreen.UpdateFrameGroup(deferring.source.GetRenderFrameGroup());
        offscreen.Draw();
        auto rgba = vel_testing::AllocFrame(AV_PIX_FMT_RGBA, frames[k]->width, frames[k]->height);
        const bool read = offscreen.ReadBack(vel_testing::SampleOf(rgba));
        // Draw gives no result here, so the read-back is where the failed upload must show up.
        EXPECT_EQ(read, k != 1);
        if (!read) continue;
        const AVFrame& decoded = *frames[k];
        const vel_testing::Pixels reference = vel_testing::SwscaleRgba(
            decoded, decoded.colorspace == AVCOL_SPC_BT709, decoded.color_range == AVCOL_RANGE_JPEG);
        EXPECT_LT(MeanDifference(RgbaPixels(*rgba), reference), 2.0);
    }
    SetDeferredUploadFailureForTesting(nullptr);
}

// A draw that uploads a deferred picture converts it through rows the renderer keeps: a picture
// of a few megabytes allocates no ring of its own, and each one still reads back as converted.
TEST_F(OffscreenRenderTest, DeferredUploadsAllocateNoRingPerPicture) {
    // As RGBA one picture takes 1024 x 512 x 4 = 2097152 bytes, twice the one-megabyte counting
    // threshold, so a full-size buffer allocated per picture would be counted.
    const int width = 1024, height = 512;
    Frames pictures;
    for (int i = 0; i < 2; ++i) {
        std::shared_ptr<AVFrame> frame = vel_testing::AllocFrame(AV_PIX_FMT_YUV420P, width, height);
        for (int p = 0; p < 3; ++p) {
            const int rows = p == 0 ? height : height / 2;
            const int columns = p == 0 ? width : width / 2;
            for (int y = 0; y < rows; ++y) {
                // The row factor i + 2 makes the two pictures differ, so a stale one would be
                // noticed. At p = 1, x = 10, y = 4 the first holds 20 + 8 + 60 = 88 and the second
                // 20 + 12 + 60 = 92; the mask wraps larger sums into a byte.
                for (int x = 0; x < columns; ++x)
                    frame->data[p][y * frame->linesize[p] + x] = uint8_t((x * (p + 1) + y * (i + 2) + 60 * p) & 0xFF);
            }
        }
        pictures.push_back(frame);
    }
    DeferringSource deferring(ctx);
    OffscreenRender offscreen(width, height, true);
    offscreen.Init(ctx, nullptr);
    offscreen.SetRootRenderModel(std::make_shared<PlaneRenderModel>(RenderModelType(RenderModelType::PLANE)));
    // Allocations of a megabyte or more, on this thread.
    vel_testing::LargeAllocations::CountFrom(size_t(1) << 20, false);
    long counted = 0;
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const AVFrame& decoded = *pictures[size_t(k % 2)];
        ASSERT_TRUE(deferring.Load(pictures[size_t(k % 2)]));
        offscreen.UpdateFrameGroup(deferring.source.GetRenderFrameGroup());
        // The first draw makes what the later ones keep.
        const long before = vel_testing::LargeAllocations::Count();
        // Counting is on only around Draw, for k = 1 to 4. Loading, allocating the output frame
        // and reading back stay outside the window, so their own large buffers do not affect the
        // result.
        vel_testing::LargeAllocations::CountOnThisThread(k > 0);
        offscreen.Draw();
        vel_testing::LargeAllocations::CountOnThisThread(false);
        counted += vel_testing::LargeAllocations::Count() - before;
        auto rgba = vel_testing::AllocFrame(AV_PIX_FMT_RGBA, width, height);
        ASSERT_TRUE(offscreen.ReadBack(vel_testing::SampleOf(rgba)));
        EXPECT_LT(MeanDifference(RgbaPixels(*rgba), vel_testing::SwscaleRgba(decoded, false, false)), 2.0);
    }
    EXPECT_EQ(counted, 0);
}

}  // namespace
}  // namespace kelrender
