#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <Eigen/Core>
#include <opencv2/core.hpp>

namespace vel_testing {

// How far a picture is from its truth, and which pixels to leave out of that: every test that
// compares with the scene measures the same way.
class PictureCompare {
public:
    // Peak signal-to-noise ratio in dB of two pictures of one size and channel count (any depth,
    // `peak` the largest sample value) over the pixels whose mask byte is nonzero; an empty mask
    // takes every pixel, a mask of another size is scaled to the pictures (nearest). Infinity for
    // equal pictures. Throws std::invalid_argument for pictures that do not match or no pixel.
    static double Psnr(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask = cv::Mat(), double peak = 255.0);
    // The same over 8-bit samples in plain arrays (mask: one byte per pixel, or empty).
    static double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int channels = 1,
                       const std::vector<uint8_t>& mask = {});

    // A direction along pixel (row, column) of a picture.
    using DirectionOf = std::function<Eigen::Vector3d(int row, int column)>;
    // 1 for the pixels whose direction lies more than `halfWidth` degrees from the seam plane (the
    // plane through the origin normal to `seamNormal`) and, with a pole margin, more than that many
    // degrees from both ends of `poleAxis`; 0 elsewhere.
    static cv::Mat SeamBandMask(int width, int height, const DirectionOf& direction, const Eigen::Vector3d& seamNormal,
                                double halfWidth, const Eigen::Vector3d& poleAxis = Eigen::Vector3d::Zero(),
                                double poleMargin = 0);
    // The same for a panorama laid out as the scene's picture (Scene::DirectionAt), whose seam is
    // the plane z = 0 of an unturned camera and whose poles are ±Y.
    static cv::Mat SceneSeamBandMask(int width, int height, double halfWidth, double poleMargin = 0);
    // The mask as one byte per pixel, row by row.
    static std::vector<uint8_t> Bytes(const cv::Mat& mask);
};

}  // namespace vel_testing
