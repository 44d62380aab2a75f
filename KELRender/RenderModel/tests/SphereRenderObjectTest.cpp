// The sphere objects drawn through a perspective camera inside them, against a ray-cast of the
// footage generator's scene through the same camera.
#include <cmath>
#include <iostream>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "CameraModel/FisheyeModel.h"
#include "Engine/Base/PerspectiveCamera.h"
#include "RenderObject/DoubleFisheyeRenderObject.h"
#include "RenderObject/DynamicVertexDoubleFisheyeRenderObject.h"
#include "RenderObject/DynamicVertexSingleFisheyeRenderObject.h"
#include "RenderObject/PanoramaRenderObject.h"
#include "RenderObject/SingleFisheyeRenderObject.h"
#include "StitchTestSupport.h"
#include "footage/FootageGenerator.h"

namespace kelrender {
namespace {

using vel_testing::FootageConfig;
using vel_testing::FootageGenerator;
using vel_testing::Image;
using vel_testing::PictureLayout;

// The camera in ViewPsnr and the rays in ViewRay both take their size and angle from these three
// constants, so a change here keeps the drawn and the expected picture in step.
constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr float kFovY = 1.0f;  // radians

struct Pose {
    float yaw;    // degrees
    float pitch;  // degrees
};

// The product is yaw times pitch, so a direction is tilted about X first and then turned about the
// world's Y, which keeps the horizon level. For {70, 20} the forward axis -Z rises 20 degrees,
// then swings 70 degrees towards -X.
glm::mat4 PoseMatrix(const Pose& p) {
    const glm::mat4 yaw = glm::rotate(glm::mat4(1.0f), glm::radians(p.yaw), glm::vec3(0, 1, 0));
    return glm::rotate(yaw, glm::radians(p.pitch), glm::vec3(1, 0, 0));
}

// The world direction through the centre of a view pixel, row 0 at the top.
Eigen::Vector3d ViewRay(const glm::mat4& pose, int x, int y) {
    // Half the height of the image plane at distance 1: tan(0.5) is about 0.546.
    const float t = std::tan(kFovY * 0.5f);
    // The half pixel aims at the pixel's centre. The field of view is vertical, so the horizontal
    // part is widened by the aspect: column 0 gives -0.997 * 0.546 * 1.778, about -0.968.
    const float nx = (2.0f * (float(x) + 0.5f) / kWidth - 1.0f) * t * float(kWidth) / kHeight;
    // The sign is turned round because rows count downwards while Y points up: row 0 gives +0.994
    // * t.
    const float ny = (1.0f - 2.0f * (float(y) + 0.5f) / kHeight) * t;
    // With w = 0 the matrix only turns the vector; a translation in the pose would not leak into
    // the direction.
    const glm::vec3 d = glm::normalize(glm::vec3(pose * glm::vec4(nx, ny, -1.0f, 0.0f)));
    return Eigen::Vector3d(d.x, d.y, d.z);
}

// The tests here share one measure: draw an object, build the expected picture pixel by pixel from
// the same pose, and compare the two where the test's truth function lets a pixel count.
class SphereObjects : public vel_testing::StitchTest {
protected:
    // Draws the object through a camera at the pose; truth(direction, colour) gives the expected
    // colour and whether the pixel counts.
    template <class Truth>
    double ViewPsnr(TextureRenderObject& object, const Pose& pose, Truth&& truth) {
        Oryol::PerspectiveCamera camera(kFovY, float(kWidth) / kHeight, "view", glm::vec3(0, 1, 0));
        const glm::mat4 m = PoseMatrix(pose);
        // The same matrix goes to the camera and to ViewRay below. If the two differed, the
        // pictures would be shifted against each other and the PSNR would drop with the object
        // drawn correctly.
        camera.SetMatrix(m);
        const Image drawn = Draw(object, camera, kWidth, kHeight);
        Image expected(kWidth, kHeight);
        std::vector<uint8_t> mask(size_t(kWidth) * kHeight, 0);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                float c[3] = {0, 0, 0};
                // The call does two jobs: it writes the expected colour into c and its result
                // becomes the mask entry, stored row by row like the picture.
                mask[size_t(y) * kWidth + size_t(x)] = truth(ViewRay(m, x, y), c) ? 1 : 0;
                uint8_t* p = expected.Pixel(x, y);
                // The clamp has to come before the narrowing to a byte, where a value of 300 would
                // otherwise wrap round to 44.
                for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::lround(std::clamp(c[k], 0.0f, 255.0f)));
            }
        }
        return vel_testing::Psnr(drawn, expected, mask);
    }
};

// Ahead, to the side and up, behind and down, and steeply up, so that the views reach both halves
// of the sphere and not just the part around -Z.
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
        // The lens model is read back from the rig that rendered the pictures, so the object and
        // the footage describe the same lenses.
        const auto model = FisheyeModel::CreateFromOffset(generator.Rig().Offset().ToText());
        ASSERT_TRUE(model);
        const bool perLens = layout == PictureLayout::kPerLens;
        DoubleFisheyeRenderObject object(1.0f, 100, 50, model, "sphere");
        object.SetImageLayout(uint8_t(perLens ? ImageLayout::RESPECTIVE_2_IMAGES : ImageLayout::HORIZONTAL_MERGED));
        ASSERT_EQ(0, object.Init(ctx));
        EXPECT_EQ(perLens ? 2 : 1, object.GetTextureCount());
        // The seam blend angle sits in a different slot for each layout: second with one picture
        // per lens, third in the merged block, whose first two slots hold the taper and the
        // black-outside switch.
        EXPECT_FLOAT_EQ(float(model->seamBlendAngle), object.GetFSParams()[perLens ? 1 : 2]);
        ASSERT_TRUE(object.UpdateFrame(Frames(files), 0.0));
        // Takes a scene direction into the camera's axes, where the seam is measured; the colour
        // is still sampled with the unturned direction.
        const Eigen::Matrix3d toCamera = generator.Rig().Orientation();
        // In degrees: half the blend band plus 2 to spare. A blend angle of 10 would leave out
        // everything within 7 degrees of the seam.
        const double seamMargin = model->seamBlendAngle * 0.5 + 2.0;
        for (const Pose& pose : kPoses) {
            SCOPED_TRACE(std::string(perLens ? "per lens " : "merged ") + Name(pose));
            const double psnr = ViewPsnr(object, pose, [&](const Eigen::Vector3d& d, float* c) {
                generator.GetScene().Sample(d, 0.0, c);
                return std::abs(vel_testing::LensRig::SeamAngle(toCamera * d)) > seamMargin;
            });
            std::cout << "[ sphere   ] two lenses " << Name(pose) << ": " << psnr << " dB\n";
            // Against a peak of 255, 35 dB is a root mean square error of about 4.5 levels over
            // the counted pixels.
            EXPECT_GE(psnr, 35.0);
        }
    }
}

// The one-picture fragment block paints out-of-picture texels black only for layout 1, and the
// blend taper follows the lens model; a frame count that does not fit the layout is refused.
TEST_F(SphereObjects, TwoLensFragmentBlockFollowsTheLayoutAndFramesMustFit) {
    FootageConfig config;
    config.camera = "Velmora 4K";
    FootageGenerator generator(config);
    const auto model = FisheyeModel::CreateFromOffset(generator.Rig().Offset().ToText());
    ASSERT_TRUE(model);
    for (const uint8_t layout : {uint8_t(0), uint8_t(1)}) {
        DoubleFisheyeRenderObject object(1.0f, 100, 50, model, "sphere");
        object.SetImageLayout(layout);
        ASSERT_EQ(0, object.Init(ctx));
        EXPECT_EQ(
            glm::vec4(model->blendTaper ? 1.0f : 0.0f, layout == 1 ? 1.0f : 0.0f, float(model->seamBlendAngle), 0.0f),
            object.GetFSParams());
        const Image picture(64, 32);
        // The refusal comes first on purpose: the same object must still accept a fitting frame
        // afterwards. Only the number of pictures matters here, not what they show.
        EXPECT_FALSE(object.UpdateFrame(Frames({picture, picture}), 0.0));
        EXPECT_TRUE(object.UpdateFrame(Frames({picture}), 0.0));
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
    // The orientation is a pure rotation, so its transpose is its inverse: from the camera's axes
    // back to the scene.
    const Eigen::Matrix3d toScene = generator.Rig().Orientation().transpose();
    const double seamMargin = model->seamBlendAngle * 0.5 + 2.0;
    for (int lens = 0; lens < 2; ++lens) {
        // The object shows its lens around -Z. Lens 1 looks the opposite way, so it gets a half
        // turn about Y as its input rotation; lens 0 gets none.
        const glm::mat4 input =
            lens == 1 ? glm::rotate(glm::mat4(1.0f), float(M_PI), glm::vec3(0, 1, 0)) : glm::mat4(1.0f);
        // The same half turn for the expected picture. A half turn is its own inverse, so it
        // serves in either direction.
        const Eigen::Matrix3d halfTurn = vel_testing::RotY(lens == 1 ? 180.0 : 0.0);
        // The merged offset describes a picture twice as wide as each lens's own.
        FisheyeImageModel record = model->lenses[size_t(lens)];
        // Works on a copy, so the shared model keeps its merged size. The width must be halved
        // before the next line uses it: with a merged width of 8000, lens 1's centre at 6000 moves
        // to 6000 - 4000 = 2000, while lens 0's stays put.
        record.width /= 2;
        record.centerX -= float(lens * record.width);
        SingleFisheyeRenderObject object(1.0f, 100, 50, record, input, "lens");
        ASSERT_EQ(0, object.Init(ctx));
        ASSERT_TRUE(object.UpdateFrame(Frames({files[size_t(lens)]}), 0.0));
        for (const Pose& pose : kPoses) {
            SCOPED_TRACE("lens " + std::to_string(lens) + " " + Name(pose));
            const double psnr = ViewPsnr(object, pose, [&](const Eigen::Vector3d& d, float* c) {
                // Angle off the lens axis -Z in degrees: 0 straight ahead, 90 sideways, 180
                // behind. The atan2 form stays accurate near the axis, where an arc cosine loses
                // precision.
                const double angle = std::atan2(std::hypot(d.x(), d.y()), -d.z()) * 180.0 / M_PI;
                const Eigen::Vector3d camera = halfTurn * d;
                generator.GetScene().Sample(toScene * camera, 0.0, c);
                // Overwrites the sampled colour, so pixels past the edge are compared with black
                // instead of being skipped.
                if (angle > halfFov + 1.0) c[0] = c[1] = c[2] = 0.0f;
                // The rim itself does not count: with a field of view of 200 degrees, pixels below
                // 95 are compared with the scene, those above 101 with black, and those between
                // are left out.
                return (angle < halfFov - 5.0 || angle > halfFov + 1.0) &&
                       std::abs(vel_testing::LensRig::SeamAngle(camera)) > seamMargin;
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
    // 2048 columns over 360 degrees give about 5.7 pixels per degree.
    const Image panorama = generator.GetScene().Render(2048, 1024, 0.0);
    PanoramaRenderObject object(1.0f, 100, 50, 0, uint8_t(ImageLayout::HORIZONTAL_MERGED), "panorama");
    ASSERT_EQ(0, object.Init(ctx));
    ASSERT_TRUE(object.UpdateFrame(Frames({panorama}), 0.0));
    for (const Pose& pose : kPoses) {
        SCOPED_TRACE(Name(pose));
        // Only directions more than 12 degrees off the plane z = 0 count, that is |z| above about
        // 0.208. ViewRay normalises in float, so |z| can land just above 1; the clamp keeps asin
        // from returning NaN there.
        const double psnr = ViewPsnr(object, pose, [&](const Eigen::Vector3d& d, float* c) {
            generator.GetScene().Sample(d, 0.0, c);
            // The fine texture near z = 0 is finer than the picture's pixels.
            return std::abs(std::asin(std::clamp(d.z(), -1.0, 1.0))) * 180.0 / M_PI > 12.0;
        });
        std::cout << "[ sphere   ] panorama " << Name(pose) << ": " << psnr << " dB\n";
        EXPECT_GE(psnr, 35.0);
    }
}

// Pictures of a turned camera, stabilised by the inverse turn, show the unturned scene through
// every fisheye sphere, static and with per-vertex rotations.
TEST_F(SphereObjects, StabilisedSpheresUndoTheCameraTurn) {
    FootageConfig config;
    config.camera = "Velmora 4K";
    config.layout = PictureLayout::kPerLens;
    FootageGenerator generator(config);
    const Eigen::Matrix3d cameraTurn =
        Eigen::AngleAxisd(0.2, Eigen::Vector3d(0.5, 1.0, -0.3).normalized()).toRotationMatrix();
    std::vector<Image> files;
    generator.Renderer().Render(generator.GetScene(), cameraTurn, 0.0, &files);
    const auto model = FisheyeModel::CreateFromOffset(generator.Rig().Offset().ToText());
    ASSERT_TRUE(model);
    // The transpose of the turn is its inverse, the rotation that has to cancel it. The glm
    // constructor below takes w first, hence the order of the arguments.
    const Eigen::Quaterniond undo(cameraTurn.transpose());
    const auto stabilizer = std::make_shared<vel_testing::TurningStabilizer>(
        0.0f, 0.0, glm::quat(float(undo.w()), float(undo.x()), float(undo.y()), float(undo.z())));
    const Eigen::Matrix3d toCamera = generator.Rig().Orientation();
    // The turn is 0.2 radians, about 11.5 degrees, so 12 more degrees cover the furthest the seam
    // can move. A larger turn above needs a larger margin here.
    const double seamMargin = model->seamBlendAngle * 0.5 + 2.0 + 12.0;  // the turn moves the seam
    const double halfFov = model->lenses[0].fov * 0.5;
    FisheyeImageModel lens0 = model->lenses[0];
    // Only the width changes: lens 0 is the left half of the merged picture, so its centre needs
    // no shift.
    lens0.width /= 2;
    const Pose pose{30, 10};
    for (int dynamic = 0; dynamic < 2; ++dynamic) {
        SCOPED_TRACE(dynamic ? "dynamic vertices" : "static");
        std::shared_ptr<TextureRenderObject> two, one;
        if (dynamic) {
            auto d = std::make_shared<DynamicVertexDoubleFisheyeRenderObject>(1.0f, 100, 50, model, "two");
            d->SetImageLayout(uint8_t(ImageLayout::RESPECTIVE_2_IMAGES));
            two = d;
            one =
                std::make_shared<DynamicVertexSingleFisheyeRenderObject>(1.0f, 100, 50, lens0, glm::mat4(1.0f), "one");
        } else {
            auto d = std::make_shared<DoubleFisheyeRenderObject>(1.0f, 100, 50, model, "two");
            d->SetImageLayout(uint8_t(ImageLayout::RESPECTIVE_2_IMAGES));
            two = d;
            one = std::make_shared<SingleFisheyeRenderObject>(1.0f, 100, 50, lens0, glm::mat4(1.0f), "one");
        }
        for (const auto& object : {two, one}) {
            // A sideways cast from the drawing base to the stabiliser interface: each of the four
            // classes made above has to derive from both.
            auto* feature = dynamic_cast<BaseStabilizerObjectFeature*>(object.get());
            feature->SetStabilizer(stabilizer);
            feature->SetStabilizationEnabled(1);
            ASSERT_EQ(0, object->Init(ctx));
        }
        ASSERT_TRUE(two->UpdateFrame(Frames(files), 0.0));
        ASSERT_TRUE(one->UpdateFrame(Frames({files[0]}), 0.0));
        // The expected colour ignores cameraTurn altogether, so the view matches only if the
        // object's rotation cancels the turn in the pictures.
        const double psnrTwo = ViewPsnr(*two, pose, [&](const Eigen::Vector3d& d, float* c) {
            generator.GetScene().Sample(d, 0.0, c);
            return std::abs(vel_testing::LensRig::SeamAngle(toCamera * d)) > seamMargin;
        });
        const double psnrOne = ViewPsnr(*one, pose, [&](const Eigen::Vector3d& d, float* c) {
            // The one-lens sphere has no orientation turn: the view is in the lens's own axes.
            generator.GetScene().Sample(toCamera.transpose() * d, 0.0, c);
            const double angle = std::atan2(std::hypot(d.x(), d.y()), -d.z()) * 180.0 / M_PI;
            // The turn can carry the picture's rim about 11.5 degrees inwards, so pixels count
            // only up to 20 degrees short of it, and the black beyond is not compared here.
            return angle < halfFov - 20.0 && std::abs(vel_testing::LensRig::SeamAngle(d)) > seamMargin;
        });
        std::cout << "[ sphere   ] stabilised " << (dynamic ? "dynamic" : "static") << ": two lenses " << psnrTwo
                  << " dB, one lens " << psnrOne << " dB\n";
        EXPECT_GE(psnrTwo, 35.0);
        EXPECT_GE(psnrOne, 35.0);
    }
}

// Each vertex takes the rotation of its lens row's read-out time; across the seam band the
// rotation moves from lens 0's to lens 1's, half-way at z = 0.
TEST_F(SphereObjects, DynamicVerticesFollowTheirRowTimesAndBlendAcrossTheSeam) {
    FootageConfig config;
    config.camera = "Velmora 4K";
    FootageGenerator generator(config);
    const auto model = FisheyeModel::CreateFromOffset(generator.Rig().Offset().ToText());
    ASSERT_TRUE(model);
    const auto q = std::make_shared<vel_testing::TurningStabilizer>(30.0f, 0.01, glm::quat(1, 0, 0, 0));
    DynamicVertexDoubleFisheyeRenderObject object(1.0f, 100, 50, model, "two");
    object.SetStabilizer(q);
    object.SetStabilizationEnabled(1);
    ASSERT_EQ(0, object.Init(ctx));
    // 100 by 50 cells have one more line of vertices each way: 101 * 51 = 5151.
    ASSERT_EQ(size_t(101 * 51), object.GetVertices().size());
    // The rotations are still all zero after Init, so the values checked below must come from the
    // update and the draw.
    for (const auto& v : object.GetVertices()) ASSERT_EQ(glm::mat4(0.0f), v.rotation);
    const Image picture(64, 32);
    ASSERT_TRUE(object.UpdateFrame(Frames({picture}), 100.0));
    Oryol::PerspectiveCamera camera(kFovY, 1.0f, "view", glm::vec3(0, 1, 0));
    // Drawn for its effect on the vertices; the picture is not looked at.
    Draw(object, camera, 32, 32);
    // The read-out lasts 30 and is centred on 105 for the frame at 100, so the rows span 90 to
    // 120.
    const double c = 105.0, start = c - 15.0;
    int seam = 0, sides = 0;
    for (const auto& v : object.GetVertices()) {
        // The texture's v coordinate serves as the row's place in the read-out: 0 gives 90, 0.5
        // gives 105 and 1 gives 120. Each vertex carries one coordinate per lens, hence two times.
        const double tA = start + v.texcoord1.y * 30.0, tB = start + v.texcoord0.y * 30.0;
        glm::mat4 expected;
        if (v.position.z > 0.05f) {
            expected = q->GetRotationMatrix(tA);
            ++sides;
        } else if (v.position.z < -0.05f) {
            expected = q->GetRotationMatrix(tB);
            ++sides;
        } else {
            // Runs from 0 at z = -0.05 to 1 at z = 0.05; z = 0.03 gives 0.8, mostly the tA
            // rotation. The slerp's arguments must stay in this order to meet both outer cases
            // without a jump.
            const float w = (v.position.z + 0.05f) * 10.0f;
            expected = glm::mat4_cast(glm::slerp(q->GetRotation(tB), q->GetRotation(tA), w));
            if (v.position.z == 0.0f) {
                // Rotations about one axis: half-way is the mean angle.
                const glm::mat4 half = q->GetRotationMatrix((tA + tB) * 0.5);
                // Checks the blend by a second route that does not use slerp, with a looser
                // tolerance than the general comparison below.
                for (int k = 0; k < 4; ++k)
                    for (int r = 0; r < 4; ++r) EXPECT_NEAR(half[k][r], v.rotation[k][r], 1e-4);
                ++seam;
            }
        }
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < 4; ++r) ASSERT_NEAR(expected[k][r], v.rotation[k][r], 1e-5);
    }
    // These counts keep the loop from passing with a branch hardly visited: the half-way check
    // relies on vertices whose z is exactly 0.
    EXPECT_GT(seam, 50);
    EXPECT_GT(sides, 4000);
}

}  // namespace
}  // namespace kelrender
