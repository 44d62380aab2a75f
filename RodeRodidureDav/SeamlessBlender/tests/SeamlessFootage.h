// Dual-fisheye frames for the seamless blender tests, made by the footage generator, optionally
// with parallax along the seam: each lens sees the scene inside the seam band turned about the
// lenses' common axis by half a known, smooth angle field, in opposite senses, as two lenses a
// little apart see a near scene. The truth is the scene seen from between them.
#pragma once

#include <memory>
#include <string>

#include <Eigen/Core>
#include <opencv2/core.hpp>

#include "footage/LensRig.h"
#include "footage/CvFrames.h"
#include "footage/PictureCompare.h"
#include "footage/Scene.h"

namespace vel_testing {

struct FootageOptions {
    int width = 640;             // the side-by-side frame; height width / 2
    double parallaxDegrees = 0;  // largest turn between the two lenses' views of one direction
};

class SeamlessFootage {
public:
    explicit SeamlessFootage(const FootageOptions& options);

    // The side-by-side BGR frame.
    const cv::Mat& Frame() const { return frame_; }
    // The offset text in the blenders' pixel convention (pixel centres on whole coordinates).
    const std::string& OffsetText() const { return offsetText_; }
    // Difference in degrees between the two lenses' views of a camera-frame direction.
    double Parallax(const Eigen::Vector3d& cameraDirection) const;

    // The scene along every pixel of a width x height equirectangular output (BGR), and a mask
    // set further than `seamMargin` degrees from the seam circle.
    void Truth(int width, int height, double seamMargin, cv::Mat& picture, cv::Mat& mask) const;

private:
    FootageOptions options_;
    std::unique_ptr<vel_testing::LensRig> rig_;
    std::unique_ptr<vel_testing::Scene> scene_;
    cv::Mat frame_;
    std::string offsetText_;
};

// The frame's planes: grey, NV12 (Y, interleaved UV) and YUV420P (Y, U, V).
cv::Mat Grey(const cv::Mat& bgr);
void Nv12Planes(const cv::Mat& bgr, cv::Mat& y, cv::Mat& uv);
void Yuv420Planes(const cv::Mat& bgr, cv::Mat& y, cv::Mat& u, cv::Mat& v);
// The side-by-side frame with its halves stacked, lens 0 on top.
cv::Mat Stacked(const cv::Mat& sideBySide);
// Mean absolute difference over the pixels whose mask byte is set.
double MaskedMad(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask);
// Mean absolute difference of the two lenses' grey pictures of the blend band (left alpha strictly
// between 0 and 1), each remapped into width x height through its block of the fisheye map as it
// stands.
double LensDisagreement(const cv::Mat& grey, const cv::Mat& leftMap, const cv::Mat& rightMap, const cv::Mat& leftAlpha,
                        int width, int height);

}  // namespace vel_testing
