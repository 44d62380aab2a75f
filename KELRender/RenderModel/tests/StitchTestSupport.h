// Footage pictures into the flat stitching model on a real GL context, and the panorama read back.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <string>

#include "CameraModel/FisheyeModel.h"
#include "GlTestSupport.h"
#include "RenderModel/RenderModel.h"
#include "Stabilization/SequenceStabilizer.h"
#include "footage/FootageGenerator.h"
#include "footage/Image.h"

namespace vel_testing {

// Pictures of a camera, unturned at scene time 0, with the lens model of its offset text.
struct Footage {
    std::unique_ptr<vel_testing::FootageGenerator> generator;
    std::vector<vel_testing::Image> files;
    std::shared_ptr<kelrender::FisheyeModel> model;
};
Footage MakeFootage(const std::string& camera, vel_testing::PictureLayout layout);

// What one lens of the footage, dewarped to an equirectangular view of `span` radians across (pi for
// 180 degrees, 2 pi for 360), shows: the scene seen through that lens, width x height, top row first.
struct DewarpTruth {
    vel_testing::Image picture;
    // Where the view is compared with the picture: inside the field of view, less the rim and
    // `rimShift` degrees more, and away from the seam band.
    std::vector<uint8_t> inside;
    // Beyond the field of view (by more than a degree), where the view is black.
    std::vector<uint8_t> beyond;
};
DewarpTruth DewarpedLensTruth(const Footage& footage, int lens, double span, int width, int height,
                              double rimShift = 0.0);

Picture ToPicture(const vel_testing::Image& image);
vel_testing::Image ToImage(const Picture& picture);

// A sequence stabiliser whose camera turns about Y at a steady rate from a given start, with its
// own clock: rotation = R_y(rate x (time - start)) x base.
class TurningStabilizer : public kelrender::SequenceStabilizer {
public:
    TurningStabilizer(float sweepMs, double radiansPerMs, const glm::quat& base)
        : kelrender::SequenceStabilizer(nullptr, nullptr, nullptr, 0, 8), rate_(radiansPerMs), base_(base) {
        SetSweepTime(sweepMs);
    }
    glm::quat GetRotation(double timeMs) override {
        return glm::angleAxis(float(rate_ * timeMs), glm::vec3(0.0f, 1.0f, 0.0f)) * base_;
    }
    glm::mat4 GetRotationMatrix(double timeMs) override { return glm::mat4_cast(GetRotation(timeMs)); }
    double MapTime(double frameTimeMs) override { return frameTimeMs + 5.0; }

private:
    double rate_;
    glm::quat base_;
};

class StitchTest : public GlTest {
protected:
    // The pictures as engine textures wrapped in frames; the textures live until TearDown.
    std::vector<std::shared_ptr<kelrender::RgbTextureFrame>> Frames(const std::vector<vel_testing::Image>& files);
    // Draws the model into a width x height multisampled pass and reads it back, top row first.
    vel_testing::Image Draw(kelrender::RenderModel& model, int width, int height);
    // Draws one object through the camera the same way.
    vel_testing::Image Draw(Oryol::RenderObject& object, Oryol::Camera& camera, int width, int height);
    void TearDown() override;
    // Runs draw into one width x height multisampled pass, then reads it back: all of it one frame.
    vel_testing::Image DrawPass(int width, int height, const std::function<void()>& draw);

private:
    std::vector<Oryol::ResourceLabel> labels_;
};

}  // namespace vel_testing
