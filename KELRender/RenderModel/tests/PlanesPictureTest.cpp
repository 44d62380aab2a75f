// The sphere view drawn straight from a YUV picture's planes against the same picture converted to
// RGBA by the renderer first and then sampled, as every other model still has it: in each view
// mode, plain and with per-vertex stabilisation, for NV12 and YUV420P frames of both colour
// matrices and ranges, at least 50 dB apart on generated textured footage. The flat stitch keeps the
// conversion; its picture is checked the same way, and a source that converts on the CPU gives it
// the same picture.
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QOpenGLContext>

#include "Core/AppContext.h"
#include "ForcedSimdBody.h"
#include "LoaderTestSupport.h"
#include "Media/RenderFrameGroup.h"
#include "Media/TextureLoader/Nv12TextureLoader.h"
#include "Media/TextureLoader/OpenGLRgbTextureFrame.h"
#include "Media/TextureLoader/Yuv420pTextureLoader.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "RenderModel/SphereRenderModel.h"
#include "Renderer/OffscreenRender.h"
#include "Source/ImageAsset.h"
#include "Source/SequenceSource.h"
#include "StitchTestSupport.h"
#include "TestMachineBudget.h"
#include "editor2/MediaSample.h"
#include "footage/FootageGenerator.h"
#include "knife/MachineBudget.h"
#include "knife/SimdDispatch.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace kelrender {
namespace {

using knife::SimdBody;
using knife::SimdDispatch;

using vel_testing::Image;

constexpr int kViewWidth = 320;
constexpr int kViewHeight = 180;

class PlanesPicture : public vel_testing::StitchTest {};

// A small side-by-side picture of the generated camera and its lens model.
struct SmallFootage {
    Image picture;
    std::shared_ptr<FisheyeModel> model;
};

SmallFootage MakeSmallFootage() {
    vel_testing::FootageConfig config;
    config.camera = "Velmora 4K";
    config.width = 512;
    config.height = 256;
    config.layout = vel_testing::PictureLayout::kSideBySide;
    vel_testing::FootageGenerator generator(config);
    std::vector<Image> files;
    generator.Renderer().Render(generator.GetScene(), Eigen::Matrix3d::Identity(), 0.0, &files);
    SmallFootage f;
    if (!files.empty()) f.picture = files[0];
    f.model = FisheyeModel::CreateFromOffset(generator.Rig().Offset().ToText());
    return f;
}

// The picture in the format, tagged with the colour matrix and range the frame is to be read with.
std::shared_ptr<AVFrame> ToYuv(const Image& image, AVPixelFormat format, bool bt709, bool fullRange) {
    std::shared_ptr<AVFrame> frame = vel_testing::AllocFrame(format, image.width, image.height);
    SwsContext* sws = sws_getContext(image.width, image.height, AV_PIX_FMT_RGB24, image.width, image.height, format,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (sws == nullptr) return nullptr;
    // swscale's vector readers run past the last row's end: hand it a padded copy.
    std::vector<uint8_t> padded(image.rgb.begin(), image.rgb.end());
    padded.resize(padded.size() + 64);
    const uint8_t* src[1] = {padded.data()};
    const int srcStride[1] = {image.width * 3};
    sws_scale(sws, src, srcStride, 0, image.height, frame->data, frame->linesize);
    sws_freeContext(sws);
    frame->colorspace = bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_UNSPECIFIED;
    frame->color_range = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    return frame;
}

Image FromRgba(const AVFrame& frame) {
    Image image(frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.data[0] + size_t(y) * size_t(frame.linesize[0]);
        for (int x = 0; x < frame.width; ++x) {
            for (int k = 0; k < 3; ++k) image.Pixel(x, y)[k] = row[4 * x + k];
        }
    }
    return image;
}

std::shared_ptr<RenderFrameGroup> GroupOf(const std::shared_ptr<TextureFrame>& frame) {
    return std::make_shared<RenderFrameGroup>(
        nullptr, std::vector<std::shared_ptr<RenderFrame>>{std::make_shared<RenderFrame>(nullptr, frame)});
}

TEST_F(PlanesPicture, SphereViewFromThePlanesEqualsTheConvertedPicture) {
    const SmallFootage footage = MakeSmallFootage();
    ASSERT_TRUE(footage.model && footage.picture.width == 512);
    const struct {
        const char* name;
        AVPixelFormat format;
        bool bt709;
        bool fullRange;
        std::shared_ptr<TextureLoader> loader;
    } formats[] = {
        {"NV12, BT.601 video range", AV_PIX_FMT_NV12, false, false, std::make_shared<Nv12TextureLoader>(ctx)},
        {"YUV420P, BT.709 full range", AV_PIX_FMT_YUV420P, true, true, std::make_shared<Yuv420pTextureLoader>(ctx)},
    };
    const auto stabilizer =
        std::make_shared<vel_testing::TurningStabilizer>(0.0f, 0.0, glm::quat(glm::vec3(0.05f, 0.2f, -0.1f)));
    const struct {
        const char* name;
        int32_t viewMode;  // -1: the flat stitch
        bool dynamic;
        bool planes;  // drawn from the planes, the group left unconverted
    } views[] = {
        {"fisheye", SphereViewMode::kInside, false, true},
        {"perspective", SphereViewMode::kCenter, false, true},
        {"asteroid", SphereViewMode::kTopDown, false, true},
        {"crystal ball", SphereViewMode::kOutside, false, true},
        {"perspective, per-vertex stabilised", SphereViewMode::kCenter, true, true},
        {"flat stitch", -1, false, false},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        const std::shared_ptr<vel::MediaSample> sample =
            vel_testing::SampleOf(ToYuv(footage.picture, f.format, f.bt709, f.fullRange));
        ASSERT_TRUE(sample->GetFrame() && f.loader->CanLoad(sample));
        const std::shared_ptr<TextureFrame> frame = f.loader->CreateTextureFrame(sample);
        ASSERT_TRUE(frame && f.loader->LoadFrame(sample, frame));
        for (const auto& v : views) {
            SCOPED_TRACE(v.name);
            const bool sphere = v.viewMode >= 0;
            const int width = sphere ? kViewWidth : 512;
            const int height = sphere ? kViewHeight : 256;
            std::shared_ptr<FeatureRenderModel> model;
            if (sphere) {
                auto view = std::make_shared<SphereRenderModel>(
                    RenderModelType::SphereStitching(footage.model, v.dynamic, ImageLayout::HORIZONTAL_MERGED, 0),
                    CameraControllerFactory::GetDefault());
                ICameraController& controller = *view->GetCameraController();
                controller.Lock();
                controller.SetViewMode(SphereViewMode::OfType(v.viewMode, false));
                CameraOrientation orientation = controller.GetOrientation();
                orientation.yaw = 0.7f;
                orientation.pitch = 0.3f;
                controller.SetOrientation(orientation);
                controller.Unlock();
                model = view;
            } else {
                model = std::make_shared<PlaneStitchingRenderModel>(
                    RenderModelType::PlaneStitching(footage.model, false, ImageLayout::HORIZONTAL_MERGED, 0));
            }
            if (v.dynamic) {
                model->SetStabilizer(stabilizer);
                model->SetStabilizationEnabled(true);
            }
            model->Init(ctx);
            OffscreenRender offscreen(width, height, true);
            offscreen.Init(ctx, nullptr);
            offscreen.SetRootRenderModel(model);
            auto rgba = std::make_shared<vel::MediaSample>(AllocVideoFrame(AV_PIX_FMT_RGBA, width, height, 0));

            const std::shared_ptr<RenderFrameGroup> planes = GroupOf(frame);
            offscreen.UpdateFrameGroup(planes);
            EXPECT_EQ(!v.planes, planes->IsConverted());
            ASSERT_TRUE(offscreen.RenderToSample(rgba));
            const Image drawn = FromRgba(*rgba->GetFrame());

            // The former picture: the group converted by the renderer for a model that needs RGB,
            // then handed to this one.
            const std::shared_ptr<RenderFrameGroup> converted = GroupOf(frame);
            auto stitch = std::make_shared<PlaneStitchingRenderModel>(
                RenderModelType::PlaneStitching(footage.model, false, ImageLayout::HORIZONTAL_MERGED, 0));
            stitch->Init(ctx);
            offscreen.SetRootRenderModel(stitch);
            offscreen.UpdateFrameGroup(converted);
            ASSERT_TRUE(converted->IsConverted());
            offscreen.SetRootRenderModel(model);
            offscreen.UpdateFrameGroup(converted);
            ASSERT_TRUE(offscreen.RenderToSample(rgba));
            const Image former = FromRgba(*rgba->GetFrame());

            const double psnr = vel_testing::Psnr(drawn, former, {});
            std::cout << "[ planes ] " << f.name << ", " << v.name << ": " << psnr
                      << " dB against the converted picture\n";
            EXPECT_GE(psnr, 50.0);
            // Not a blank picture on both sides: the view shows the footage's texture.
            double sum = 0.0;
            for (uint8_t value : drawn.rgb) sum += value;
            EXPECT_GT(sum / double(drawn.rgb.size()), 20.0);
        }
    }
}

// Queues the sample and takes up its group once loaded (a loader thread's within seconds); the
// group of one frame with a texture, or null.
std::shared_ptr<RenderFrameGroup> LoadOne(SequenceSource& source, const std::shared_ptr<vel::MediaSample>& sample) {
    source.QueueSampleGroup(
        std::make_shared<vel::VideoSampleGroup>(std::vector<std::shared_ptr<vel::MediaSample>>{sample}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!source.CheckUpdate()) {
        if (std::chrono::steady_clock::now() > deadline) return nullptr;
        std::this_thread::yield();
    }
    source.Update();
    const std::shared_ptr<RenderFrameGroup> group = source.GetRenderFrameGroup();
    if (!group || group->GetFrames().size() != 1 || !group->GetFrames()[0]->GetTextureFrame()) return nullptr;
    return group;
}

bool IsRgb(const RenderFrameGroup& group) { return group.GetFrames()[0]->GetTextureFrame()->AsRgb() != nullptr; }

// The offscreen render's picture of the group, 512 x 256; empty when it cannot be read.
Image Paint(OffscreenRender& offscreen, const std::shared_ptr<RenderFrameGroup>& group) {
    offscreen.UpdateFrameGroup(group);
    auto rgba = std::make_shared<vel::MediaSample>(AllocVideoFrame(AV_PIX_FMT_RGBA, 512, 256, 0));
    if (!offscreen.RenderToSample(rgba)) return Image();
    return FromRgba(*rgba->GetFrame());
}

// One picture through the stabilised flat stitch of the lenses, as an export draws it: the source
// that loaded it (converted on the CPU or not, its upload deferred or not), and the offscreen render
// of width x height that draws the model. dress sets the model up before it is initialised.
struct FlatStitch {
    SequenceSource source{0};
    std::shared_ptr<RenderFrameGroup> group;
    std::unique_ptr<OffscreenRender> offscreen;
    ~FlatStitch() { source.ReleaseResources(); }
};

std::unique_ptr<FlatStitch> FlatStitchOf(Oryol::AppContext* ctx, const std::shared_ptr<vel::MediaSample>& sample,
                                         const std::shared_ptr<FisheyeModel>& lenses, bool cpuConversion, bool defer,
                                         bool dynamic, int width, int height,
                                         const std::function<void(PlaneStitchingRenderModel&)>& dress = {}) {
    auto stitch = std::make_unique<FlatStitch>();
    stitch->source.appContext = ctx;
    stitch->source.SetCpuConversion(cpuConversion);
    stitch->source.SetDeferredUpload(defer);
    stitch->source.Prepare();
    stitch->group = LoadOne(stitch->source, sample);
    if (!stitch->group) return nullptr;
    auto model = std::make_shared<PlaneStitchingRenderModel>(
        RenderModelType::PlaneStitching(lenses, dynamic, ImageLayout::HORIZONTAL_MERGED, 0));
    model->SetStabilizer(
        std::make_shared<vel_testing::TurningStabilizer>(0.0f, 0.0, glm::quat(glm::vec3(0.05f, 0.2f, -0.1f))));
    model->SetStabilizationEnabled(true);
    if (dress) dress(*model);
    model->Init(ctx);
    stitch->offscreen = std::make_unique<OffscreenRender>(width, height, true);
    stitch->offscreen->Init(ctx, nullptr);
    stitch->offscreen->SetRootRenderModel(model);
    return stitch;
}

// The decoded forms an export's CPU conversion takes.
const struct {
    const char* name;
    AVPixelFormat format;
    bool bt709;
    bool fullRange;
} kCpuConvertedFormats[] = {
    {"NV12, BT.709 video range", AV_PIX_FMT_NV12, true, false},
    {"YUV420P, BT.601 video range", AV_PIX_FMT_YUV420P, false, false},
    {"YUV420P, BT.709 full range", AV_PIX_FMT_YUV420P, true, true},
};

// An export's source converts YUV pictures on the CPU (this machine's GL is a software renderer); the
// flat stitch, with and without per-vertex stabilisation, paints the GPU-converted picture byte for
// byte from them.
TEST_F(PlanesPicture, CpuConvertingSourcesStitchTheConvertedPictureExactly) {
    const SmallFootage footage = MakeSmallFootage();
    ASSERT_TRUE(footage.model && footage.picture.width == 512);
    for (const auto& f : kCpuConvertedFormats) {
        const std::shared_ptr<vel::MediaSample> sample =
            vel_testing::SampleOf(ToYuv(footage.picture, f.format, f.bt709, f.fullRange));
        for (const bool dynamic : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (dynamic ? ", per-vertex stabilised" : ""));
            Image pictures[2];
            for (const bool cpu : {false, true}) {
                const auto stitch = FlatStitchOf(ctx, sample, footage.model, cpu, false, dynamic, 512, 256);
                ASSERT_TRUE(stitch);
                EXPECT_EQ(IsRgb(*stitch->group), cpu);
                pictures[cpu ? 1 : 0] = Paint(*stitch->offscreen, stitch->group);
                ASSERT_FALSE(pictures[cpu ? 1 : 0].rgb.empty());
            }
            ASSERT_EQ(pictures[0].rgb.size(), pictures[1].rgb.size());
            size_t differing = 0;
            for (size_t i = 0; i < pictures[0].rgb.size(); ++i) differing += pictures[0].rgb[i] != pictures[1].rgb[i];
            EXPECT_EQ(differing, 0u);
            double sum = 0.0;
            for (uint8_t value : pictures[1].rgb) sum += value;
            EXPECT_GT(sum / double(pictures[1].rgb.size()), 20.0);
        }
    }
}

// The bytes of a read-back frame's planes, row by row without padding.
std::vector<uint8_t> PlaneBytes(const AVFrame& frame) {
    std::vector<uint8_t> bytes;
    const bool rgba = frame.format == AV_PIX_FMT_RGBA;
    const bool nv12 = frame.format == AV_PIX_FMT_NV12;
    const int planes = rgba ? 1 : nv12 ? 2 : 3;
    for (int p = 0; p < planes; ++p) {
        const int width = rgba ? 4 * frame.width : p == 0 || nv12 ? frame.width : frame.width / 2;
        const int height = p == 0 ? frame.height : frame.height / 2;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = frame.data[p] + ptrdiff_t(y) * frame.linesize[p];
            bytes.insert(bytes.end(), row, row + width);
        }
    }
    return bytes;
}

// Each of the CPU stitch's and conversion's bodies that the processor runs, forced for the test.
class CpuStitchBody : public PlanesPicture, public ::testing::WithParamInterface<SimdBody> {
protected:
    void SetUp() override {
        PlanesPicture::SetUp();
        ASSERT_EQ(SimdDispatch::ForceForTesting(GetParam()), GetParam());
    }
    void TearDown() override {
        SimdDispatch::ClearForTesting();
        PlanesPicture::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Bodies, CpuStitchBody, ::testing::ValuesIn(SimdDispatch::Available()),
                         [](const auto& info) { return std::string(SimdDispatch::Name(info.param)); });

// An export's source defers the upload of its CPU-converted pictures: the per-vertex stabilised flat
// stitch is then drawn on the CPU straight from the decoded picture, the picture GL draws to within
// a level here and there, into each read-back format and at a size other than the source's; a model
// the CPU cannot draw (the fixed grid) gets the picture uploaded and drawn by GL, byte for byte.
TEST_P(CpuStitchBody, ADeferringSourcesFlatStitchIsGlsPictureDrawnOnTheCpu) {
    const SmallFootage footage = MakeSmallFootage();
    ASSERT_TRUE(footage.model && footage.picture.width == 512);
    const struct {
        const char* name;
        AVPixelFormat format;
        int width;
        int height;
    } outputs[] = {
        {"RGBA", AV_PIX_FMT_RGBA, 512, 256},
        {"YUV420P", AV_PIX_FMT_YUV420P, 512, 256},
        {"NV12, 384 x 192", AV_PIX_FMT_NV12, 384, 192},
    };
    for (const auto& f : kCpuConvertedFormats) {
        const std::shared_ptr<vel::MediaSample> sample =
            vel_testing::SampleOf(ToYuv(footage.picture, f.format, f.bt709, f.fullRange));
        for (const auto& o : outputs) {
            for (const bool dynamic : {true, false}) {
                SCOPED_TRACE(std::string(f.name) + " into " + o.name + (dynamic ? ", per-vertex stabilised" : ""));
                std::vector<uint8_t> pictures[2];
                bool left[2] = {false, false};
                for (const bool defer : {false, true}) {
                    const auto stitch =
                        FlatStitchOf(ctx, sample, footage.model, true, defer, dynamic, o.width, o.height);
                    ASSERT_TRUE(stitch);
                    OffscreenRender& offscreen = *stitch->offscreen;
                    // The renderer wraps the group's frames in engine textures.
                    const std::shared_ptr<OpenGLRgbTextureFrame> texture =
                        std::dynamic_pointer_cast<OpenGLRgbTextureFrame>(
                            stitch->group->GetFrames()[0]->GetTextureFrame());
                    ASSERT_TRUE(texture);
                    offscreen.UpdateFrameGroup(stitch->group);
                    auto out = std::make_shared<vel::MediaSample>(AllocVideoFrame(o.format, o.width, o.height, 32));
                    ASSERT_TRUE(offscreen.RenderToSample(out));
                    pictures[defer ? 1 : 0] = PlaneBytes(*out->GetFrame());
                    // Drawn, the picture is let go by its frame, whether GL or the CPU drew it.
                    left[defer ? 1 : 0] = texture->GetPendingPicture() != nullptr;
                    // A picture the CPU drew never reached the texture: drawing the group again
                    // fails instead of showing what the texture held.
                    if (defer && dynamic) {
                        EXPECT_FALSE(offscreen.RenderToSample(out));
                    }
                }
                EXPECT_FALSE(left[0]);
                EXPECT_FALSE(left[1]);
                ASSERT_EQ(pictures[0].size(), pictures[1].size());
                size_t differing = 0;
                int worst = 0;
                for (size_t i = 0; i < pictures[0].size(); ++i) {
                    const int d = std::abs(int(pictures[0][i]) - int(pictures[1][i]));
                    differing += d != 0;
                    worst = std::max(worst, d);
                }
                const double share = double(differing) / double(pictures[0].size());
                std::cout << "[ cpu stitch ] " << f.name << " into " << o.name << (dynamic ? ", dynamic" : ", fixed")
                          << ": " << differing << " bytes differ (" << share * 100.0 << " %), by at most " << worst
                          << "\n";
                if (dynamic) {
                    EXPECT_LE(share, 0.001);
                    EXPECT_LE(worst, 1);
                } else {
                    EXPECT_EQ(differing, 0u);
                }
                double sum = 0.0;
                for (uint8_t value : pictures[1]) sum += value;
                EXPECT_GT(sum / double(pictures[1].size()), 20.0);
            }
        }
    }
}

// A sticker's picture as a PNG whose colour and alpha run across it, so that the filter and the
// blend show; its lower right quarter is opaque.
std::shared_ptr<ImageAsset> GradientPicture(int size, int hue) {
    QImage image(size, size, QImage::Format_RGBA8888);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool opaque = x >= size / 2 && y >= size / 2;
            image.setPixel(x, y,
                           qRgba((hue + 255 * x / size) % 256, 255 * y / size, (hue * 3 + 7 * (x ^ y)) % 256,
                                 opaque ? 255 : 20 + 235 * (x + y) / (2 * size)));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::make_shared<ImageAsset>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The bottom logo (when logoOn is set) and stickers of two sizes and modes, the first pictured by
// picture and the others by logo.
void DressWithStickers(PlaneStitchingRenderModel& model, const std::shared_ptr<ImageAsset>& logo,
                       const std::shared_ptr<ImageAsset>& picture, bool logoOn, int stickers) {
    if (logoOn) {
        model.SetLogoImage(logo);
        model.SetLogoSize(0.8f);
        model.SetLogoPosition(glm::vec3(0.0f, -1.0f, 0.0f));
        model.SetLogoEnabled(true);
    }
    for (int k = 0; k < stickers; ++k) {
        Sticker sticker;
        sticker.size = 0.7f - 0.2f * float(k);
        sticker.position = glm::normalize(k == 0 ? glm::vec3(1.0f, -0.3f, -1.0f) : glm::vec3(-0.4f, 0.8f, 0.5f));
        sticker.angle = 0.4f + float(k);
        sticker.mode = uint8_t(k);
        sticker.image = k == 0 ? picture : logo;
        model.AddSticker(sticker);
    }
}

// With the bottom logo and stickers on, a deferring source's per-vertex stabilised flat stitch is
// still drawn on the CPU, the stickers blended over it as the sticker program blends them: the
// picture GL draws of the same group to within 40 dB over the frame and 30 dB where the stickers show.
TEST_F(PlanesPicture, LogoAndStickersOverTheCpuStitchAreGlsPicture) {
    const SmallFootage footage = MakeSmallFootage();
    ASSERT_TRUE(footage.model && footage.picture.width == 512);
    const std::shared_ptr<ImageAsset> logo = GradientPicture(64, 10);
    const std::shared_ptr<ImageAsset> picture = GradientPicture(48, 140);
    const std::shared_ptr<vel::MediaSample> sample =
        vel_testing::SampleOf(ToYuv(footage.picture, AV_PIX_FMT_YUV420P, true, false));
    const struct {
        const char* name;
        bool logo;
        int stickers;
    } cases[] = {
        {"bottom logo", true, 0},
        {"logo and two stickers", true, 2},
        {"a sticker", false, 1},
    };
    // What each source draws, with the CPU stitches its render counted.
    const auto paint = [&](bool defer, bool logoOn, int stickers, int64_t* cpuStitches) {
        const auto stitch = FlatStitchOf(
            ctx, sample, footage.model, true, defer, true, 512, 256,
            [&](PlaneStitchingRenderModel& model) { DressWithStickers(model, logo, picture, logoOn, stickers); });
        if (!stitch) return Image();
        const Image drawn = Paint(*stitch->offscreen, stitch->group);
        *cpuStitches = stitch->offscreen->GetCpuStitchCount();
        return drawn;
    };
    int64_t stitches = 0;
    const Image plain = paint(false, false, 0, &stitches);
    ASSERT_FALSE(plain.rgb.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t glStitches = -1;
        int64_t cpuStitches = -1;
        const Image gl = paint(false, c.logo, c.stickers, &glStitches);
        const Image cpu = paint(true, c.logo, c.stickers, &cpuStitches);
        ASSERT_FALSE(gl.rgb.empty());
        ASSERT_FALSE(cpu.rgb.empty());
        EXPECT_EQ(glStitches, 0);
        EXPECT_EQ(cpuStitches, 1);
        // Where the stickers show: the pixels GL's picture with them differs from the one without.
        std::vector<uint8_t> shown(size_t(gl.width) * size_t(gl.height), 0);
        size_t count = 0;
        for (size_t p = 0; p < shown.size(); ++p) {
            for (int k = 0; k < 3; ++k) shown[p] |= gl.rgb[3 * p + size_t(k)] != plain.rgb[3 * p + size_t(k)];
            count += shown[p];
        }
        EXPECT_GT(count, shown.size() / 40);
        const double whole = vel_testing::Psnr(cpu, gl, {});
        const double inside = vel_testing::Psnr(cpu, gl, shown);
        std::cout << "[ cpu stickers ] " << c.name << ": " << whole << " dB over the frame, " << inside
                  << " dB over the " << count << " pixels the stickers show in\n";
        EXPECT_GE(whole, 40.0);
        EXPECT_GE(inside, 30.0);
    }
}

// The CPU stitch splits the picture into bands by the cores it may use (taskset limits them): the
// picture is the same byte for byte however many there are.
TEST_F(PlanesPicture, TheCpuStitchPaintsTheSamePictureOnAnyNumberOfCores) {
    const SmallFootage footage = MakeSmallFootage();
    ASSERT_TRUE(footage.model && footage.picture.width == 512);
    const std::shared_ptr<vel::MediaSample> sample =
        vel_testing::SampleOf(ToYuv(footage.picture, AV_PIX_FMT_NV12, true, false));
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12}) {
        SCOPED_TRACE(format == AV_PIX_FMT_NV12 ? "NV12" : "YUV420P");
        std::vector<uint8_t> first;
        for (const int cores : {16, 1, 7, 32}) {
            const vel_testing::TestMachineBudget machine(knife::MachineBudget(cores, 0));
            const auto stitch = FlatStitchOf(ctx, sample, footage.model, true, true, true, 512, 256);
            bool drawn = false;
            auto out = std::make_shared<vel::MediaSample>(AllocVideoFrame(format, 512, 256, 32));
            if (stitch) {
                stitch->offscreen->UpdateFrameGroup(stitch->group);
                drawn = stitch->offscreen->RenderToSample(out);
            }
            ASSERT_TRUE(drawn) << cores;
            // Drawn on the CPU: the picture never reached the texture.
            EXPECT_FALSE(stitch->offscreen->RenderToSample(out)) << cores;
            const std::vector<uint8_t> picture = PlaneBytes(*out->GetFrame());
            if (first.empty()) {
                first = picture;
                continue;
            }
            ASSERT_EQ(picture.size(), first.size());
            size_t differing = 0;
            for (size_t i = 0; i < picture.size(); ++i) differing += picture[i] != first[i];
            EXPECT_EQ(differing, 0u) << cores << " cores";
        }
    }
}

// Every body of the CPU stitch paints the portable body's bytes, the seam's blend and the stickers
// included: at a size whose rows end inside a vector and one whose rows do not, with and without
// the seam's taper below the horizon, and with the logo and stickers over it.
TEST_F(PlanesPicture, EveryCpuStitchBodyPaintsThePortableBytes) {
    const SmallFootage footage = MakeSmallFootage();
    ASSERT_TRUE(footage.model && footage.picture.width == 512);
    const std::shared_ptr<vel::MediaSample> sample =
        vel_testing::SampleOf(ToYuv(footage.picture, AV_PIX_FMT_NV12, true, false));
    const std::shared_ptr<ImageAsset> logo = GradientPicture(64, 10);
    const std::shared_ptr<ImageAsset> picture = GradientPicture(48, 140);
    int compared = 0;
    for (const bool stickers : {false, true}) {
        for (const bool taper : {false, true}) {
            auto lenses = std::make_shared<FisheyeModel>(*footage.model);
            lenses->blendTaper = taper;
            for (const auto& size : {std::pair<int, int>{1020, 510}, std::pair<int, int>{1536, 768}}) {
                SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second) +
                             (taper ? ", tapered" : "") + (stickers ? ", logo and stickers" : ""));
                std::vector<std::vector<uint8_t>> pictures;
                for (const SimdBody body : SimdDispatch::Available()) {
                    const vel_testing::ForcedSimdBody forced(body);
                    const auto stitch =
                        FlatStitchOf(ctx, sample, lenses, true, true, true, size.first, size.second,
                                     [&](PlaneStitchingRenderModel& model) {
                                         DressWithStickers(model, logo, picture, stickers, stickers ? 2 : 0);
                                     });
                    ASSERT_TRUE(stitch);
                    stitch->offscreen->UpdateFrameGroup(stitch->group);
                    auto out = std::make_shared<vel::MediaSample>(
                        AllocVideoFrame(AV_PIX_FMT_RGBA, size.first, size.second, 32));
                    ASSERT_TRUE(stitch->offscreen->RenderToSample(out));
                    // Drawn on the CPU: the picture never reached the texture, so a second draw fails.
                    EXPECT_FALSE(stitch->offscreen->RenderToSample(out));
                    pictures.push_back(PlaneBytes(*out->GetFrame()));
                }
                for (size_t b = 1; b < pictures.size(); ++b) {
                    size_t differing = 0;
                    for (size_t i = 0; i < pictures[0].size() && i < pictures[b].size(); ++i)
                        differing += pictures[b][i] != pictures[0][i];
                    EXPECT_EQ(pictures[b].size(), pictures[0].size());
                    EXPECT_EQ(differing, 0u) << SimdDispatch::Name(SimdBody(b)) << " differs from portable";
                    ++compared;
                }
            }
        }
    }
    EXPECT_EQ(compared, 8 * int(SimdDispatch::Available().size() - 1));
}

// The preview switches the conversion as it switches between the flat panorama and the views: each
// picture loaded after a switch takes the form asked for, with the loader thread and without, and the
// flat stitch paints the same picture from every one of them.
TEST_F(PlanesPicture, ASourceSwitchedWhileItRunsLoadsEachPictureInTheFormAskedFor) {
    const SmallFootage footage = MakeSmallFootage();
    ASSERT_TRUE(footage.model && footage.picture.width == 512);
    const std::shared_ptr<vel::MediaSample> sample =
        vel_testing::SampleOf(ToYuv(footage.picture, AV_PIX_FMT_YUV420P, true, false));
    auto model = std::make_shared<PlaneStitchingRenderModel>(
        RenderModelType::PlaneStitching(footage.model, false, ImageLayout::HORIZONTAL_MERGED, 0));
    model->Init(ctx);
    OffscreenRender offscreen(512, 256, true);
    offscreen.Init(ctx, nullptr);
    offscreen.SetRootRenderModel(model);
    // The loader thread's context shares objects with this one.
    ctx->GetPlatformData()->shareContext = QOpenGLContext::currentContext();
    Image first;
    for (const int loaderThread : {0, 1}) {
        SCOPED_TRACE(loaderThread ? "loader thread" : "render thread");
        SequenceSource source(loaderThread);
        source.appContext = ctx;
        source.Prepare();
        for (const bool cpu : {true, false, true, false}) {
            SCOPED_TRACE(cpu ? "converted on the CPU" : "planes");
            source.SetCpuConversion(cpu);
            const std::shared_ptr<RenderFrameGroup> group = LoadOne(source, sample);
            ASSERT_TRUE(group) << "no picture was loaded";
            EXPECT_EQ(IsRgb(*group), cpu);
            const Image picture = Paint(offscreen, group);
            ASSERT_FALSE(picture.rgb.empty());
            if (first.rgb.empty()) first = picture;
            EXPECT_TRUE(picture.rgb == first.rgb);
        }
        source.ReleaseResources();
    }
}

// A model whose object cannot draw the planes (here the two-picture layout's) is handed the
// converted picture instead.
TEST_F(PlanesPicture, PerLensPicturesAreStillConverted) {
    const SmallFootage footage = MakeSmallFootage();
    ASSERT_TRUE(footage.model);
    auto loader = std::make_shared<Yuv420pTextureLoader>(ctx);
    const std::shared_ptr<vel::MediaSample> sample =
        vel_testing::SampleOf(ToYuv(footage.picture, AV_PIX_FMT_YUV420P, false, false));
    const std::shared_ptr<TextureFrame> frame = loader->CreateTextureFrame(sample);
    ASSERT_TRUE(frame && loader->LoadFrame(sample, frame));
    auto model = std::make_shared<SphereRenderModel>(
        RenderModelType::SphereStitching(footage.model, false, ImageLayout::RESPECTIVE_2_IMAGES, 0),
        CameraControllerFactory::GetDefault());
    model->Init(ctx);
    EXPECT_FALSE(model->TakesYuvPlanes(*frame));
    OffscreenRender offscreen(kViewWidth, kViewHeight, true);
    offscreen.Init(ctx, nullptr);
    offscreen.SetRootRenderModel(model);
    const std::shared_ptr<RenderFrameGroup> group = GroupOf(frame);
    offscreen.UpdateFrameGroup(group);
    EXPECT_TRUE(group->IsConverted());
}

}  // namespace
}  // namespace kelrender
