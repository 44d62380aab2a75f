/*
 * Renders synthetic two-lens pictures from a known calibration and scores how well an offset makes
 * the lenses agree along the seam. Make perturbs a centred rig, renders the frames, cuts them in
 * half and records each lens's true circle and angles in Footage. TruthOffset writes those numbers
 * in the offset's text form, and MovedOffset displaces such an offset to give a wrong starting
 * point. SeamCost then samples both lenses' bands with any offset and compares them, so the truth
 * and a result can be scored on the same frames.
 */
#include "SeamFootage.h"

#include <sstream>

#include "calibration/LensModel.h"
#include "footage/CameraTable.h"
#include "footage/FisheyeRenderer.h"
#include "footage/LensRig.h"
#include "footage/Scene.h"
#include "marker_stitcher/SphereGeometry.h"

namespace vel_testing {

cv::Mat RenderSideBySide(const vel_testing::LensRig& rig, double turnDegrees) {
    // Without the moving element, frames differ only by the turn about Z.
    vel_testing::SceneOptions options;
    options.movingElement = false;
    // Texture of about 3 degrees: it survives the blur of the direct stitcher's bands and is
    // resolved by the marker views.
    options.width = 1024;
    options.height = 512;
    const vel_testing::Scene scene(options);
    const vel_testing::FisheyeRenderer renderer(rig, vel_testing::PictureLayout::kSideBySide);
    std::vector<vel_testing::Image> files;
    renderer.Render(scene, vel_testing::RotZ(turnDegrees), 0, &files);
    // The matrix header only borrows the pixels of the local `files`, so the clone is needed
    // before they are freed on return.
    return cv::Mat(renderer.FileHeight(), renderer.FileWidth(), CV_8UC3, files[0].rgb.data()).clone();
}

Footage Make(int width, int height, int frameCount) {
    // Zero nominal angles: the lenses are turned by the small fractions alone.
    const float nominal[2][3] = {};
    return Make("Velmora 4K", width, height, frameCount, nominal);
}

Footage Make(const std::string& cameraName, int width, int height, int frameCount, const float nominal[2][3]) {
    const vel_testing::CameraSpec& camera = vel_testing::CameraByName(cameraName);
    vel_testing::LensOffset offset = vel_testing::LensOffset::Centred(camera, width, height);
    // The nominal angles are stored as roll, pitch, yaw, hence index 2 for yaw. Lens 0 gets angle
    // errors only, lens 1 also a moved centre and a smaller radius.
    offset.lenses[0].yaw = nominal[0][2] + 0.4;
    offset.lenses[0].pitch = nominal[0][1] - 0.3;
    offset.lenses[0].roll = nominal[0][0] + 0.6;
    offset.lenses[1].centerX += 2.1;
    offset.lenses[1].centerY -= 1.4;
    offset.lenses[1].radius -= 2;
    offset.lenses[1].yaw = nominal[1][2] - 0.7;
    offset.lenses[1].pitch = nominal[1][1] + 0.5;
    offset.lenses[1].roll = nominal[1][0] - 0.4;
    const vel_testing::LensRig rig(camera, offset.Rounded());
    Footage footage;
    footage.lensWidth = width / 2;
    footage.lensHeight = height;
    footage.lensCode = camera.LensCode();
    for (int lens = 0; lens < 2; ++lens) {
        // The pose is read back from the rig, which was given the rounded offset, so the recorded
        // truth is what was rendered.
        const vel_testing::LensPose& p = rig.Offset().lenses[lens];
        footage.radius[lens] = p.radius;
        // The rig's centres count across the whole picture. In one 3840 wide, lens 1's centre at
        // 2882.1 becomes 962.1 in its own half.
        footage.centreX[lens] = p.centerX - lens * footage.lensWidth;
        footage.centreY[lens] = p.centerY;
        footage.angles[lens][0] = static_cast<float>(p.roll);
        footage.angles[lens][1] = static_cast<float>(p.pitch);
        footage.angles[lens][2] = static_cast<float>(p.yaw);
    }
    for (int f = 0; f < frameCount; ++f) {
        // Turned about the lens axis: the seam keeps to the scene's textured belt.
        const cv::Mat whole = RenderSideBySide(rig, 53.0 * f);
        // The halves are views into `whole`; cloning gives each lens image its own continuous
        // memory.
        footage.frames.push_back({whole(cv::Rect(0, 0, footage.lensWidth, height)).clone(),
                                  whole(cv::Rect(footage.lensWidth, 0, footage.lensWidth, height)).clone()});
    }
    return footage;
}

const Footage& Shared() {
    static const Footage footage = Make(3840, 1920, 3);
    return footage;
}

vel::LensOffset TruthOffset(const Footage& footage, double s) {
    std::ostringstream text;
    // Nine significant digits carry any float through text and back unchanged.
    text.precision(9);
    // The field order has to match what setOffset reads: the lens count, then radius, centre and
    // the Z, Y, X angles per lens, then size and lens code. With s = 1919 / 1920 a centre of 960
    // is written as 960.5.
    text << 2;
    for (int lens = 0; lens < 2; ++lens)
        text << '_' << footage.radius[lens] / s << '_' << footage.centreX[lens] / s << '_' << footage.centreY[lens] / s
             << '_' << footage.angles[lens][2] << '_' << footage.angles[lens][1] << '_' << footage.angles[lens][0];
    text << '_' << footage.lensWidth << '_' << footage.lensHeight << '_' << footage.lensCode;
    vel::LensOffset offset;
    offset.setOffset(text.str());
    return offset;
}

vel::LensOffset MovedOffset(const vel::LensOffset& truth, float dx0, float dy0, float dx1, float dy1,
                            const float d[3]) {
    vel::LensOffset moved(truth);
    std::vector<float> cx, cy, r, ax, ay, az;
    moved.getScaledLensCircles(cx, cy, r);
    moved.getLensRotations(ax, ay, az);
    cx[0] += dx0;
    cy[0] += dy0;
    cx[1] += dx1;
    cy[1] += dy1;
    ax[1] += d[0];
    ay[1] += d[1];
    az[1] += d[2];
    // The setters take the lists of both lenses, so lens 0's angles and both radii go back as they
    // were read.
    moved.setLensCircles(cx, cy, r);
    moved.setLensRotations(ax, ay, az);
    return moved;
}

double SeamCost(const vel::LensOffset& offset, const Footage& footage) {
    int type = 0;
    offset.getLensType(type, 0);
    std::vector<float> table;
    // One radius table, built for lens 0's type, serves both lenses. Its step must be the 0.0036
    // passed to the band renderer, which finds its entries by it.
    vel::buildRadiusTable(table, 0.0036f, type);
    double total = 0;
    for (const std::vector<cv::Mat>& frame : footage.frames) {
        cv::Mat band0, band1;
        vel::renderLatitudeBand(offset, frame[0], band0, 0, table, 0.0036f, 1200, 84.5f);
        vel::renderLatitudeBand(offset, frame[1], band1, 1, table, 0.0036f, 1200, 84.5f);
        double sum = 0;
        long count = 0;
        for (int row = 0; row < band0.rows; ++row)
            for (int col = 0; col < band0.cols; ++col) {
                const cv::Vec3b a = band0.at<cv::Vec3b>(row, col), b = band1.at<cv::Vec3b>(row, col);
                // Black marks a cell the lens does not see, so a cell counts only if both bands
                // have a colour there.
                if (a == cv::Vec3b() || b == cv::Vec3b()) continue;
                // Bytes are promoted to int before the subtraction, so negative differences are
                // kept. A cell differing by 2, 0 and 1 adds 5 to the sum and 3 to the count, a
                // mean of 1.67.
                for (int c = 0; c < 3; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);
                count += 3;
            }
        // A frame without a shared cell adds 0 and still counts in the average over the frames.
        total += count > 0 ? sum / static_cast<double>(count) : 0;
    }
    return footage.frames.empty() ? 0 : total / static_cast<double>(footage.frames.size());
}

}  // namespace vel_testing
