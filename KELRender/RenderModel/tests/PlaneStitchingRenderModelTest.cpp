#include "RenderModel/PlaneStitchingRenderModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "CameraModel/FisheyeModel.h"
#include "RenderObject/DoubleFishEyeStitchObject.h"
#include "RenderObject/DynamicVertexDoubleFisheyeStitchObject.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PlaneRenderObject.h"
#include <glm/gtc/matrix_transform.hpp>
#include "RenderObject/SingleFisheyeStitchObject.h"
#include "RenderObject/StickerRenderObject.h"
#include "StitchTestSupport.h"
#include "Source/ImageAsset.h"
#include "Stabilization/SequenceStabilizer.h"
#include "RunProcess.h"
#include "TempDir.h"
#include "footage/FootageGenerator.h"

namespace kelrender {
namespace {

using vel_testing::FootageConfig;
using vel_testing::FootageGenerator;
using vel_testing::Image;
using vel_testing::PictureLayout;

constexpr int kOutWidth = 2048;
constexpr int kOutHeight = 1024;

// The camera unturned at scene time 0, so that the stitched panorama is the scene itself.
using vel_testing::Footage;
using vel_testing::MakeFootage;

ImageLayout TypeLayout(PictureLayout layout) {
    return layout == PictureLayout::kPerLens ? ImageLayout::RESPECTIVE_2_IMAGES : ImageLayout::HORIZONTAL_MERGED;
}

class PlaneStitching : public vel_testing::StitchTest {};

void WritePpm(const Image& image, const std::string& path) {
    std::string bytes = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    bytes.append(image.rgb.begin(), image.rgb.end());
    vel_testing::WriteFileBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

Image ReadPpm(const std::string& path) {
    const std::vector<uint8_t> bytes = vel_testing::ReadFileBytes(path);
    int width = 0, height = 0, max = 0, offset = 0;
    if (bytes.size() < 16 || std::sscanf(reinterpret_cast<const char*>(bytes.data()), "P6 %d %d %d%n", &width, &height,
                                         &max, &offset) != 3) {
        return {};
    }
    Image image(width, height);
    if (bytes.size() < size_t(offset) + 1 + image.rgb.size()) return {};
    std::copy_n(bytes.begin() + offset + 1, image.rgb.size(), image.rgb.begin());
    return image;
}

// The ffmpeg command's dual-fisheye to equirectangular conversion of the same merged picture, with
// the lens's true field of view, bicubic sampling and the best of the orientations it offers. Every
// run must give a picture: a reference that did not run is a failure, not a low bar.
double V360Psnr(const Image& merged, double fov, const Image& truth, const std::vector<uint8_t>& mask) {
    const vel_testing::TempDir dir;
    WritePpm(merged, dir.File("in.ppm"));
    double best = 0.0;
    for (const char* extra : {"", ":yaw=90", ":yaw=180", ":ih_flip=1", ":ih_flip=1:yaw=180", ":iv_flip=1"}) {
        const std::string filter = "v360=dfisheye:e:interp=cubic:ih_fov=" + std::to_string(fov) +
                                   ":iv_fov=" + std::to_string(fov) + ":w=" + std::to_string(truth.width) +
                                   ":h=" + std::to_string(truth.height) + extra;
        std::remove(dir.File("out.ppm").c_str());
        const vel_testing::ProcessResult ffmpeg = vel_testing::RunProcess(
            {"ffmpeg", "-loglevel", "error", "-y", "-i", dir.File("in.ppm"), "-vf", filter, dir.File("out.ppm")});
        EXPECT_EQ(ffmpeg.exitCode, 0) << ffmpeg.describe();
        if (ffmpeg.exitCode != 0) continue;
        const Image out = ReadPpm(dir.File("out.ppm"));
        EXPECT_EQ(out.width, truth.width) << filter;
        EXPECT_EQ(out.height, truth.height) << filter;
        if (out.width == truth.width && out.height == truth.height) {
            best = std::max(best, vel_testing::Psnr(out, truth, mask));
        }
    }
    return best;
}

// Uncompressed pictures of both lens kinds (lens 0 of the ARC is stored mirrored), merged and one
// file per lens, with off-centre circles and a turned lens 1: away from the seam band the stitched
// panorama is the scene.
TEST_F(PlaneStitching, StitchedPanoramaMatchesTheSceneOutsideTheSeamBand) {
    const struct {
        const char* camera;
        PictureLayout layout;
    } cases[] = {{"Velmora 4K", PictureLayout::kSideBySide},
                 {"Velmora 4K", PictureLayout::kPerLens},
                 {"Velmora ARC", PictureLayout::kSideBySide},
                 {"Velmora ARC", PictureLayout::kPerLens}};
#ifdef VEL_SANITIZED
    // A sanitizer makes the scene's ray-casting ten times slower: one merged and one per-lens case.
    const size_t casesRun = 2;
#else
    const size_t casesRun = std::size(cases);
#endif
    for (size_t i = 0; i < casesRun; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.camera) + (c.layout == PictureLayout::kPerLens ? " per lens" : " merged"));
        const Footage f = MakeFootage(c.camera, c.layout);
        ASSERT_TRUE(f.model);
        const Image truth = f.generator->GetScene().Render(kOutWidth, kOutHeight, 0.0);
        std::vector<uint8_t> mask;
        vel_testing::ReprojectToEquirect(f.generator->Rig(), c.layout, f.files, Eigen::Matrix3d::Identity(), kOutWidth,
                                         kOutHeight, 2.0, &mask);

        PlaneStitchingRenderModel model(RenderModelType::PlaneStitching(f.model, false, TypeLayout(c.layout), 0));
        model.Init(ctx);
        ASSERT_NE(nullptr, std::dynamic_pointer_cast<DoubleFishEyeStitchObject>(model.GetObject()));
        EXPECT_EQ(int(f.files.size()), model.GetTextureCount());
        model.UpdateFrame(Frames(f.files), 0.0);
        const Image stitched = Draw(model, kOutWidth, kOutHeight);
        const double psnr = vel_testing::Psnr(stitched, truth, mask);
        std::cout << "[ stitch   ] " << c.camera << (c.layout == PictureLayout::kPerLens ? " per lens" : " merged")
                  << ": " << psnr << " dB outside the seam band\n";
        EXPECT_GE(psnr, 40.0);
        if (c.layout == PictureLayout::kSideBySide) {
            const double baseline = V360Psnr(f.files[0], f.model->lenses[0].fov, truth, mask);
            std::cout << "[ stitch   ] " << c.camera << " merged through ffmpeg v360: " << baseline << " dB\n";
            // The reference made a picture at all: a black or empty one stays near 5 dB.
            EXPECT_GT(baseline, 10.0);
            EXPECT_GT(psnr, baseline);
        }
    }
}

using vel_testing::TurningStabilizer;

// One lens dewarped from its own picture of a per-lens pair, described by the merged offset: the
// 360 and the 180 degree views show the scene as seen through that lens (lens 1 looks backwards,
// so its view is the scene turned by a half-turn about Y) inside its field of view, and are black
// beyond it. Pictures of a turned camera, stabilised by the inverse turn, show the same view.
TEST_F(PlaneStitching, DewarpedLensShowsTheSceneInsideItsFieldOfViewAndBlackBeyond) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kPerLens);
    ASSERT_TRUE(f.model);
    const Eigen::Matrix3d cameraTurn =
        Eigen::AngleAxisd(0.15, Eigen::Vector3d(0.3, 1.0, 0.2).normalized()).toRotationMatrix();
    std::vector<Image> turnedFiles;
    f.generator->Renderer().Render(f.generator->GetScene(), cameraTurn, 0.0, &turnedFiles);
    const Eigen::Quaterniond undo(cameraTurn.transpose());
    const auto stabilizer = std::make_shared<TurningStabilizer>(
        0.0f, 0.0, glm::quat(float(undo.w()), float(undo.x()), float(undo.y()), float(undo.z())));
    for (int stabilised = 0; stabilised < 2; ++stabilised)
        for (int lens = 0; lens < 2; ++lens) {
            for (int half = 0; half < 2; ++half) {
                SCOPED_TRACE("lens " + std::to_string(lens) + (half ? " 180" : " 360") +
                             (stabilised ? " stabilised" : ""));
                const int width = half ? 1024 : 2048, height = 1024;
                PlaneStitchingRenderModel model(
                    RenderModelType::PlaneFisheyeDewarp(f.model, lens, false, half, ImageLayout::HORIZONTAL_MERGED, 0));
                if (stabilised) {
                    model.SetStabilizer(stabilizer);
                    model.SetStabilizationEnabled(true);
                }
                model.Init(ctx);
                ASSERT_NE(nullptr, std::dynamic_pointer_cast<SingleFisheyeStitchObject>(model.GetObject()));
                EXPECT_FLOAT_EQ(half ? 1.0f : 2.0f, model.GetAspectRatio());
                model.UpdateFrame(Frames({(stabilised ? turnedFiles : f.files)[size_t(lens)]}), 0.0);
                const Image view = Draw(model, width, height);

                // The camera's turn (0.15 radians) moves the lens's rim within the view.
                const vel_testing::DewarpTruth truth = vel_testing::DewarpedLensTruth(
                    f, lens, half ? M_PI : 2.0 * M_PI, width, height, stabilised ? 9.0 : 0.0);
                int litBeyond = 0;
                for (int y = 0; y < height; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const uint8_t* p = view.Pixel(x, y);
                        if (!stabilised && truth.beyond[size_t(y) * size_t(width) + size_t(x)] &&
                            p[0] + p[1] + p[2] != 0) {
                            ++litBeyond;
                        }
                    }
                }
                const double psnr = vel_testing::Psnr(view, truth.picture, truth.inside);
                std::cout << "[ dewarp   ] lens " << lens << (half ? " 180" : " 360")
                          << (stabilised ? " stabilised" : "") << ": " << psnr << " dB\n";
                EXPECT_GE(psnr, 35.0);
                EXPECT_EQ(0, litBeyond);
            }
        }
}

// Pictures of a turned camera, stabilised by the inverse turn, stitch to the unturned scene in
// both forms.
TEST_F(PlaneStitching, StabilisedPanoramaUndoesTheCameraTurn) {
    const Footage f = MakeFootage("Velmora ARC", PictureLayout::kSideBySide);
    const Eigen::Matrix3d cameraTurn =
        Eigen::AngleAxisd(0.2, Eigen::Vector3d(0.5, 1.0, -0.3).normalized()).toRotationMatrix();
    std::vector<Image> turnedFiles;
    f.generator->Renderer().Render(f.generator->GetScene(), cameraTurn, 0.0, &turnedFiles);
    const Eigen::Quaterniond undo(cameraTurn.transpose());
    const auto stabilizer = std::make_shared<TurningStabilizer>(
        0.0f, 0.0, glm::quat(float(undo.w()), float(undo.x()), float(undo.y()), float(undo.z())));
    const Image truth = f.generator->GetScene().Render(1024, 512, 0.0);
    std::vector<uint8_t> mask;
    vel_testing::ReprojectToEquirect(f.generator->Rig(), PictureLayout::kSideBySide, turnedFiles, cameraTurn, 1024, 512,
                                     2.0, &mask);
    for (int dynamic = 0; dynamic < 2; ++dynamic) {
        SCOPED_TRACE(dynamic ? "dynamic vertices" : "static");
        PlaneStitchingRenderModel model(
            RenderModelType::PlaneStitching(f.model, dynamic == 1, ImageLayout::HORIZONTAL_MERGED, 0));
        model.SetStabilizer(stabilizer);
        model.SetStabilizationEnabled(true);
        model.Init(ctx);
        model.UpdateFrame(Frames(turnedFiles), 0.0);
        const double psnr = vel_testing::Psnr(Draw(model, 1024, 512), truth, mask);
        std::cout << "[ stable   ] " << (dynamic ? "dynamic vertices" : "static") << ": " << psnr << " dB\n";
        // The scene's fine texture along its z = 0 plane, aliased in the fisheye pictures, now lies
        // partly outside the turned seam band, which costs a few dB against the unturned stitch; a
        // wrong turn costs some 25 dB.
        EXPECT_GE(psnr, 36.0);
    }
}

// The cells wholly on one side of the seam band, drawn with the one-lens programs, paint exactly what
// the stitch program paints there: both forms, either layout, the mirrored lens, and turns that carry
// the band across the grid. A second turn in one frame, whose cell order cannot be uploaded, draws
// every cell with the stitch program.
TEST_F(PlaneStitching, OneLensCellsPaintExactlyWhatTheStitchProgramPaints) {
    const struct {
        const char* camera;
        PictureLayout layout;
        bool mirror;
        bool dynamic;
    } cases[] = {{"Velmora 4K", PictureLayout::kSideBySide, false, false},
                 {"Velmora 4K", PictureLayout::kPerLens, false, false},
                 {"Velmora ARC", PictureLayout::kSideBySide, true, false},
                 {"Velmora 4K", PictureLayout::kSideBySide, false, true},
                 {"Velmora ARC", PictureLayout::kPerLens, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.camera) + (c.layout == PictureLayout::kPerLens ? " per lens" : " merged") +
                     (c.mirror ? " mirrored" : "") + (c.dynamic ? " dynamic vertices" : " static"));
        Footage f = MakeFootage(c.camera, c.layout);
        ASSERT_TRUE(f.model);
        f.model->mirror = c.mirror;
        // Lens 1's picture inverted: any blend weight short of 1 or 0 shows.
        Image& lens1 = f.files.back();
        const int from = c.layout == PictureLayout::kPerLens ? 0 : lens1.width / 2;
        for (int y = 0; y < lens1.height; ++y) {
            for (int x = from; x < lens1.width; ++x) {
                for (int k = 0; k < 3; ++k) lens1.Pixel(x, y)[k] = uint8_t(255 - lens1.Pixel(x, y)[k]);
            }
        }
        const auto stabilizer = std::make_shared<TurningStabilizer>(
            0.0f, 0.004, glm::angleAxis(0.4f, glm::normalize(glm::vec3(0.3f, 1.0f, -0.6f))));
        PlaneStitchingRenderModel model(RenderModelType::PlaneStitching(f.model, c.dynamic, TypeLayout(c.layout), 0));
        model.SetStabilizer(stabilizer);
        model.SetStabilizationEnabled(true);
        model.Init(ctx);
        const auto stat = std::dynamic_pointer_cast<DoubleFishEyeStitchObject>(model.GetObject());
        const auto dyn = std::dynamic_pointer_cast<DynamicVertexDoubleFisheyeStitchObject>(model.GetObject());
        ASSERT_TRUE(c.dynamic ? dyn != nullptr : stat != nullptr);
        const auto oneLensCells = [&](bool enabled) {
            if (stat) stat->SetOneLensCells(enabled);
            if (dyn) dyn->SetOneLensCells(enabled);
        };
        const auto cells = [&] { return stat ? stat->GetCellCounts() : dyn->GetCellCounts(); };
        const auto frames = Frames(f.files);
        const auto draw = [&](bool enabled, double time) {
            oneLensCells(enabled);
            model.UpdateFrame(frames, time);
            return Draw(model, 384, 192);
        };
        for (const double time : {0.0, 150.0, 400.0}) {
            SCOPED_TRACE("time " + std::to_string(time));
            const Image reference = draw(false, time);
            const Image split = draw(true, time);
            EXPECT_GT(cells()[0], 0);
            EXPECT_GT(cells()[1], 0);
            EXPECT_GT(cells()[2], 0);
            EXPECT_EQ(5000, cells()[0] + cells()[1] + cells()[2]);
            EXPECT_TRUE(reference.rgb == split.rgb);
        }
        // The CPU vertices take one upload a frame: only the grid's own form draws twice in one.
        if (c.dynamic) continue;
        const Image reference = draw(false, 250.0);
        oneLensCells(true);
        const Image twice = DrawPass(384, 192, [&] {
            for (const double time : {100.0, 250.0}) {
                model.UpdateFrame(frames, time);
                model.Draw(glm::vec4(0, 0, 384, 192));
            }
        });
        EXPECT_EQ(5000, cells()[2]);
        EXPECT_TRUE(reference.rgb == twice.rgb);
    }
}

// With no sweep the dynamic-vertex form turns its vertices by the stabiliser of the frame's time
// and shows the static form's picture away from the seam band, where only the blend taper differs.
TEST_F(PlaneStitching, DynamicVertexFormWithoutSweepShowsTheStaticPicture) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    const auto stabilizer = std::make_shared<TurningStabilizer>(
        0.0f, 0.002, glm::angleAxis(0.3f, glm::normalize(glm::vec3(1.0f, 0.5f, 0.2f))));
    const double time = 40.0;
    // The seam band of the turned view: the rotation of the moment moves the seam.
    const glm::mat4 turn = stabilizer->GetRotationMatrix(stabilizer->MapTime(time));
    Eigen::Matrix3d rotation;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) rotation(r, c) = turn[c][r];
    }
    std::vector<uint8_t> mask;
    vel_testing::ReprojectToEquirect(f.generator->Rig(), PictureLayout::kSideBySide, f.files, rotation.transpose(),
                                     1024, 512, 2.0, &mask);
    Image pictures[2];
    for (int dynamic = 0; dynamic < 2; ++dynamic) {
        PlaneStitchingRenderModel model(
            RenderModelType::PlaneStitching(f.model, dynamic == 1, ImageLayout::HORIZONTAL_MERGED, 0));
        model.SetStabilizer(stabilizer);
        model.SetStabilizationEnabled(true);
        model.Init(ctx);
        if (dynamic == 1) {
            ASSERT_NE(nullptr, std::dynamic_pointer_cast<DynamicVertexDoubleFisheyeStitchObject>(model.GetObject()));
        } else {
            ASSERT_NE(nullptr, std::dynamic_pointer_cast<DoubleFishEyeStitchObject>(model.GetObject()));
        }
        model.UpdateFrame(Frames(f.files), time);
        pictures[dynamic] = Draw(model, 1024, 512);
    }
    const double psnr = vel_testing::Psnr(pictures[0], pictures[1], mask);
    std::cout << "[ dynamic  ] static against dynamic-vertex: " << psnr << " dB outside the seam band\n";
    EXPECT_GE(psnr, 40.0);
}

// With a sweep, each lens is sampled at the rotation of the time its sensor read that picture row,
// while the seam follows the rotation of the frame's middle.
TEST_F(PlaneStitching, DynamicVerticesFollowTheRowReadOutTime) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    const float sweep = 30.0f;
    auto stabilizer = std::make_shared<TurningStabilizer>(sweep, 0.004, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    auto model = std::make_shared<PlaneStitchingRenderModel>(
        RenderModelType::PlaneStitching(f.model, true, ImageLayout::HORIZONTAL_MERGED, 0));
    model->Init(ctx);
    auto built = std::make_shared<DynamicVertexDoubleFisheyeStitchObject>(100, 50, f.model, "dynamic");
    model->GetScene().AddChild(built);
    const auto before = built->GetVertices();
    ASSERT_EQ(size_t(101 * 51), before.size());
    built->SetStabilizer(stabilizer);
    built->SetStabilizationEnabled(1);
    built->UpdateFrame(Frames(f.files), 100.0);
    Draw(*model, 64, 32);

    glm::mat4 lens0, lens1;
    DoubleLensMatrices(*f.model, lens0, lens1);
    const double c = 105.0;
    const glm::mat4 middle = glm::inverse(stabilizer->GetRotationMatrix(c));
    for (size_t n : {size_t(0), size_t(777), size_t(2550), size_t(4000), size_t(5150)}) {
        SCOPED_TRACE(n);
        const glm::vec4 b = before[n].direction;
        const auto& v = built->GetVertices()[n];
        const glm::vec4 p = middle * b;
        EXPECT_NEAR(0.0f, glm::length(v.direction - p), 1e-5f);
        EXPECT_FLOAT_EQ(SeamAlpha(glm::vec3(p), float(f.model->seamBlendAngle)), v.alpha);
        float u = 0, y = 0, eu = 0, ev = 0;
        f.model->ProjectLens0(glm::vec3(lens0 * p), u, y);
        const glm::mat4 r0 = glm::inverse(stabilizer->GetRotationMatrix(c - sweep * 0.5 + y * sweep));
        f.model->ProjectLens0(glm::vec3(lens0 * r0 * b), eu, ev);
        EXPECT_NEAR(eu, v.texcoord0.x, 1e-5f);
        EXPECT_NEAR(ev, v.texcoord0.y, 1e-5f);
        f.model->ProjectLens1(glm::vec3(lens1 * p), u, y);
        const glm::mat4 r1 = glm::inverse(stabilizer->GetRotationMatrix(c - sweep * 0.5 + y * sweep));
        f.model->ProjectLens1(glm::vec3(lens1 * r1 * b), eu, ev);
        EXPECT_NEAR(eu, v.texcoord1.x, 1e-5f);
        EXPECT_NEAR(ev, v.texcoord1.y, 1e-5f);
        // The row time really moves the lookup: the middle rotation alone gives another place.
        float mu = 0, mv = 0;
        f.model->ProjectLens0(glm::vec3(lens0 * p), mu, mv);
        if (std::abs(ev - 0.5f) > 0.1f && std::abs(eu - mu) + std::abs(ev - mv) < 1e-4f) {
            ADD_FAILURE() << "row time made no difference";
        }
    }
    // No new frame since the last draw: the vertices stay as they are.
    stabilizer = std::make_shared<TurningStabilizer>(sweep, 0.1, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    built->SetStabilizer(stabilizer);
    const auto kept = built->GetVertices();
    Draw(*model, 64, 32);
    EXPECT_EQ(0, std::memcmp(kept.data(), built->GetVertices().data(), kept.size() * sizeof(kept[0])));
    model->GetScene().RemoveChild(built);
}

// A solid picture file for the logo and the stickers.
std::shared_ptr<ImageAsset> SolidImage(const vel_testing::TempDir& dir, const std::string& name, uint8_t r, uint8_t g,
                                       uint8_t b) {
    std::string bytes = "P6 16 16 255\n";
    for (int i = 0; i < 16 * 16; ++i) bytes += {char(r), char(g), char(b)};
    vel_testing::WriteFileBytes(dir.File(name), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return std::make_shared<ImageAsset>(dir.File(name));
}

std::shared_ptr<StickerRenderObject> Child(PlaneStitchingRenderModel& model, const std::string& name) {
    return std::dynamic_pointer_cast<StickerRenderObject>(model.GetObject()->FindChild(name));
}

// The logo sits at the nadir, turned by a half-turn for orientation kind 1, follows the
// stabiliser, and without a picture draws nothing.
TEST_F(PlaneStitching, LogoCoversTheNadirAndFollowsTheStabiliser) {
    const vel_testing::TempDir dir;
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    PlaneStitchingRenderModel model(RenderModelType::PlaneStitching(f.model, false, ImageLayout::HORIZONTAL_MERGED, 0));
    model.Init(ctx);
    model.UpdateFrame(Frames(f.files), 0.0);
    const Image plain = Draw(model, 512, 256);

    // Enabled without a picture: an object, but nothing changes.
    model.SetLogoSize(0.5f);
    model.SetLogoEnabled(true);
    std::shared_ptr<StickerRenderObject> logo = Child(model, "LogoObject");
    ASSERT_NE(nullptr, logo);
    EXPECT_FALSE(logo->GetDrawState().FSTexture[0].IsValid());
    EXPECT_EQ(vel_testing::Psnr(plain, Draw(model, 512, 256), {}), std::numeric_limits<double>::infinity());

    // The camera's orientation kind 1 turns the patch by pi.
    EXPECT_FLOAT_EQ(3.14159274f, logo->GetSticker().angle);
    EXPECT_EQ(1, logo->GetSticker().mode);
    model.SetLogoImage(SolidImage(dir, "logo.ppm", 250, 10, 200));
    const Image withLogo = Draw(model, 512, 256);
    const auto isLogo = [](const Image& im, int x, int y) {
        const uint8_t* p = im.Pixel(x, y);
        return p[0] > 240 && p[1] < 20 && p[2] > 190 && p[2] < 210;
    };
    // Half a radian wide in both tilt angles around the nadir: the bottom rows are the logo; its
    // corners reach 0.35 radians from the nadir, and every row above is the plain picture.
    EXPECT_TRUE(isLogo(withLogo, 256, 255));
    EXPECT_TRUE(isLogo(withLogo, 10, 254));
    const int clearRow = 255 - int(0.36 / M_PI * 256) - 2;
    for (int y = 0; y < clearRow; ++y) {
        for (int x = 0; x < 512; x += 7) {
            ASSERT_EQ(0, std::memcmp(plain.Pixel(x, y), withLogo.Pixel(x, y), 3)) << x << "," << y;
        }
    }

    // Stabilised: the logo's matrix is the half-turn times the stabiliser's rotation of the frame.
    const auto stabilizer = std::make_shared<TurningStabilizer>(0.0f, 0.01, glm::angleAxis(0.2f, glm::vec3(1, 0, 0)));
    model.SetStabilizer(stabilizer);
    model.SetStabilizationEnabled(true);
    model.UpdateFrame(Frames(f.files), 20.0);
    const glm::mat4 want = glm::rotate(glm::mat4(1.0f), 3.14159274f, glm::vec3(0, 1, 0)) *
                           stabilizer->GetRotationMatrix(stabilizer->MapTime(20.0));
    const auto& mesh = static_cast<PlaneStickerMesh&>(Child(model, "LogoObject")->GetMesh());
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(want[c][r], mesh.GetMatrix()[c][r], 1e-6f);
    }

    // Replacing the picture twice keeps one texture: the first one is gone.
    logo = Child(model, "LogoObject");
    const Oryol::Id first = logo->GetDrawState().FSTexture[0];
    model.SetLogoImage(SolidImage(dir, "logo2.ppm", 10, 250, 10));
    model.SetLogoImage(SolidImage(dir, "logo3.ppm", 10, 10, 250));
    gfx->CommitFrameWithoutPresent();
    EXPECT_NE(Oryol::ResourceState::Valid, gfx->QueryResourceInfo(first).State);
    EXPECT_EQ(Oryol::ResourceState::Valid, gfx->QueryResourceInfo(logo->GetDrawState().FSTexture[0]).State);

    model.SetLogoEnabled(false);
    EXPECT_EQ(nullptr, model.GetObject()->FindChild("LogoObject"));
}

// Stickers: ids count on, an update replaces the object only for a new size, a plane sticker
// changes only its window, removal and unknown ids; stickers listed before initialisation and
// across a rebuild get their objects.
TEST_F(PlaneStitching, StickersKeepTheirIdsObjectsAndWindows) {
    const vel_testing::TempDir dir;
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    PlaneStitchingRenderModel model(RenderModelType::PlaneStitching(f.model, false, ImageLayout::HORIZONTAL_MERGED, 0));
    Sticker early;
    early.size = 0.4f;
    early.position = glm::vec3(0.0f, 0.0f, -1.0f);
    early.image = SolidImage(dir, "early.ppm", 0, 255, 0);
    early.mode = 1;
    EXPECT_EQ(1, model.AddSticker(early));
    model.Init(ctx);
    ASSERT_NE(nullptr, Child(model, "sticker1"));
    model.UpdateFrame(Frames(f.files), 0.0);
    model.RemoveSticker(1);
    EXPECT_EQ(nullptr, model.GetObject()->FindChild("sticker1"));
    const Image plain = Draw(model, 512, 256);

    Sticker s = early;
    s.position = glm::vec3(1.0f, 0.0f, 0.0f);  // on the horizon, to the right
    const int id = model.AddSticker(s);
    EXPECT_EQ(2, id);
    ASSERT_EQ(1u, model.GetStickerList().stickers.size());
    const Image withSticker = Draw(model, 512, 256);
    // +X is three quarters across the picture, on the middle row.
    const uint8_t* centre = withSticker.Pixel(384, 128);
    EXPECT_TRUE(centre[0] < 10 && centre[1] > 245 && centre[2] < 10);
    const int half = int(0.2 / (2 * M_PI) * 512) + 2;
    int changedOutside = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const bool window = std::abs(x - 384) <= half && std::abs(y - 128) <= half;
            if (!window && std::memcmp(plain.Pixel(x, y), withSticker.Pixel(x, y), 3) != 0) ++changedOutside;
        }
    }
    EXPECT_EQ(0, changedOutside);

    const std::shared_ptr<StickerRenderObject> object = Child(model, "sticker2");
    s.id = id;
    s.angle = 0.5f;
    model.UpdateSticker(s);
    EXPECT_EQ(object, Child(model, "sticker2"));
    EXPECT_FLOAT_EQ(0.5f, object->GetSticker().angle);
    s.size = 0.3f;
    model.UpdateSticker(s);
    ASSERT_NE(nullptr, Child(model, "sticker2"));
    EXPECT_NE(object, Child(model, "sticker2"));
    EXPECT_FLOAT_EQ(0.3f, Child(model, "sticker2")->GetSticker().size);

    Sticker unknown = s;
    unknown.id = 9;
    unknown.size = 1.0f;
    model.UpdateSticker(unknown);
    model.RemoveSticker(9);
    EXPECT_EQ(1u, model.GetStickerList().stickers.size());
    EXPECT_FLOAT_EQ(0.3f, model.GetStickerList().stickers[0].size);

    // A new object for the type takes the listed stickers along.
    model.UpdateModel(RenderModelType::PlaneStitching(f.model, false, ImageLayout::RESPECTIVE_2_IMAGES, 0));
    EXPECT_NE(nullptr, Child(model, "sticker2"));
    EXPECT_EQ(3, model.AddSticker(s));
    Sticker out;
    EXPECT_FALSE(model.PickSticker(glm::vec2(10, 10), out));
}

// Placement of a patch: mode 1 turns (0, -1, 0) onto the position by the shortest arc.
TEST(StickerPlacement, ShortestTurnOntoThePosition) {
    Sticker s;
    s.mode = 1;
    s.position = glm::vec3(0.0f, -1.0f, 0.0f);
    const glm::mat4 straight = StickerRenderObject::ModelMatrix(s);
    EXPECT_NEAR(0.0f, glm::length(glm::vec3(straight * glm::vec4(0, -1, 0, 0)) - glm::vec3(0, -1, 0)), 1e-6f);
    EXPECT_NEAR(0.0f, glm::length(glm::vec3(straight * glm::vec4(1, 0, 0, 0)) - glm::vec3(1, 0, 0)), 1e-6f);
    s.position = glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::mat4 up = StickerRenderObject::ModelMatrix(s);
    EXPECT_NEAR(0.0f, glm::length(glm::vec3(up * glm::vec4(0, -1, 0, 0)) - glm::vec3(0, 1, 0)), 1e-5f);
    s.mode = 0;
    s.position = glm::vec3(0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(
        0.0f,
        glm::length(glm::vec3(StickerRenderObject::ModelMatrix(s) * glm::vec4(0, -1, 0, 0)) - glm::vec3(0, 0, -1)),
        1e-5f);
}

// Models built directly with a lens the lens model lacks, or a two-lens type over one lens, show
// the picture unstitched instead of ending the render thread.
TEST_F(PlaneStitching, MissingLensesFallBackToThePlainPicture) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    auto oneLens = std::make_shared<FisheyeModel>(*f.model);
    oneLens->lenses.pop_back();
    const RenderModelType types[] = {
        RenderModelType::PlaneFisheyeDewarp(f.model, 2, false, 0, ImageLayout::HORIZONTAL_MERGED, 0),
        RenderModelType::PlaneStitching(oneLens, false, ImageLayout::HORIZONTAL_MERGED, 0),
        RenderModelType::PlaneStitching(nullptr, true, ImageLayout::HORIZONTAL_MERGED, 0),
    };
    for (const RenderModelType& type : types) {
        PlaneStitchingRenderModel model(type);
        model.Init(ctx);
        EXPECT_NE(nullptr, std::dynamic_pointer_cast<PlaneRenderObject>(model.GetObject())) << type.ToString();
    }
    DoubleFishEyeStitchObject direct(100, 50, oneLens, "direct");
    EXPECT_EQ(-1, direct.Init(ctx));
    DynamicVertexDoubleFisheyeStitchObject dynamic(100, 50, oneLens, "dynamic");
    EXPECT_EQ(-1, dynamic.Init(ctx));
}

// The model's aspect ratio and the stitch parameters handed to the programs.
TEST_F(PlaneStitching, AspectRatioAndStitchParameters) {
    const Footage f = MakeFootage("Velmora ARC", PictureLayout::kSideBySide);
    EXPECT_EQ(2.0f, PlaneStitchingRenderModel(
                        RenderModelType::PlaneStitching(f.model, false, ImageLayout::HORIZONTAL_MERGED, 0))
                        .GetAspectRatio());
    EXPECT_EQ(1.0f,
              PlaneStitchingRenderModel(RenderModelType::PlaneEquirectangular(1, ImageLayout::HORIZONTAL_MERGED, 0))
                  .GetAspectRatio());
    auto model = std::make_shared<FisheyeModel>(*f.model);
    model->mirror = true;
    model->blendTaper = false;
    model->seamBlendAngle = 30;
    DoubleFishEyeStitchObject fixed(100, 50, model, "fixed");
    ASSERT_EQ(0, fixed.Init(ctx));
    EXPECT_EQ(glm::vec4(1.0f, 0.0f, 30.0f, 0.0f), fixed.GetFSParams());
    // The ARC's record says orientation kind 1: a half-turn about Y.
    EXPECT_NEAR(-1.0f, fixed.GetVSParams().orientation[0][0], 1e-6f);
    EXPECT_NEAR(-1.0f, fixed.GetVSParams().orientation[2][2], 1e-6f);
    DynamicVertexDoubleFisheyeStitchObject dynamic(100, 50, model, "dynamic");
    ASSERT_EQ(0, dynamic.Init(ctx));
    EXPECT_EQ(glm::vec4(1.0f, 1.0f, 30.0f, 0.0f), dynamic.GetFSParams());
    // On the seam plane the weight is one half; 15 degrees towards lens 0 it is 1.
    EXPECT_FLOAT_EQ(0.5f, SeamAlpha(glm::vec3(1, 0, 0), 30.0f));
    EXPECT_FLOAT_EQ(1.0f, SeamAlpha(glm::vec3(std::cos(0.2618f), 0, -std::sin(0.2618f)), 30.0f));

    SingleFisheyeStitchObject half(3.14159265f, 50, 50, f.model->lenses[0], glm::mat4(1.0f), "half");
    ASSERT_EQ(0, half.Init(ctx));
    EXPECT_NEAR(-3.14159265f, half.GetVSParams().lensParams[3].x, 1e-6f);
    EXPECT_NEAR(3.14159265f, half.GetVSParams().lensParams[3].y, 1e-6f);
    SingleFisheyeStitchObject full(6.28318531f, 100, 50, f.model->lenses[0], glm::mat4(1.0f), "full");
    ASSERT_EQ(0, full.Init(ctx));
    EXPECT_NEAR(4.71238898f, full.GetVSParams().lensParams[3].y, 1e-6f);
}

}  // namespace
}  // namespace kelrender
