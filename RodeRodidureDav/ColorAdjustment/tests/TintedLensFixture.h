// A generated dual-fisheye frame ("Velmora 4K", side by side) whose lens 1 half is made darker
// and tinted, with the offset text of its lenses.
#pragma once

#include <sstream>
#include <string>

#include <opencv2/core.hpp>

#include "footage/CameraTable.h"
#include "footage/FisheyeRenderer.h"
#include "footage/LensRig.h"
#include "footage/Scene.h"

namespace vel_testing {

// Per-channel factors (B, G, R) applied to lens 1: 20 % darker, and less red.
const cv::Scalar kLensOneTint(0.8, 0.8, 0.8 * 0.92);

// The offset in continuous coordinates, as the generator's.
inline std::string StitcherOffsetText(const vel_testing::LensRig& rig, int width, int height) {
    std::ostringstream text;
    text.precision(9);
    text << 2;
    for (const vel_testing::LensPose& p : rig.Offset().lenses)
        text << '_' << p.radius << '_' << p.centerX << '_' << p.centerY << '_' << p.yaw << '_' << p.pitch << '_'
             << p.roll;
    text << '_' << width << '_' << height << '_' << rig.Camera().LensCode();
    return text.str();
}

struct TintedLensFrame {
    cv::Mat even;    // both lenses as the generator made them
    cv::Mat tinted;  // lens 1's half multiplied by kLensOneTint
    std::string offsetText;
};

inline TintedLensFrame MakeTintedLensFrame(int width = 1920, int height = 960) {
    const vel_testing::CameraSpec& camera = vel_testing::CameraByName("Velmora 4K");
    vel_testing::LensOffset offset = vel_testing::LensOffset::Centred(camera, width, height);
    offset.lenses[0].yaw = 0.6;
    offset.lenses[1].pitch = -0.4;
    const vel_testing::LensRig rig(camera, offset.Rounded());
    vel_testing::SceneOptions options;
    options.width = 1024;
    options.height = 512;
    options.movingElement = false;
    const vel_testing::Scene scene(options);
    const vel_testing::FisheyeRenderer renderer(rig, vel_testing::PictureLayout::kSideBySide);
    std::vector<vel_testing::Image> files;
    renderer.Render(scene, Eigen::Matrix3d::Identity(), 0, &files);
    TintedLensFrame f;
    f.even = cv::Mat(height, width, CV_8UC3, files[0].rgb.data()).clone();
    f.tinted = f.even.clone();
    cv::Mat half = f.tinted.colRange(width / 2, width);
    cv::multiply(half, kLensOneTint, half);
    f.offsetText = StitcherOffsetText(rig, width, height);
    return f;
}

}  // namespace vel_testing
