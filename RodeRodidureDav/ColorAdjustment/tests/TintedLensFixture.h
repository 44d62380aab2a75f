// A generated dual-fisheye frame ("Velmora 4K", side by side) whose lens 1 half is made darker
// and tinted, with the offset text of its lenses in the stitcher's pixel convention.
#pragma once

#include <sstream>
#include <string>

#include <opencv2/core.hpp>

#include "footage/CameraTable.h"
#include "footage/FisheyeRenderer.h"
#include "footage/LensRig.h"
#include "footage/Scene.h"

namespace vel {
namespace testing_colour {

// Per-channel factors (B, G, R) applied to lens 1: 20 % darker, and less red.
const cv::Scalar kLensOneTint(0.8, 0.8, 0.8 * 0.92);

// The offset is in continuous coordinates, as the generator's. The template blender reads
// normalised position X of an image of W samples at index X·(W − 1) where X was made as x / W;
// its text folds that scale in (`normalisedReading`).
inline std::string StitcherOffsetText(const testing::LensRig& rig, int width, int height,
                                      bool normalisedReading = true) {
    const double sx = normalisedReading ? (width - 1.0) / width : 1.0;
    const double sy = normalisedReading ? (height - 1.0) / height : 1.0;
    std::ostringstream text;
    text.precision(9);
    text << 2;
    for (const testing::LensPose& p : rig.Offset().lenses)
        text << '_' << p.radius * 2 / (sx + sy) << '_' << p.centerX / sx << '_' << p.centerY / sy << '_'
             << p.yaw << '_' << p.pitch << '_' << p.roll;
    text << '_' << width << '_' << height << '_' << rig.Camera().LensCode();
    return text.str();
}

struct TintedLensFrame {
    cv::Mat even;                 // both lenses as the generator made them
    cv::Mat tinted;               // lens 1's half multiplied by kLensOneTint
    std::string offsetText;       // for the template blender
    std::string pixelOffsetText;  // centres in pixels, for readers that scale by the image size
};

inline TintedLensFrame MakeTintedLensFrame(int width = 1920, int height = 960) {
    const testing::CameraSpec& camera = testing::CameraByName("Velmora 4K");
    testing::LensOffset offset = testing::LensOffset::Centred(camera, width, height);
    offset.lenses[0].yaw = 0.6;
    offset.lenses[1].pitch = -0.4;
    const testing::LensRig rig(camera, offset.Rounded());
    testing::SceneOptions options;
    options.width = 1024;
    options.height = 512;
    options.movingElement = false;
    const testing::Scene scene(options);
    const testing::FisheyeRenderer renderer(rig, testing::PictureLayout::kSideBySide);
    std::vector<testing::Image> files;
    renderer.Render(scene, Eigen::Matrix3d::Identity(), 0, &files);
    TintedLensFrame f;
    f.even = cv::Mat(height, width, CV_8UC3, files[0].rgb.data()).clone();
    f.tinted = f.even.clone();
    cv::Mat half = f.tinted.colRange(width / 2, width);
    cv::multiply(half, kLensOneTint, half);
    f.offsetText = StitcherOffsetText(rig, width, height);
    f.pixelOffsetText = StitcherOffsetText(rig, width, height, false);
    return f;
}

}  // namespace testing_colour
}  // namespace vel
