/*
 * Turns a camera description into a rendered side-by-side fisheye picture plus the two circles it
 * must contain. A camera from CameraWithLens goes to OffsetFor, and both results go to
 * RenderLensFrame, which draws the picture and derives the circles from the same offset, so they
 * agree. LowerHalf then crops such a frame.
 */
#include "LensFrames.h"

#include <memory>
#include <vector>

#include "footage/FisheyeRenderer.h"
#include "footage/FootageGenerator.h"
#include "footage/Scene.h"

namespace vel_testing {

using namespace vel_testing;

CameraSpec CameraWithLens(int lensId) {
    for (const CameraSpec& camera : CameraTable()) {
        if (camera.lensId == lensId) return camera;
    }
    CameraSpec camera = CameraByName("Velmora Dot");
    camera.name = "lens " + std::to_string(lensId);
    camera.lensId = lensId;
    return camera;
}

LensOffset OffsetFor(const CameraSpec& camera, int width, int height, double leftRadius) {
    LensOffset offset = SampleOffset(camera, width, height);
    // Replaced before Rounded runs, so a given radius is rounded like the sampled ones.
    if (leftRadius > 0) offset.lenses[0].radius = leftRadius;
    return offset.Rounded();
}

Eigen::Matrix3d DefaultTurn() { return RotX(5) * RotY(35); }

LensFrame RenderLensFrame(const CameraSpec& camera, const LensOffset& offset, const Eigen::Matrix3d& turn) {
    // Built on the first call and shared by later ones.
    static const Scene scene(SceneOptions{2048, 1024, false, 0.0});
    const LensRig rig(camera, offset);
    const FisheyeRenderer renderer(rig, PictureLayout::kSideBySide);
    std::vector<Image> files;
    renderer.Render(scene, turn, 0.0, &files);
    LensFrame frame;
    // The Mat header only borrows the bytes of `files`, which is destroyed on return, hence the
    // clone.
    frame.rgb = cv::Mat(files[0].height, files[0].width, CV_8UC3, files[0].rgb.data()).clone();
    for (int lens = 0; lens < 2; ++lens) {
        const LensPose& pose = offset.lenses[size_t(lens)];
        const StoredPosition stored = ToStored(rig, PictureLayout::kSideBySide, lens, pose.centerX, pose.centerY);
        frame.circles[size_t(lens)] = {stored.x, stored.y, pose.radius};
    }
    return frame;
}

LensFrame LowerHalf(const LensFrame& frame) {
    LensFrame half;
    const int top = frame.rgb.rows / 2;
    half.rgb = frame.rgb.rowRange(top, frame.rgb.rows).clone();
    half.circles = frame.circles;
    for (TrueCircle& c : half.circles) c.y -= top;
    return half;
}

}  // namespace vel_testing
