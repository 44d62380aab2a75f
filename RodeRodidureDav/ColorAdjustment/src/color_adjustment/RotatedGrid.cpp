/*
 * Builds the lookup map that shows a panorama turned by a 3 x 3 rotation. fillRotationMap samples
 * a direction for each target pixel from a table; turnedPanoramaPosition rotates it and converts
 * it to a source position. Bands of rows are filled in parallel, so the caller must have allocated
 * the map beforehand.
 */
#include "color_adjustment/RotatedGrid.h"

#include <algorithm>
#include <cmath>

#include "calibration/Geometry.h"
#include "row_bands/RowBands.h"
#include "remap/PixelSampler.h"

namespace vel {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPiF = 6.2831855f;
}  // namespace

cv::Vec2f turnedPanoramaPosition(const cv::Vec3f& d, const float* r, int width, int height) {
    const float a = r[0] * d[0] + r[1] * d[1] + r[2] * d[2];
    const float b = r[3] * d[0] + r[4] * d[1] + r[5] * d[2];
    const float c = r[6] * d[0] + r[7] * d[1] + r[8] * d[2];
    const float n = std::sqrt(a * a + b * b + c * c);
    const float lambda = std::fmod(std::atan2(b / n, a / n) + kTwoPiF, kTwoPiF);
    // x scales by the full width but y by height − 1: (0, 1, 0) lands at 3/4 of the width.
    const float x = (kTwoPiF - lambda) / kTwoPiF * static_cast<float>(width);
    // Rounding can put |c / n| a hair above 1, where acos has no value.
    const float y =
        static_cast<float>(static_cast<double>(std::acos(std::clamp(c / n, -1.0f, 1.0f))) / kPi * (height - 1));
    return cv::Vec2f(x, y);
}

void fillRotationMap(cv::Mat& map, const cv::Mat& directions, const cv::Mat& rotation, int threads) {
    const int W = map.cols, H = map.rows;
    // The matrix is read as nine consecutive floats, so one with gaps between its rows is copied
    // first.
    const cv::Mat r = rotation.isContinuous() ? rotation : rotation.clone();
    const float* m = r.ptr<float>();
    detail::runRowBands(H, threads, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            cv::Vec2f* out = map.ptr<cv::Vec2f>(i);
            for (int j = 0; j < W; ++j) {
                cv::Vec3f d;
                sampleBilinearWrapX32FC3(directions, cv::Vec2f(static_cast<float>(j), static_cast<float>(i)), d, 3);
                out[j] = turnedPanoramaPosition(d, m, W, H);
            }
        }
    });
}

cv::Mat rotationAboutY(float degrees) {
    cv::Mat r = cv::Mat::eye(3, 3, CV_32F);
    rotateMatY(degrees, r.ptr<float>());
    return r;
}

}  // namespace vel
