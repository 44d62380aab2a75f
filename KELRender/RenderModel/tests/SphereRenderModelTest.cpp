// The sphere model: its object for each type, its features and picking, and its 1280x720 views in
// every built-in view mode against a ray-cast of the footage generator's scene through the same
// camera.
#include "RenderModel/SphereRenderModel.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <thread>

#include <QImage>
#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <Eigen/Geometry>

#include "CameraModel/SphereViewGeometry.h"
#include "Engine/Control/InteractionDispatcher.h"
#include "Engine/Render/RenderPassPool.h"
#include "RenderObject/DoubleFisheyeRenderObject.h"
#include "RenderObject/DynamicVertexDoubleFisheyeRenderObject.h"
#include "RenderObject/DynamicVertexSingleFisheyeRenderObject.h"
#include "RenderObject/PanoramaRenderObject.h"
#include "RenderObject/SingleFisheyeRenderObject.h"
#include "RenderObject/StickerRenderObject.h"
#include "Source/ImageAsset.h"
#include "StitchTestSupport.h"
#include "TempDir.h"
#include "footage/FootageGenerator.h"

namespace kelrender {
namespace {

using vel_testing::Footage;
using vel_testing::Image;
using vel_testing::LensRig;
using vel_testing::MakeFootage;
using vel_testing::PictureLayout;

constexpr double kPi = 3.14159265358979323846;
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 720;
// The sphere's facets differ from the true sphere by up to 1/2000 of its radius; seen nearly edge-on
// (the camera of mode 2 stands on the sphere) that moves the picture by pixels. Only rays within
// 66 degrees of the surface normal count.
constexpr float kMinIncidence = 0.4f;

// Counts what the model asks of its controller.
class RecordingController : public CameraController {
public:
    RecordingController() : CameraController(SphereViewMode::Inside(false)) {}
    void Lock() override {
        ++locks;
        CameraController::Lock();
    }
    void SetProjection(const CameraProjection& projection) override {
        ++projections;
        CameraController::SetProjection(projection);
    }
    int locks = 0;
    int projections = 0;
};

struct View {
    int mode;
    float yaw;         // degrees, on top of the mode's pose
    float pitchShift;  // degrees
};
const View kViews[] = {{0, 0, 0}, {0, 130, 25}, {1, 0, 0}, {1, -70, -30}, {1, 160, 60},
                       {2, 0, 0}, {2, 45, 30},  {3, 0, 0}, {3, -100, 20}};

std::string Name(const View& v) {
    return "mode " + std::to_string(v.mode) + " yaw " + std::to_string(int(v.yaw)) + " pitch shift " +
           std::to_string(int(v.pitchShift));
}

// Where each built-in view mode puts the camera: vertical field of view, pitch (degrees) and
// distance from the centre along the camera's backward axis, yaw 0. Written here, not read from
// the modes, so that a wrong mode or pose shows in the picture.
struct ModePose {
    double fov;
    double pitch;
    double distance;
};
const ModePose kModePoses[] = {{75.0, 0.0, 0.6}, {90.0, 0.0, 0.0}, {137.0, -90.0, 1.0}, {75.0, 0.0, 1.8}};

class SphereModel : public vel_testing::StitchTest {
protected:
    // Draws the model at 1280x720 through the view's pose and ray-casts the sphere from the pose
    // the view mode table gives. truth(direction, colour) gives the colour the sphere shows along
    // a direction from its centre and whether the pixel counts.
    template <class Truth>
    double ViewPsnr(SphereRenderModel& model, const View& view, Truth&& truth) {
        ICameraController& c = *model.GetCameraController();
        c.Lock();
        c.SetViewMode(SphereViewMode::OfType(view.mode, false));
        c.SetYaw(glm::radians(view.yaw));
        c.SetPitch(c.GetLimits().ClampPitch(c.GetOrientation().pitch + glm::radians(view.pitchShift)));
        c.Unlock();
        const Image drawn = Draw(model, kViewWidth, kViewHeight);
        // The camera stands `distance` back along its own +Z, turned by yaw about Y after pitch
        // about X, and looks along its −Z through the centre.
        const ModePose& mode = kModePoses[view.mode];
        const double pitch = std::clamp(mode.pitch + double(view.pitchShift), -90.0, 90.0);
        const Eigen::Matrix3d turn = (Eigen::AngleAxisd(view.yaw * kPi / 180.0, Eigen::Vector3d::UnitY()) *
                                      Eigen::AngleAxisd(pitch * kPi / 180.0, Eigen::Vector3d::UnitX()))
                                         .toRotationMatrix();
        const Eigen::Vector3d eye = turn * Eigen::Vector3d(0, 0, mode.distance);
        const double aspect = double(kViewWidth) / kViewHeight;
        const double t = std::tan(mode.fov * kPi / 360.0);
        Image expected(kViewWidth, kViewHeight);
        std::vector<uint8_t> mask(size_t(kViewWidth) * kViewHeight, 0);
        const auto rows = [&](int first, int step) {
            for (int y = first; y < kViewHeight; y += step) {
                for (int x = 0; x < kViewWidth; ++x) {
                    const double nx = (2.0 * (x + 0.5) / kViewWidth - 1.0) * t * aspect;
                    const double ny = (1.0 - 2.0 * (y + 0.5) / kViewHeight) * t;
                    const Eigen::Vector3d ray = (turn * Eigen::Vector3d(nx, ny, -1.0)).normalized();
                    // The far crossing of the unit sphere: the inside seen from within, the far
                    // inside from without. `root` is the cosine between the ray and the normal there.
                    const double b = eye.dot(ray);
                    const double disc = b * b - (eye.dot(eye) - 1.0);
                    uint8_t* p = expected.Pixel(x, y);
                    const size_t i = size_t(y) * kViewWidth + size_t(x);
                    if (disc < 0.0) {
                        // A miss shows the pass's clear colour.
                        p[0] = 51, p[1] = 102, p[2] = 153;
                        mask[i] = disc < -0.06 ? 1 : 0;
                        continue;
                    }
                    const double root = std::sqrt(disc);
                    const Eigen::Vector3d hit = eye + (-b + root) * ray;
                    float c3[3] = {0, 0, 0};
                    const bool counts = -b + root > 0.05 && root > kMinIncidence && truth(hit, c3);
                    for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::lround(std::clamp(c3[k], 0.0f, 255.0f)));
                    mask[i] = counts ? 1 : 0;
                }
            }
        };
        std::vector<std::thread> threads;
        for (int k = 0; k < 4; ++k) threads.emplace_back(rows, k, 4);
        for (std::thread& th : threads) th.join();
        return vel_testing::Psnr(drawn, expected, mask);
    }

    static double Needed(const View& v) { return v.mode == 1 ? 40.0 : 35.0; }
};

// Both lenses stitched on the sphere, in every mode: the scene outside the seam band.
TEST_F(SphereModel, TwoLensViewsMatchTheSceneInEveryMode) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    SphereRenderModel model(RenderModelType::SphereStitching(f.model, false, ImageLayout::HORIZONTAL_MERGED, 0),
                            CameraControllerFactory::GetDefault());
    model.Init(ctx);
    ASSERT_TRUE(std::dynamic_pointer_cast<DoubleFisheyeRenderObject>(model.GetObject()));
    ASSERT_TRUE(model.UpdateFrame(Frames(f.files), 0.0));
    const Eigen::Matrix3d toCamera = f.generator->Rig().Orientation();
    const double seamMargin = f.model->seamBlendAngle * 0.5 + 2.0;
    for (const View& view : kViews) {
        SCOPED_TRACE(Name(view));
        const double psnr = ViewPsnr(model, view, [&](const Eigen::Vector3d& d, float* c) {
            f.generator->GetScene().Sample(d, 0.0, c);
            return std::abs(LensRig::SeamAngle(toCamera * d)) > seamMargin;
        });
        std::cout << "[ sphere   ] two lenses " << Name(view) << ": " << psnr << " dB\n";
        EXPECT_GE(psnr, Needed(view));
    }
}

// Pictures of a turned camera with a stabiliser that undoes the turn, through the per-vertex form.
TEST_F(SphereModel, StabilisedDynamicVertexViewsShowTheUnturnedScene) {
    vel_testing::FootageConfig config;
    config.camera = "Velmora 4K";
    const vel_testing::FootageGenerator generator(config);
    const Eigen::Matrix3d cameraTurn =
        Eigen::AngleAxisd(0.2, Eigen::Vector3d(0.5, 1.0, -0.3).normalized()).toRotationMatrix();
    std::vector<Image> files;
    generator.Renderer().Render(generator.GetScene(), cameraTurn, 0.0, &files);
    const auto lensModel = FisheyeModel::CreateFromOffset(generator.Rig().Offset().ToText());
    ASSERT_TRUE(lensModel);
    const Eigen::Quaterniond undo(cameraTurn.transpose());
    const auto stabilizer = std::make_shared<vel_testing::TurningStabilizer>(
        0.0f, 0.0, glm::quat(float(undo.w()), float(undo.x()), float(undo.y()), float(undo.z())));
    SphereRenderModel model(RenderModelType::SphereStitching(lensModel, true, ImageLayout::HORIZONTAL_MERGED, 0),
                            CameraControllerFactory::GetDefault());
    model.SetStabilizer(stabilizer);
    model.SetStabilizationEnabled(true);
    model.Init(ctx);
    ASSERT_TRUE(std::dynamic_pointer_cast<DynamicVertexDoubleFisheyeRenderObject>(model.GetObject()));
    ASSERT_TRUE(model.UpdateFrame(Frames(files), 0.0));
    const Eigen::Matrix3d toCamera = generator.Rig().Orientation();
    const double seamMargin = lensModel->seamBlendAngle * 0.5 + 2.0 + 12.0;  // the turn moves the seam
    for (const View& view : kViews) {
        SCOPED_TRACE(Name(view));
        const double psnr = ViewPsnr(model, view, [&](const Eigen::Vector3d& d, float* c) {
            generator.GetScene().Sample(d, 0.0, c);
            return std::abs(LensRig::SeamAngle(toCamera * d)) > seamMargin;
        });
        std::cout << "[ sphere   ] stabilised dynamic " << Name(view) << ": " << psnr << " dB\n";
        EXPECT_GE(psnr, Needed(view));
    }
}

// Either lens of a merged picture alone: its view of the scene within half its field of view,
// black beyond.
TEST_F(SphereModel, OneLensViewsShowTheirLensAndBlackBeyondHalfTheFieldOfView) {
    // Each lens's own picture, with the lens model of the merged offset.
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kPerLens);
    const Eigen::Matrix3d toScene = f.generator->Rig().Orientation().transpose();
    const double halfFov = f.model->lenses[0].fov * 0.5;
    const double seamMargin = f.model->seamBlendAngle * 0.5 + 2.0;
    for (int lens = 0; lens < 2; ++lens) {
        SphereRenderModel model(
            RenderModelType::SphereFisheyeDewarp(f.model, lens, false, ImageLayout::HORIZONTAL_MERGED, 0),
            CameraControllerFactory::GetDefault());
        model.Init(ctx);
        ASSERT_TRUE(std::dynamic_pointer_cast<SingleFisheyeRenderObject>(model.GetObject()));
        ASSERT_TRUE(model.UpdateFrame(Frames({f.files[size_t(lens)]}), 0.0));
        const Eigen::Matrix3d halfTurn = vel_testing::RotY(lens == 1 ? 180.0 : 0.0);
        for (const View& view : kViews) {
            SCOPED_TRACE("lens " + std::to_string(lens) + " " + Name(view));
            const double psnr = ViewPsnr(model, view, [&](const Eigen::Vector3d& d, float* c) {
                const double angle = std::atan2(std::hypot(d.x(), d.y()), -d.z()) * 180.0 / M_PI;
                const Eigen::Vector3d camera = halfTurn * d;
                f.generator->GetScene().Sample(toScene * camera, 0.0, c);
                if (angle > halfFov + 1.0) c[0] = c[1] = c[2] = 0.0f;
                // The lens coordinates are interpolated between the mesh's vertices, and they bend
                // fastest in the last degrees before the rim.
                return (angle < halfFov - 10.0 || angle > halfFov + 1.0) &&
                       std::abs(LensRig::SeamAngle(camera)) > seamMargin;
            });
            std::cout << "[ sphere   ] lens " << lens << " " << Name(view) << ": " << psnr << " dB\n";
            EXPECT_GE(psnr, Needed(view));
        }
    }
}

// The scene's truth as an equirectangular photo wrapped on the sphere.
TEST_F(SphereModel, EquirectangularViewsMatchTheScene) {
    vel_testing::FootageConfig config;
    const vel_testing::FootageGenerator generator(config);
    const Image panorama = generator.GetScene().Render(4096, 2048, 0.0);
    SphereRenderModel model(RenderModelType::SphereEquirectangular(0, ImageLayout::HORIZONTAL_MERGED, 0),
                            CameraControllerFactory::GetDefault());
    model.Init(ctx);
    ASSERT_TRUE(std::dynamic_pointer_cast<PanoramaRenderObject>(model.GetObject()));
    ASSERT_TRUE(model.UpdateFrame(Frames({panorama}), 0.0));
    for (const View& view : kViews) {
        SCOPED_TRACE(Name(view));
        const double psnr = ViewPsnr(model, view, [&](const Eigen::Vector3d& d, float* c) {
            generator.GetScene().Sample(d, 0.0, c);
            // The fine texture near z = 0 is finer than the picture's pixels.
            return std::abs(std::asin(std::clamp(d.z(), -1.0, 1.0))) * 180.0 / M_PI > 12.0;
        });
        std::cout << "[ sphere   ] equirectangular " << Name(view) << ": " << psnr << " dB\n";
        EXPECT_GE(psnr, Needed(view));
    }
}

// Which object each type gets; a lens the model lacks and a two-lens type over one lens fall back
// to the panorama object; stabilisation rebuilds the per-vertex two-lens form keeping the matrix;
// types equal but for the lens index change nothing.
TEST_F(SphereModel, ObjectFollowsTheTypeAndRebuildsKeepTheMatrix) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    auto oneLens = std::make_shared<FisheyeModel>(*f.model);
    oneLens->lenses.erase(oneLens->lenses.begin() + 1, oneLens->lenses.end());
    const struct {
        RenderModelType type;
        const char* name;
    } cases[] = {
        {RenderModelType::SphereStitching(f.model, false, ImageLayout::HORIZONTAL_MERGED, 0),
         "DoubleFisheyeRenderObject"},
        {RenderModelType::SphereStitching(f.model, true, ImageLayout::RESPECTIVE_2_IMAGES, 0),
         "DoubleFisheyeRenderObject"},
        {RenderModelType::SphereEquirectangular(1, ImageLayout::HORIZONTAL_MERGED, 0), "PanoramaRenderObject"},
        {RenderModelType::SphereFisheyeDewarp(f.model, 1, false, ImageLayout::HORIZONTAL_MERGED, 0),
         "SingleFisheyeRenderObject"},
        {RenderModelType::SphereFisheyeDewarp(f.model, 2, false, ImageLayout::HORIZONTAL_MERGED, 0),
         "PanoramaRenderObject"},
        {RenderModelType::SphereStitching(oneLens, false, ImageLayout::HORIZONTAL_MERGED, 0), "PanoramaRenderObject"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type.ToString());
        SphereRenderModel model(c.type, CameraControllerFactory::GetDefault());
        EXPECT_EQ(model.GetKind(), RenderModel::kKindSphere);
        EXPECT_TRUE(model.OwnsInteraction());
        model.Init(ctx);
        ASSERT_TRUE(model.GetObject());
        EXPECT_EQ(model.GetObject()->Name(), c.name);
        EXPECT_EQ(model.GetScene().FindChild(c.name), model.GetObject());
    }
    EXPECT_FALSE(SphereRenderModel(RenderModelType::SphereEquirectangular(0, ImageLayout::HORIZONTAL_MERGED, 0),
                                   CameraControllerFactory::GetDefault())
                     .SupportModel(RenderModelType::PlaneEquirectangular(0, ImageLayout::HORIZONTAL_MERGED, 0)));

    // A stitching type with per-vertex rotations: enabling stabilisation swaps the object class and
    // keeps its matrix.
    SphereRenderModel model(RenderModelType::SphereStitching(f.model, true, ImageLayout::HORIZONTAL_MERGED, 0),
                            CameraControllerFactory::GetDefault());
    model.Init(ctx);
    const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), 0.4f, glm::vec3(0, 1, 0));
    model.GetObject()->SetMatrix(turned);
    model.SetStabilizer(std::make_shared<vel_testing::TurningStabilizer>(0.0f, 0.0, glm::quat(1, 0, 0, 0)));
    model.SetStabilizationEnabled(true);
    ASSERT_TRUE(std::dynamic_pointer_cast<DynamicVertexDoubleFisheyeRenderObject>(model.GetObject()));
    const glm::mat4 kept = model.GetObject()->GetLocalMatrix();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(kept[i][j], turned[i][j], 1e-5f);
    EXPECT_EQ(model.GetScene().FindChild("DoubleFisheyeRenderObject"), nullptr);

    // Lens 1 of a merged picture: the lens's own half, turned by a half-turn about Y.
    glm::mat4 input(0.0f);
    const auto lens1 = FeatureRenderModel::OneLensOf(
        RenderModelType::SphereFisheyeDewarp(f.model, 1, false, ImageLayout::HORIZONTAL_MERGED, 0), &input);
    ASSERT_TRUE(lens1);
    EXPECT_EQ(lens1->width, f.model->lenses[1].width / 2);
    EXPECT_FLOAT_EQ(lens1->centerX, f.model->lenses[1].centerX - float(lens1->width));
    EXPECT_EQ(lens1->centerY, f.model->lenses[1].centerY);
    const glm::mat4 halfTurn = glm::rotate(glm::mat4(1.0f), 3.14159274f, glm::vec3(0, 1, 0));
    EXPECT_EQ(input, halfTurn);
    EXPECT_FALSE(FeatureRenderModel::OneLensOf(
        RenderModelType::SphereFisheyeDewarp(f.model, 2, false, ImageLayout::HORIZONTAL_MERGED, 0), &input));

    // One-lens types that differ only in the lens index are equal: nothing is rebuilt.
    SphereRenderModel lens0(RenderModelType::SphereFisheyeDewarp(f.model, 0, true, ImageLayout::HORIZONTAL_MERGED, 0),
                            CameraControllerFactory::GetDefault());
    lens0.Init(ctx);
    const auto before = lens0.GetObject();
    lens0.UpdateModel(RenderModelType::SphereFisheyeDewarp(f.model, 1, true, ImageLayout::HORIZONTAL_MERGED, 0));
    EXPECT_EQ(lens0.GetObject(), before);
    EXPECT_EQ(lens0.GetRenderModelType().GetLensIndex(), 0);
    // The one-lens per-vertex form is chosen once, when its object is made.
    lens0.SetStabilizationEnabled(true);
    EXPECT_EQ(lens0.GetObject(), before);
    lens0.UpdateModel(RenderModelType::SphereStitching(f.model, false, ImageLayout::HORIZONTAL_MERGED, 0));
    EXPECT_TRUE(std::dynamic_pointer_cast<DoubleFisheyeRenderObject>(lens0.GetObject()));
}

// The projection takes the viewport's aspect once per change, under the controller's lock; the
// camera takes the controller's pose; mode 1 viewports keep the projection's aspect.
TEST_F(SphereModel, ViewportSetsTheAspectOnceAndTheCameraFollowsTheController) {
    const Image picture(64, 32);
    for (const int viewportMode : {0, 1}) {
        SCOPED_TRACE("viewport mode " + std::to_string(viewportMode));
        auto controller = std::make_shared<RecordingController>();
        SphereRenderModel model(RenderModelType::SphereEquirectangular(0, ImageLayout::HORIZONTAL_MERGED, viewportMode),
                                controller);
        model.Init(ctx);
        model.UpdateFrame(Frames({picture}), 0.0);
        controller->SetYaw(0.5f);
        Draw(model, 160, 90);
        Draw(model, 160, 90);
        model.Draw(glm::vec4(0, 0, 0, 0));
        EXPECT_EQ(controller->projections, viewportMode == 0 ? 1 : 0);
        EXPECT_FLOAT_EQ(model.GetAspectRatio(), viewportMode == 0 ? 16.0f / 9.0f : 1.0f);
        EXPECT_GE(controller->locks, 3);
        auto* camera = static_cast<Oryol::PerspectiveCamera*>(model.GetCamera());
        EXPECT_FLOAT_EQ(camera->GetFov(), controller->GetProjection().fov);
        EXPECT_FLOAT_EQ(camera->GetAspect(), model.GetAspectRatio());
        const glm::mat4 expected = PoseMatrix(controller->GetOrientation());
        const glm::mat4 world = camera->GetLocalMatrix();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_NEAR(world[i][j], expected[i][j], 1e-5f);
    }
}

// Only a model that made its own controller puts it into the dispatcher.
TEST_F(SphereModel, OnlyAnOwnedControllerJoinsTheDispatcher) {
    Oryol::InteractionDispatcher dispatcher(false, ctx);
    SphereRenderModel owning(RenderModelType::SphereEquirectangular(0, ImageLayout::HORIZONTAL_MERGED, 0),
                             CameraControllerFactory::GetDefault());
    auto* area = dynamic_cast<CameraController*>(owning.GetCameraController().get());
    ASSERT_NE(area, nullptr);
    owning.AttachInteraction(&dispatcher);
    EXPECT_TRUE(dispatcher.IsRepeatedArea(area));
    owning.AdjustInteraction(&dispatcher, glm::vec4(0, 0, 100, 100), 2);
    EXPECT_TRUE(dispatcher.IsRepeatedArea(area));
    owning.DetachInteraction(&dispatcher);
    EXPECT_FALSE(dispatcher.IsRepeatedArea(area));

    auto shared = std::make_shared<CameraController>(SphereViewMode::Center(false));
    SphereRenderModel handed(RenderModelType::SphereEquirectangular(0, ImageLayout::HORIZONTAL_MERGED, 0), shared);
    EXPECT_FALSE(handed.OwnsInteraction());
    EXPECT_EQ(handed.GetCameraController(), shared);
    handed.AttachInteraction(&dispatcher);
    handed.AdjustInteraction(&dispatcher, glm::vec4(0, 0, 100, 100), 2);
    EXPECT_FALSE(dispatcher.IsRepeatedArea(shared.get()));
}

// Picking: the centre of a centred camera hits its view direction; LookAt turns the view onto a
// direction keeping roll and distance; overlapping stickers pick the angularly nearest.
TEST_F(SphereModel, PickingLooksAtDirectionsAndFindsTheNearestSticker) {
    auto controller = std::make_shared<CameraController>(SphereViewMode::Center(false));
    controller->SetAspect(16.0f / 9.0f);
    SphereRenderModel model(RenderModelType::SphereEquirectangular(0, ImageLayout::HORIZONTAL_MERGED, 0), controller);
    controller->SetYaw(0.7f);
    controller->SetPitch(-0.3f);
    glm::vec3 hit;
    ASSERT_TRUE(model.ScreenToSphere(glm::vec2(0.5f, 0.5f), &hit));
    const glm::vec3 look = glm::vec3(PoseMatrix(controller->GetOrientation()) * glm::vec4(0, 0, -1, 0));
    EXPECT_NEAR(glm::distance(hit, look), 0.0f, 1e-5f);

    controller->SetRoll(0.2f);
    controller->SetDistance(0.3f);
    model.LookAt(glm::vec3(0, 0, -1));
    EXPECT_NEAR(controller->GetOrientation().yaw, 0.0f, 1e-6f);
    EXPECT_NEAR(controller->GetOrientation().pitch, 0.0f, 1e-6f);
    EXPECT_EQ(controller->GetOrientation().roll, 0.2f);
    EXPECT_EQ(controller->GetOrientation().distance, 0.3f);
    controller->SetRoll(0.0f);
    controller->SetDistance(0.0f);
    for (const glm::vec3& d : {glm::vec3(1, 0, 0), glm::vec3(0.3f, 0.5f, 0.8f), glm::vec3(-0.6f, -0.7f, -0.2f)}) {
        model.LookAt(d);
        ASSERT_TRUE(model.ScreenToSphere(glm::vec2(0.5f, 0.5f), &hit));
        EXPECT_NEAR(glm::distance(hit, glm::normalize(d)), 0.0f, 1e-4f) << d.x << " " << d.y << " " << d.z;
    }
    // A point right of and above the centre: the view turns right (negative yaw) and up.
    model.LookAt(glm::vec3(0, 0, -1));
    glm::vec3 target;
    ASSERT_TRUE(model.ScreenToSphere(glm::vec2(0.8f, 0.3f), &target));
    EXPECT_TRUE(model.LookAtScreenPoint(glm::vec2(0.8f, 0.3f)));
    EXPECT_LT(controller->GetOrientation().yaw, 0.0f);
    EXPECT_GT(controller->GetOrientation().pitch, 0.0f);
    ASSERT_TRUE(model.ScreenToSphere(glm::vec2(0.5f, 0.5f), &hit));
    EXPECT_NEAR(glm::distance(hit, target), 0.0f, 1e-4f);

    model.LookAt(glm::vec3(0, 0, -1));
    Sticker wide, narrow;
    wide.size = 0.8f;
    wide.position = glm::normalize(glm::vec3(0.1f, 0, -1));
    narrow.size = 0.5f;
    narrow.position = glm::normalize(glm::vec3(-0.05f, 0, -1));
    EXPECT_EQ(model.AddSticker(wide), 1);
    EXPECT_EQ(model.AddSticker(narrow), 2);
    Sticker picked;
    ASSERT_TRUE(model.PickSticker(glm::vec2(0.5f, 0.5f), picked));
    EXPECT_EQ(picked.id, 2);
    glm::vec2 right;
    ASSERT_TRUE(model.SphereToScreen(glm::normalize(glm::vec3(0.3f, 0, -1)), &right));
    ASSERT_TRUE(model.PickSticker(right, picked));
    EXPECT_EQ(picked.id, 1);
    Sticker untouched;
    untouched.id = 77;
    EXPECT_FALSE(model.PickSticker(glm::vec2(0.02f, 0.02f), untouched));
    EXPECT_EQ(untouched.id, 77);

    glm::vec4 rect;
    ASSERT_TRUE(model.GetStickerScreenRect(narrow, &rect));
    glm::vec2 centre;
    ASSERT_TRUE(model.SphereToScreen(narrow.position, &centre));
    EXPECT_NEAR(rect.x + rect.z * 0.5f, centre.x, 1e-4f);
    EXPECT_NEAR(rect.y + rect.w * 0.5f, centre.y, 1e-4f);
    // 0.5 rad across at fov pi/2 over a 16:9 screen: about a quarter of the height.
    EXPECT_NEAR(rect.w, std::tan(0.25f) / std::tan(float(M_PI) / 4.0f), 0.03f);
    EXPECT_NEAR(rect.z * 16.0f / 9.0f, rect.w, 0.03f);
}

// Stickers added before Init get their objects then, keep them across a rebuild, and go with
// RemoveSticker; the logo turns with the camera's orientation kind and the stabiliser.
TEST_F(SphereModel, StickersAndLogoLiveOnTheSphereObject) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    SphereRenderModel model(RenderModelType::SphereStitching(f.model, true, ImageLayout::HORIZONTAL_MERGED, 0),
                            CameraControllerFactory::GetDefault());
    Sticker s;
    s.size = 0.3f;
    EXPECT_EQ(model.AddSticker(s), 1);
    model.Init(ctx);
    EXPECT_EQ(model.AddSticker(s), 2);
    EXPECT_EQ(model.AddSticker(s), 3);
    model.RemoveSticker(2);
    const auto child = [&](const std::string& name) {
        return std::dynamic_pointer_cast<StickerRenderObject>(model.GetObject()->FindChild(name));
    };
    EXPECT_TRUE(child("sticker1"));
    EXPECT_FALSE(child("sticker2"));
    EXPECT_TRUE(child("sticker3"));
    model.SetLogoSize(0.5f);
    model.SetLogoEnabled(true);
    ASSERT_TRUE(child("LogoObject"));
    EXPECT_FLOAT_EQ(child("LogoObject")->GetSticker().angle, 3.14159274f);
    // Velmora 4K is of orientation kind 1: a half-turn about Y.
    const glm::mat4 half = glm::rotate(glm::mat4(1.0f), 3.14159274f, glm::vec3(0, 1, 0));
    EXPECT_EQ(model.GetLogoTransform(), half);
    const auto stabilizer = std::make_shared<vel_testing::TurningStabilizer>(0.0f, 0.01, glm::quat(1, 0, 0, 0));
    model.SetStabilizer(stabilizer);
    model.SetStabilizationEnabled(true);  // a rebuild into the per-vertex form
    ASSERT_TRUE(std::dynamic_pointer_cast<DynamicVertexDoubleFisheyeRenderObject>(model.GetObject()));
    EXPECT_TRUE(child("sticker1"));
    EXPECT_TRUE(child("sticker3"));
    ASSERT_TRUE(child("LogoObject"));
    model.UpdateFrame(Frames(f.files), 40.0);
    const glm::mat4 expected = half * stabilizer->GetRotationMatrix(stabilizer->MapTime(40.0));
    const glm::mat4 logo = model.GetLogoTransform();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(logo[i][j], expected[i][j], 1e-6f);

    SphereRenderModel plain(RenderModelType::SphereEquirectangular(0, ImageLayout::HORIZONTAL_MERGED, 0),
                            CameraControllerFactory::GetDefault());
    plain.Init(ctx);
    EXPECT_EQ(plain.GetLogoTransform(), glm::mat4(1.0f));
}

// Drawn twice in one engine frame (a snapshot beside the preview), a per-vertex sphere uploads its
// vertices once; a new frame or stabiliser brings the next upload.
TEST_F(SphereModel, PerVertexSphereUpdatesItsMeshOncePerFrame) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    for (const bool oneLens : {false, true}) {
        SCOPED_TRACE(oneLens ? "one lens" : "two lenses");
        SphereRenderModel model(
            oneLens ? RenderModelType::SphereFisheyeDewarp(f.model, 0, true, ImageLayout::HORIZONTAL_MERGED, 0)
                    : RenderModelType::SphereStitching(f.model, true, ImageLayout::HORIZONTAL_MERGED, 0),
            CameraControllerFactory::GetDefault());
        model.SetStabilizer(std::make_shared<vel_testing::TurningStabilizer>(10.0f, 0.01, glm::quat(1, 0, 0, 0)));
        model.SetStabilizationEnabled(true);
        model.Init(ctx);
        const auto frames = Frames(f.files);
        const auto drawTwice = [&] {
            Oryol::RenderPassPool pool(ctx, 1);
            const auto pass = pool.Acquire(64, 36, true, true);
            gfx->BeginPassById(pass.pass);
            model.Draw(glm::vec4(0, 0, 64, 36));
            model.Draw(glm::vec4(0, 0, 64, 36));
            gfx->EndPass();
            const int updates = gfx->FrameInfo().NumUpdateVertices;
            gfx->CommitFrameWithoutPresent();
            pool.Release(pass);
            return updates;
        };
        model.UpdateFrame(frames, 10.0);
        EXPECT_EQ(drawTwice(), 1);
        EXPECT_EQ(drawTwice(), 0);
        model.UpdateFrame(frames, 43.0);
        EXPECT_EQ(drawTwice(), 1);
        model.SetStabilizer(std::make_shared<vel_testing::TurningStabilizer>(10.0f, 0.02, glm::quat(1, 0, 0, 0)));
        EXPECT_EQ(drawTwice(), 1);
    }
}

// The logo lies on the sphere's own surface at the nadir: looking down from the centre and in the
// asteroid view (from without) it covers the middle of the view.
TEST_F(SphereModel, TheLogoShowsAtTheNadirFromWithinAndWithout) {
    const Footage f = MakeFootage("Velmora 4K", PictureLayout::kSideBySide);
    SphereRenderModel model(RenderModelType::SphereStitching(f.model, false, ImageLayout::HORIZONTAL_MERGED, 0),
                            CameraControllerFactory::GetDefault());
    model.Init(ctx);
    model.UpdateFrame(Frames(f.files), 40.0);
    const vel_testing::TempDir dir;
    const std::string logo = dir.File("magenta.png");
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 255));
    ASSERT_TRUE(picture.save(QString::fromStdString(logo)));
    model.SetLogoImage(std::make_shared<ImageAsset>(logo));
    model.SetLogoSize(0.5f);
    model.SetLogoPosition(glm::vec3(0, -1, 0));
    model.SetLogoEnabled(true);
    // From without the logo is twice as far and the view wider: a few pixels across.
    const struct {
        int mode;
        int half;  // of the square at the view's centre that the logo covers
    } views[] = {{1, 5}, {2, 1}};
    for (const auto& view : views) {
        SCOPED_TRACE("view mode " + std::to_string(view.mode));
        ICameraController& c = *model.GetCameraController();
        c.Lock();
        c.SetViewMode(SphereViewMode::OfType(view.mode, false));
        c.SetPitch(c.GetLimits().ClampPitch(glm::radians(-90.0f)));
        c.Unlock();
        const Image drawn = Draw(model, 160, 90);
        int magenta = 0;
        for (int y = 45 - view.half; y < 45 + view.half; ++y)
            for (int x = 80 - view.half; x < 80 + view.half; ++x) {
                const uint8_t* p = drawn.Pixel(x, y);
                magenta += p[0] > 200 && p[1] < 60 && p[2] > 200 ? 1 : 0;
            }
        EXPECT_EQ(magenta, 4 * view.half * view.half);
    }
}

}  // namespace
}  // namespace kelrender
