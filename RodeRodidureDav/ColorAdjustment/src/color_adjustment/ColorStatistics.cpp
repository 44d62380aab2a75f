// Statistics of pixel pairs on which both lenses agree, the two-image gain solve, the rim gain
// and the clamp.
#include <cmath>

#include "color_adjustment/ColorAdjustment.h"
#include "llog/llog.h"
#include "row_bands/RowBands.h"

namespace vel {

namespace {

// Appends the agreeing pairs to both lists in step and does not clear what they held. Mismatched
// sizes return silently; the test for 0 rows also protects the modulo below.
template <class T, int C>
void collectPairs(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, std::vector<cv::Vec<T, C>>& outA,
                  std::vector<cv::Vec<T, C>>& outB, int firstRow, int endRow, int threshold) {
    const int rows = a.rows;
    if (rows == 0 || a.size() != b.size() || mask.rows < rows || mask.cols < a.cols) return;
    for (int r = firstRow; r < endRow; ++r) {
        // Rows wrap around the height here, so a range may start below 0: with 100 rows, −5 reads
        // row 95.
        const int i = ((r % rows) + rows) % rows;
        const cv::Vec<T, C>* pa = a.ptr<cv::Vec<T, C>>(i);
        const cv::Vec<T, C>* pb = b.ptr<cv::Vec<T, C>>(i);
        const uint8_t* m = mask.ptr<uint8_t>(i);
        for (int j = 0; j < a.cols; ++j) {
            if (!m[j]) continue;
            int d = 0;
            for (int c = 0; c < C; ++c)
                d = std::max(d, std::abs(static_cast<int>(pa[j][c]) - static_cast<int>(pb[j][c])));
            if (d >= threshold) continue;
            outA.push_back(pa[j]);
            outB.push_back(pb[j]);
        }
    }
}

}  // namespace

void ColorAdjustment::pairedMaskedMeans(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, double meanA[4],
                                        double meanB[4], int threshold) {
    detail::pairedMeansInWindow(a, b, mask, 0, a.cols, threshold, 0, a.rows, meanA, meanB);
}

void ColorAdjustment::collectPairedPixels8UC3(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask,
                                              std::vector<cv::Vec3b>& outA, std::vector<cv::Vec3b>& outB, int firstRow,
                                              int endRow, int threshold) {
    collectPairs<uint8_t, 3>(a, b, mask, outA, outB, firstRow, endRow, threshold);
}

// Goes through one-element vectors so that the shared template can serve single-channel images,
// then unpacks them onto the caller's lists.
void ColorAdjustment::collectPairedPixels16UC1(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask,
                                               std::vector<uint16_t>& outA, std::vector<uint16_t>& outB, int firstRow,
                                               int endRow, int threshold) {
    std::vector<cv::Vec<uint16_t, 1>> listA, listB;
    collectPairs<uint16_t, 1>(a, b, mask, listA, listB, firstRow, endRow, threshold);
    for (const auto& v : listA) outA.push_back(v[0]);
    for (const auto& v : listB) outB.push_back(v[0]);
}

void ColorAdjustment::collectPairedPixels16UC3(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask,
                                               std::vector<cv::Vec3w>& outA, std::vector<cv::Vec3w>& outB, int firstRow,
                                               int endRow, int threshold) {
    collectPairs<uint16_t, 3>(a, b, mask, outA, outB, firstRow, endRow, threshold);
}

// Expects float data and limits each channel by itself, hence cols · channels values per row. A
// NaN fails both comparisons and passes through unchanged.
void ColorAdjustment::clampImage(cv::Mat& image, float low, float high, int bands) {
    const int values = image.cols * image.channels();
    detail::runRowBands(image.rows, bands, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            float* p = image.ptr<float>(i);
            for (int k = 0; k < values; ++k) p[k] = p[k] > high ? high : (p[k] < low ? low : p[k]);
        }
    });
}

// Finds two gains that pull the mean brightness of the images together without straying far from
// 1. It minimises beta · ((gA − 1)² + (gB − 1)²) + alpha2 / 2 · (gA · mA − gB · mB)², scaled by N,
// by solving the 2 x 2 system of its derivatives. Unsuitable input returns gains of 1.
cv::Mat ColorAdjustment::solveGainPair(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat g = (cv::Mat_<double>(2, 1) << 1.0, 1.0);
    if (a.empty() || a.type() != CV_8UC1 || b.type() != CV_8UC1 || a.size() != b.size()) {
        LLOG(ERROR) << "vel::ColorAdjustment::solveGainPair: needs two 8-bit one-channel images of one size";
        return g;
    }
    const double N = static_cast<double>(a.rows) * a.cols;
    const double mA = cv::sum(a)[0] / N, mB = cv::sum(b)[0] / N;
    const double alpha2 = 0.02, beta = 100;
    cv::Mat_<double> M(2, 2), rhs(2, 1);
    // N is a factor of every term, so the image size cancels out. The beta terms keep the system
    // solvable even for two black images, where both gains come out as 1.
    rhs(0) = rhs(1) = 2 * beta * N;
    M(0, 0) = 2 * beta * N + alpha2 * mA * mA * N;
    M(1, 1) = 2 * beta * N + alpha2 * mB * mB * N;
    M(0, 1) = -alpha2 * mA * mB * N;
    M(1, 0) = -alpha2 * mB * mA * N;
    // Example: means 100 and 120 give, per pixel, the diagonal 400 and 488, −240 off it and 200 on
    // the right, so the gains are about 1.058 and 0.930 and the means move to about 106 and 112.
    cv::solve(M, rhs, g, cv::DECOMP_LU);
    return g;
}

// Brightens or darkens only the rim of each lens, in place. The images are the left and right
// halves of one frame; without two lens circles, or with unequal sizes or types, nothing happens
// and nothing is logged.
void ColorAdjustment::applyRadialGain(cv::Mat& a, cv::Mat& b, float gain0, float gain1) const {
    // Both halves need their lens circle.
    if (circleCentreX.size() < 2 || circleCentreY.size() < 2 || circleRadius.size() < 2 || a.type() != CV_8UC1 ||
        b.type() != CV_8UC1 || a.size() != b.size())
        return;
    const int cols = a.cols;
    for (int i = 0; i < a.rows; ++i) {
        uint8_t* pa = a.ptr<uint8_t>(i);
        uint8_t* pb = b.ptr<uint8_t>(i);
        for (int j = 0; j < cols; ++j) {
            const float dy0 = static_cast<float>(i) - circleCentreY[0], dx0 = static_cast<float>(j) - circleCentreX[0];
            const float dy1 = static_cast<float>(i) - circleCentreY[1];
            // The second image starts at column `cols` of the whole frame, and the circle centre
            // of lens 1 is counted from the frame's left edge.
            const float dx1 = static_cast<float>(j + cols) - circleCentreX[1];
            const float r0 = std::sqrt(dy0 * dy0 + dx0 * dx0) / circleRadius[0];
            const float r1 = std::sqrt(dy1 * dy1 + dx1 * dx1) / circleRadius[1];
            // The gain goes linearly from 1 at r = 0.7 to gain0 at r = 1 and continues beyond.
            // With gain0 = 1.3, r = 0.85 gives 1.15.
            if (r0 > 0.7f) pa[j] = cv::saturate_cast<uint8_t>(((gain0 - 1.0f) / 0.3f * (r0 - 0.7f) + 1.0f) * pa[j]);
            if (r1 > 0.7f) pb[j] = cv::saturate_cast<uint8_t>(((gain1 - 1.0f) / 0.3f * (r1 - 0.7f) + 1.0f) * pb[j]);
        }
    }
}

}  // namespace vel
