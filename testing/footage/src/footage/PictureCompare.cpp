/*
 * Measures how close two pictures are and builds masks that leave out regions where they may
 * differ. The byte-vector form of the PSNR wraps its data as one-row matrices and passes them to
 * the matrix form. Masks hold 1 for pixels that count and 0 for those left out; one builder
 * decides this from each pixel's direction, and the scene variant only supplies the layout and
 * axes.
 */
#include "footage/PictureCompare.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "footage/Scene.h"

namespace vel_testing {

double PictureCompare::Psnr(const cv::Mat& a, const cv::Mat& b, const cv::Mat& maskIn, double peak) {
    if (a.empty() || a.size() != b.size() || a.channels() != b.channels())
        throw std::invalid_argument("PSNR of pictures that do not match");
    cv::Mat mask = maskIn;
    // Nearest neighbour picks existing mask values instead of blending them. The result gets a new
    // buffer, so the caller's mask stays as it was.
    if (!mask.empty() && mask.size() != a.size()) cv::resize(maskIn, mask, a.size(), 0, 0, cv::INTER_NEAREST);
    cv::Mat da, db;
    // In doubles the differences keep their sign and fraction, and pictures of different depths
    // can be compared.
    a.convertTo(da, CV_64F);
    b.convertTo(db, CV_64F);
    const int channels = a.channels();
    double total = 0;
    double count = 0;
    for (int i = 0; i < a.rows; ++i) {
        const double* pa = da.ptr<double>(i);
        const double* pb = db.ptr<double>(i);
        const uint8_t* m = mask.empty() ? nullptr : mask.ptr<uint8_t>(i);
        for (int j = 0; j < a.cols; ++j) {
            if (m != nullptr && m[j] == 0) continue;
            for (int c = 0; c < channels; ++c) {
                const double d = pa[j * channels + c] - pb[j * channels + c];
                total += d * d;
            }
            // Counts channel values rather than pixels, so the quotient below is the mean squared
            // error per channel value.
            count += channels;
        }
    }
    // Reached when the mask excludes every pixel, where the mean would be 0 / 0.
    if (count == 0) throw std::invalid_argument("PSNR over no pixel");
    if (total == 0) return std::numeric_limits<double>::infinity();
    // If every value is off by 5 with a peak of 255, this is 10 * log10(65025 / 25), about 34.2
    // dB.
    return 10.0 * std::log10(peak * peak / (total / count));
}

double PictureCompare::Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int channels,
                            const std::vector<uint8_t>& mask) {
    if (a.size() != b.size() || a.empty() || channels <= 0 || a.size() % size_t(channels) != 0)
        throw std::invalid_argument("PSNR of pictures that do not match");
    const int pixels = int(a.size() / size_t(channels));
    // Unlike the matrix form, a mask of another size is refused: with the pictures flattened to
    // one row, resizing it would no longer match positions.
    if (!mask.empty() && mask.size() != size_t(pixels)) throw std::invalid_argument("PSNR mask of the wrong size");
    // The sum does not depend on the picture's shape, so one long row will do. The matrices borrow
    // the vectors' memory and are only read.
    const cv::Mat ma(1, pixels, CV_8UC(channels), const_cast<uint8_t*>(a.data()));
    const cv::Mat mb(1, pixels, CV_8UC(channels), const_cast<uint8_t*>(b.data()));
    const cv::Mat mm = mask.empty() ? cv::Mat() : cv::Mat(1, pixels, CV_8UC1, const_cast<uint8_t*>(mask.data()));
    return Psnr(ma, mb, mm, 255.0);
}

cv::Mat PictureCompare::SeamBandMask(int width, int height, const DirectionOf& direction,
                                     const Eigen::Vector3d& seamNormal, double halfWidth,
                                     const Eigen::Vector3d& poleAxis, double poleMargin) {
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    const Eigen::Vector3d normal = seamNormal.normalized();
    const bool poles = poleMargin > 0 && poleAxis.norm() > 0;
    // The fallback axis just avoids normalizing a zero vector; its angle is ignored when poles is
    // false.
    const Eigen::Vector3d axis = poles ? poleAxis.normalized() : Eigen::Vector3d::UnitZ();
    cv::Mat mask(height, width, CV_8UC1, cv::Scalar(0));
    for (int i = 0; i < height; ++i) {
        uint8_t* m = mask.ptr<uint8_t>(i);
        for (int j = 0; j < width; ++j) {
            const Eigen::Vector3d d = direction(i, j).normalized();
            // The arc sine of the dot product is the angle to the seam plane: 0.5 gives 30
            // degrees. Rounding can push the product just past 1, where asin would return NaN,
            // hence the clamp.
            const double fromSeam = std::abs(std::asin(std::clamp(d.dot(normal), -1.0, 1.0))) * kDegrees;
            // The absolute value makes this the distance to the nearer of the two poles.
            const double fromPole = 90.0 - std::abs(std::asin(std::clamp(d.dot(axis), -1.0, 1.0))) * kDegrees;
            m[j] = fromSeam > halfWidth && (!poles || fromPole > poleMargin) ? 1 : 0;
        }
    }
    return mask;
}

// Here the seam plane is perpendicular to Z and the poles lie on Y. The added 0.5 samples each
// pixel at its centre.
cv::Mat PictureCompare::SceneSeamBandMask(int width, int height, double halfWidth, double poleMargin) {
    return SeamBandMask(
        width, height, [&](int i, int j) { return Scene::DirectionAt((j + 0.5) / width, (i + 0.5) / height); },
        Eigen::Vector3d::UnitZ(), halfWidth, Eigen::Vector3d::UnitY(), poleMargin);
}

// Copies row by row because a matrix may have padding between rows. The result has one byte per
// pixel, as the vector form of Psnr expects.
std::vector<uint8_t> PictureCompare::Bytes(const cv::Mat& mask) {
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(mask.total()));
    for (int i = 0; i < mask.rows; ++i)
        bytes.insert(bytes.end(), mask.ptr<uint8_t>(i), mask.ptr<uint8_t>(i) + mask.cols);
    return bytes;
}

}  // namespace vel_testing
