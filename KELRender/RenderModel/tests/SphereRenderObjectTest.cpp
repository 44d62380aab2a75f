// The sphere objects drawn through a perspective camera inside them, against a ray-cast of the
// footage generator's scene through the same camera.
#include <cmath>
#include <iostream>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "CameraModel/FisheyeModel.h"
#include "Engine/Base/PerspectiveCamera.h"
#include "RenderObject/DoubleFisheyeRenderObject.h"
#include "RenderObject/PanoramaRenderObject.h"
#include "RenderObject/SingleFisheyeRenderObject.h"
#include "StitchTestSupport.h"
#include "footage/FootageGenerator.h"

namespace kelrender {
namespace {

using vel::testing::FootageConfig;
using vel::testing::FootageGenerator;
using vel::testing::Image;
using vel::testing::PictureLayout;

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr float kFovY = 1.0f;  // radians

struct Pose {
    float yaw;    // degrees
    float pitch;  // degrees
};

glm::mat4 PoseMatrix(const Pose& p) {
    const glm::mat4 yaw = glm::rotate(glm::mat4(1.0f), glm::radians(p.yaw), glm::vec3(0, 1, 0));
    return glm::rotate(yaw, glm::radians(p.pitch), glm::vec3(1, 0, 0));
}

// The world direction through the centre of a view pixel, row 0 at the top.
Eigen::Vector3d ViewRay(const glm::mat4& pose, int x, int y) {
    const float t = std::tan(kFovY * 0.5f);
    const float nx = (2.0f * (float(x) + 0.5f) / kWidth - 1.0f) * t * float(kWidth) / kHeight;
    const float ny = (1.0f - 2.0f * (float(y) + 0.5f) / kHeight) * t;
    const glm::vec3 d = glm::normalize(glm::vec3(pose * glm::vec4(nx, ny, -1.0f, 0.0f)));
    return Eigen::Vector3d(d.x, d.y, d.z);
}

class SphereObjects : public kelrender_test::StitchTest {
protected:
    // Draws the object through a camera at the pose; truth(direction, colour) gives the expected
    // colour and whether the pixel counts.
    template <class Truth>
    double ViewPsnr(TextureRenderObject& object, const Pose& pose, Truth&& truth) {
        Oryol::PerspectiveCamera camera(kFovY, float(kWidth) / kHeight, "view", glm::vec3(0, 1, 0));
        const glm::mat4 m = PoseMatrix(pose);
        camera.SetMatrix(m);
        const Image drawn = Draw(object, camera, kWidth, kHeight);
        Image expected(kWidth, kHeight);
        std::vector<uint8_t> mask(size_t(kWidth) * kHeight, 0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                float c[3] = {0, 0, 0};
                mask[size_t(y) * kWidth + size_t(x)] = truth(ViewRay(m, x, y), c) ? 1 : 0;
                uint8_t* p = expected.Pixel(x, y);
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::lround(std::clamp(c[k], 0.0f, 255.0f)));
            }
        }
        return vel::testing::Psnr(drawn, expected, mask);
    }
};

const Pose kPoses[] = {{0, 0}, {70, 20}, {180, -35}, {-120, 60}};

std::string Name(const Pose& p) { return "yaw " + std::to_string(p.yaw) + " pitch " + std::to_string(p.pitch); }

// Both lenses, merged and one picture per lens: away from the seam band the view is the scene.
TEST_F(SphereObjects, TwoLensSphereShowsTheSceneOutsideTheSeamBand) {
    for (const PictureLayout layout : {PictureLayout::kSideBySide, PictureLayout::kPerLens}) {
        FootageConfig config;
        config.camera = "Velmora 4K";
        config.layout = layout;
        FootageGenerator generator(config);
        std::vector<Image> files;
        generator.Renderer().Render(generator.GetScene(), Eigen::Matrix3d::Identity(), 0.0, &files);
        const auto model = FisheyeModel::CreateFromOffset(generator.Rig().Offset().ToText());
        ASSERT_TRUE(model);
        const bool perLens = layout == PictureLayout::kPerLens;
        DoubleFisheyeRenderObject object(1.0f, 100, 50, model, "sphere");
        object.SetImageLayout(uint8_t(perLens ? ImageLayout::RESPECTIVE_2_IMAGES : ImageLayout::HORIZONTAL_MERGED));
        ASSERT_EQ(0, object.Init(ctx));
        EXPECT_EQ(perLens ? 2 : 1, object.GetTextureCount());
        EXPECT_FLOAT_EQ(float(model->seamBlendAngle), object.GetFSParams()[perLens ? 1 : 2]);
        ASSERT_TRUE(object.UpdateFrame(Frames(files), 0.0));
        const Eigen::Matrix3d toCamera = generator.Rig().Orientation();
        const double seamMargin = model->seamBlendAngle * 0.5 + 2.0;
        for (const Pose& pose : kPoses) {
            SCOPED_TRACE(std::string(perLens ? "per lens " : "merged ") + Name(pose));
            const double psnr = ViewPsnr(object, pose, [&](const Eigen::Vector3d& d, float* c) {
                generator.GetScene().Sample(d, 0.0, c);
                return std::abs(vel::testing::LensRig::SeamAngle(toCamera * d)) > seamMargin;
            });
            std::cout << "[ sphere   ] two lenses " << Name(pose) << ": " << psnr << " dB\n";
            EXPECT_GE(psnr, 35.0);
        }
    }
}

// One lens: its view of the scene inside half the field of view, black beyond.
TEST_F(SphereObjects, OneLensSphereShowsItsLensAndBlackBeyondHalfTheFieldOfView) {
    FootageConfig config;
    config.camera = "Velmora 4K";
    config.layout = PictureLayout::kPerLens;
    FootageGenerator generator(config);
    std::vector<Image> files;
    generator.Renderer().Render(generator.GetScene(), Eigen::Matrix3d::Identity(), 0.0, &files);
    const auto model = FisheyeModel::CreateFromOffset(generator.Rig().Offset().ToText());
    ASSERT_TRUE(model);
    const double halfFov = model->lenses[0].fov * 0.5;
    const Eigen::Matrix3d toScene = generator.Rig().Orientation().transpose();
    const double seamMargin = model->seamBlendAngle * 0.5 + 2.0;
    for (int lens = 0; lens < 2; ++lens) {
        const glm::mat4 input = lens == 1 ? glm::rotate(glm::mat4(1.0f), float(M_PI), glm::vec3(0, 1, 0)) : glm::mat4(1.0f);
        const Eigen::Matrix3d halfTurn = vel::testing::RotY(lens == 1 ? 180.0 : 0.0);
        // The merged offset describes a picture twice as wide as each lens's own.
        FisheyeImageModel record = model->lenses[size_t(lens)];
        record.width /= 2;
        record.centerX -= float(lens * record.width);
        SingleFisheyeRenderObject object(1.0f, 100, 50, record, input, "lens");
        ASSERT_EQ(0, object.Init(ctx));
        ASSERT_TRUE(object.UpdateFrame(Frames({files[size_t(lens)]}), 0.0));
        for (const Pose& pose : kPoses) {
            SCOPED_TRACE("lens " + std::to_string(lens) + " " + Name(pose));
            const double psnr = ViewPsnr(
                object, pose,
                [&](const Eigen::Vector3d& d, float* c) {
                    const double angle = std::atan2(std::hypot(d.x(), d.y()), -d.z()) * 180.0 / M_PI;
                    const Eigen::Vector3d camera = halfTurn * d;
                    generator.GetScene().Sample(toScene * camera, 0.0, c);
                    if (angle > halfFov + 1.0) c[0] = c[1] = c[2] = 0.0f;
                    return (angle < halfFov - 5.0 || angle > halfFov + 1.0) &&
                           std::abs(vel::testing::LensRig::SeamAngle(camera)) > seamMargin;
                });
            std::cout << "[ sphere   ] lens " << lens << " " << Name(pose) << ": " << psnr << " dB\n";
            EXPECT_GE(psnr, 35.0);
        }
    }
}

// An equirectangular picture of the scene wrapped on the sphere is the scene.
TEST_F(SphereObjects, PanoramaSphereShowsTheEquirectangularPicture) {
    FootageConfig config;
    FootageGenerator generator(config);
    const Image panorama = generator.GetScene().Render(2048, 1024, 0.0);
    PanoramaRenderObject object(1.0f, 100, 50, 0, uint8_t(ImageLayout::HORIZONTAL_MERGED), "panorama");
    ASSERT_EQ(0, object.Init(ctx));
    ASSERT_TRUE(object.UpdateFrame(Frames({panorama}), 0.0));
    for (const Pose& pose : kPoses) {
        SCOPED_TRACE(Name(pose));
        const double psnr = ViewPsnr(object, pose, [&](const Eigen::Vector3d& d, float* c) {
            generator.GetScene().Sample(d, 0.0, c);
            // The fine texture near z = 0 is finer than the picture's pixels.
            return std::abs(std::asin(std::clamp(d.z(), -1.0, 1.0))) * 180.0 / M_PI > 12.0;
        });
        std::cout << "[ sphere   ] panorama " << Name(pose) << ": " << psnr << " dB\n";
        EXPECT_GE(psnr, 35.0);
    }
}

}  // namespace
}  // namespace kelrender
