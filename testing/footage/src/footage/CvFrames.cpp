/*
 * Renders a scene at time 0 into one side-by-side picture handed out as a matrix, and thins
 * 3-channel pictures to one sample per pixel for mosaic input.
 */
#include "footage/CvFrames.h"

#include <cstdint>
#include <vector>

#include "footage/FisheyeRenderer.h"
#include "footage/Image.h"

namespace vel_testing {

cv::Mat SideBySideFrame(const LensRig& rig, const Scene& scene) {
    const FisheyeRenderer renderer(rig, PictureLayout::kSideBySide);
    std::vector<Image> files;
    renderer.Render(scene, Eigen::Matrix3d::Identity(), 0, &files);
    // The matrix header only borrows the pixels of files, which is destroyed on return; the clone
    // gives the result its own copy.
    return cv::Mat(files[0].height, files[0].width, CV_8UC3, files[0].rgb.data()).clone();
}

cv::Mat StillSideBySideFrame(const CameraSpec& camera, const LensOffset& offset) {
    const LensRig rig(camera, offset);
    SceneOptions options;
    options.movingElement = false;
    const Scene scene(options);
    return SideBySideFrame(rig, scene);
}

cv::Mat Mosaic12(const cv::Mat& picture, int code) {
    // g is the parity of the green columns in even rows; odd rows use the other parity. In channel
    // numbers, code 0 repeats 1 2 over 0 1, and code 2 repeats 0 1 over 1 2.
    const int g = (code == 1 || code == 2) ? 1 : 0;
    const bool c0ToA = !(code == 0 || code == 1);
    const int c0 = c0ToA ? 0 : 2, c1 = c0ToA ? 2 : 0;
    cv::Mat out(picture.rows, picture.cols, CV_16UC1);
    for (int i = 0; i < picture.rows; ++i) {
        const cv::Vec3b* p = picture.ptr<cv::Vec3b>(i);
        uint16_t* o = out.ptr<uint16_t>(i);
        for (int x = 0; x < picture.cols; ++x) {
            const bool even = i % 2 == 0;
            const int greenParity = even ? g : 1 - g;
            const int channel = x % 2 == greenParity ? 1 : (even ? c0 : c1);
            // 0 becomes 8 and 255 becomes 4088, so the result stays within 12 bits.
            o[x] = static_cast<uint16_t>(p[x][channel] * 16 + 8);
        }
    }
    return out;
}

}  // namespace vel_testing
