/*
 * Adjusts a two-lens offset until the seam bands rendered from both images agree. optimize first
 * evens out brightness, then repeatedly calls evaluate for a weighted residual and Jacobian,
 * solves for a nine-value step and applies it through Parameters. The index order of
 * Parameters::at ties together the render jobs, the Jacobian columns and the step, so the three
 * must change together. The radius table built in setOffset serves every render, which makes
 * setOffset the first call needed.
 */
#include "marker_stitcher/DirectStitcher.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "calibration/LensModel.h"
#include "row_bands/RowBands.h"
#include "marker_stitcher/SphereGeometry.h"

namespace vel {

namespace {

constexpr int kBandWidth = 1200;
constexpr float kBandLatitude = 84.5f;
constexpr int kMatchWidth = 2000;
constexpr float kMatchLatitude = 83.0f;
constexpr int kKernel = 15;
constexpr int kMaxEvaluations = 10;
// The float literal widened to double, so the divisor is the same value as the 0.01f that evaluate
// adds to an angle.
constexpr double kAngleStep = 0.01f;

// Level map taking levels of the distribution `from` to the distribution `to` (running sums).
std::array<uint8_t, 256> levelMap(const std::array<double, 256>& from, const std::array<double, 256>& to) {
    std::array<uint8_t, 256> map{};
    for (int i = 0; i < 256; ++i) {
        // Level i stays as it is when even to[0] exceeds from[i]. Otherwise the last level whose
        // sum does not exceed from[i] is taken: with to = 2, 5, 9 and from[i] = 6 the result is 1.
        // The early break relies on the sums never falling.
        int level = i;
        for (int j = 0; j < 256; ++j) {
            if (to[static_cast<size_t>(j)] <= from[static_cast<size_t>(i)]) level = j;
            if (to[static_cast<size_t>(j)] >= from[static_cast<size_t>(i)]) break;
        }
        map[static_cast<size_t>(i)] = static_cast<uint8_t>(level);
    }
    return map;
}

void applyLevelMap(cv::Mat& image, const std::array<uint8_t, 256>& map) {
    // Counts bytes across all channels, so one map serves every channel. Rows are addressed one by
    // one because a matrix may have padding between them.
    const size_t rowBytes = static_cast<size_t>(image.cols) * image.elemSize();
    for (int row = 0; row < image.rows; ++row) {
        uint8_t* p = image.ptr<uint8_t>(row);
        for (size_t k = 0; k < rowBytes; ++k) p[k] = map[p[k]];
    }
}

struct Parameters {
    std::vector<float> cx, cy, radius, ax, ay, az;
    explicit Parameters(const LensOffset& offset) {
        offset.getScaledLensCircles(cx, cy, radius);
        offset.getLensRotations(ax, ay, az);
        // Guarantees entries for lenses 0 and 1, so at() can index either; absent values become 0.
        for (auto* list : {&cx, &cy, &radius, &ax, &ay, &az}) list->resize(std::max<size_t>(list->size(), 2), 0.0f);
    }
    // Indices 0 to 2 are lens 0's circle, 3 to 5 lens 1's circle and 6 to 8 lens 1's angles; index
    // 4, for example, is cy[1]. Lens 0's angles have no index and so are written back as they were
    // read.
    float* at(int index) {
        std::vector<float>* lists[9] = {&cx, &cy, &radius, &cx, &cy, &radius, &ax, &ay, &az};
        return &(*lists[index])[index < 3 ? 0 : 1];
    }
    void writeTo(LensOffset& offset) const {
        offset.setLensCircles(cx, cy, radius);
        offset.setLensRotations(ax, ay, az);
    }
};

}  // namespace

// The table is not rebuilt when optimize replaces offset_, since the search moves only circles and
// rotations.
void DirectStitcher::setOffset(const LensOffset& offset) {
    offset_ = offset;
    int type = 0;
    offset_.getLensType(type, 0);
    buildRadiusTable(radiusTable_, tableStep_, type);
}

bool DirectStitcher::inputFits() const {
    int lenses = 0;
    offset_.getLensCount(lenses);
    if (lenses != 2 || images_.size() != 2) return false;
    const cv::Mat& a = images_[0];
    const cv::Mat& b = images_[1];
    return !a.empty() && !b.empty() && a.depth() == CV_8U && b.depth() == CV_8U && a.dims == 2 && b.dims == 2 &&
           a.channels() == b.channels() && (a.channels() == 1 || a.channels() == 3);
}

// The histograms come from the narrow bands, but the resulting map is applied to the whole image.
void DirectStitcher::matchBrightness(cv::Mat& image0, cv::Mat& image1) const {
    cv::Mat band0, band1;
    renderLatitudeBand(LensOffset(offset_), image0, band0, 0, radiusTable_, tableStep_, kMatchWidth, kMatchLatitude);
    renderLatitudeBand(LensOffset(offset_), image1, band1, 1, radiusTable_, tableStep_, kMatchWidth, kMatchLatitude);
    const int cn = image0.channels();
    std::array<double, 256> h0{}, h1{};
    double counted = 0;
    for (int row = 0; row < band0.rows && row < band1.rows; ++row) {
        const uint8_t* p0 = band0.ptr<uint8_t>(row);
        const uint8_t* p1 = band1.ptr<uint8_t>(row);
        for (int col = 0; col < band0.cols; ++col, p0 += cn, p1 += cn) {
            int s0 = 0, s1 = 0;
            bool zero = false;
            for (int c = 0; c < cn; ++c) {
                // A zero in any channel of either band drops the pixel from both histograms. Both
                // therefore hold the same number of pixels and their running sums end at the same
                // total, which makes them comparable in levelMap.
                zero = zero || p0[c] == 0 || p1[c] == 0;
                s0 += p0[c];
                s1 += p1[c];
            }
            if (zero) continue;
            h0[static_cast<size_t>(s0 / cn)] += 1;
            h1[static_cast<size_t>(s1 / cn)] += 1;
            counted += 1;
        }
    }
    // Without a shared pixel there is nothing to match; the level maps would black out a lens.
    if (counted == 0) return;
    // The brightness sums need the plain histograms, so they are taken before the next loop turns
    // those into running sums.
    double sum0 = 0, sum1 = 0;
    for (int k = 0; k < 256; ++k) {
        sum0 += k * h0[static_cast<size_t>(k)];
        sum1 += k * h1[static_cast<size_t>(k)];
    }
    for (size_t k = 1; k < 256; ++k) {
        h0[k] += h0[k - 1];
        h1[k] += h1[k - 1];
    }
    if (sum0 > sum1)
        applyLevelMap(image0, levelMap(h0, h1));
    else
        applyLevelMap(image1, levelMap(h1, h0));
}

void DirectStitcher::computeResidual(const cv::Mat& a, const cv::Mat& b, cv::Mat& out) {
    const int n = a.rows * a.cols * a.channels();
    // The filler marks entries that must not count: meanAbsResidual skips values above 255,
    // evaluate gives weight 0 above 300, and in the Jacobian two fillers cancel to 0.
    out = cv::Mat(std::max(n, 0), 1, CV_32F, cv::Scalar(1000000.0));
    if (n <= 0) return;
    const cv::Mat fa = a.isContinuous() ? a : a.clone();
    const cv::Mat fb = b.isContinuous() ? b : b.clone();
    const float* pa = fa.ptr<float>();
    const float* pb = fb.ptr<float>();
    float* r = out.ptr<float>();
    // Fills roughly the middle half: for n = 100 the entries 25 to 73.
    for (int k = n / 4; k < n - n / 4 - 1; ++k) r[k] = pa[k] - pb[k];
}

float DirectStitcher::meanAbsResidual(const cv::Mat& r) {
    double sum = 0;
    int count = 0;
    for (int k = 0; k < r.rows; ++k) {
        const float v = std::abs(r.at<float>(k));
        if (v <= 255) {
            sum += v;
            ++count;
        }
    }
    // The extra one avoids division by zero when no entry qualifies; residuals 3 and -5 give 8 /
    // 3.
    return static_cast<float>(sum / (count + 1));
}

void DirectStitcher::evaluate(const LensOffset& work, cv::Mat& jacobian, cv::Mat& residual) const {
    struct Render {
        int lens;
        int parameter;  // -1: none
    };
    // Entries 0 and 1 are the unmoved bands; entry 2 + i moves parameter i and renders only the
    // lens that parameter belongs to.
    static const Render kRenders[11] = {{0, -1}, {1, -1}, {0, 0}, {0, 1}, {0, 2}, {1, 3},
                                        {1, 4},  {1, 5},  {1, 6}, {1, 7}, {1, 8}};
    const int cn = images_[0].channels();
    cv::Mat bands[11];
    const auto renderOne = [&](int i) {
        const Render& job = kRenders[i];
        LensOffset copy(work);
        if (job.parameter >= 0) {
            Parameters p(work);
            *p.at(job.parameter) += job.parameter < 6 ? 1.0f : 0.01f;
            p.writeTo(copy);
        }
        cv::Mat band;
        renderLatitudeBand(copy, images_[static_cast<size_t>(job.lens)], band, job.lens, radiusTable_, tableStep_,
                           kBandWidth, kBandLatitude);
        // Converting to float before the blur keeps fractions of a level, which small parameter
        // steps would otherwise lose to rounding.
        band.convertTo(band, CV_MAKETYPE(CV_32F, cn));
        cv::GaussianBlur(band, band, cv::Size(kKernel, kKernel), kKernel / 2, kKernel / 2, cv::BORDER_REFLECT_101);
        // Each job writes only its own slot and otherwise reads shared data, so no lock is needed.
        bands[i] = band;
    };
    detail::runOnePerThread(11, renderOne);

    computeResidual(bands[0], bands[1], residual);
    const int n = residual.rows;
    jacobian = cv::Mat::zeros(n, 9, CV_32F);
    for (int i = 0; i < 9; ++i) {
        cv::Mat ri;
        // The moved band is compared with the other lens's unmoved one, always as lens 0 minus
        // lens 1, so the sign matches the base residual.
        if (i < 3)
            computeResidual(bands[2 + i], bands[1], ri);
        else
            computeResidual(bands[0], bands[2 + i], ri);
        const double step = i < 6 ? 1.0 : kAngleStep;
        // Needs the unweighted residual, so the columns are finished before the weighting below
        // changes it in place.
        cv::Mat column = (ri - residual) / step;
        column.copyTo(jacobian.col(i));
    }
    // Limits the pull of large differences: a mean of 8 gives t = 4, and a residual of 10 then
    // gets weight 0.4 and becomes 4. The Jacobian row takes the same weight to stay consistent
    // with its residual.
    const float t = std::min(0.5f * meanAbsResidual(residual), 30.0f);
    float* r = residual.ptr<float>();
    for (int j = 0; j < n; ++j) {
        const float magnitude = std::abs(r[j]);
        if (!(magnitude > t)) continue;
        const double w = magnitude > 300 ? 0.0 : static_cast<double>(t / magnitude);
        r[j] = static_cast<float>(w * r[j]);
        float* row = jacobian.ptr<float>(j);
        for (int i = 0; i < 9; ++i) row[i] = static_cast<float>(row[i] * w);
    }
}

void DirectStitcher::optimize() {
    evaluations_ = 0;
    if (!inputFits()) return;
    matchBrightness(images_[0], images_[1]);
    LensOffset best(offset_);
    LensOffset work(offset_);
    float bestCost = 3.4028235e38f;
    float prevCost = 1e16f;
    for (int k = 1; k <= kMaxEvaluations; ++k) {
        cv::Mat jacobian, residual;
        evaluate(work, jacobian, residual);
        ++evaluations_;
        const cv::Mat jt = jacobian.t();
        // The small diagonal term keeps the matrix invertible when a parameter has no effect on
        // the bands and its column is all zero.
        const cv::Mat normal = jt * jacobian + 1e-4 * cv::Mat::eye(9, 9, CV_32F);
        const cv::Mat delta = normal.inv(cv::DECOMP_LU) * (jt * residual);
        const float cost = static_cast<float>(residual.dot(residual) / residual.rows);
        // Stores the offset that was just evaluated. A worse cost does not undo the step; the run
        // goes on from there while best keeps the earlier result.
        if (cost < bestCost) {
            best = work;
            if (cost < 1e-16f) break;
            bestCost = cost;
        } else if (std::abs(prevCost - cost) < 1e-16f) {
            break;
        }
        // A further step would never be evaluated, so none is taken after the last round.
        if (k == kMaxEvaluations) break;
        Parameters p(work);
        for (int i = 0; i < 9; ++i) *p.at(i) -= delta.at<float>(i);
        p.writeTo(work);
        prevCost = cost;
    }
    offset_ = best;
}

void directStitch(LensOffset& offset, const std::vector<std::vector<cv::Mat>>& frames) {
    DirectStitcher stitcher;
    stitcher.setOffset(offset);
    // The stitcher keeps its offset between frames, so each one continues from the last result; a
    // frame with unsuitable images passes it on unchanged. The brightness match writes into the
    // caller's pixels, because copied cv::Mat headers share their data.
    for (const std::vector<cv::Mat>& frame : frames) {
        stitcher.setImages(frame);
        stitcher.optimize();
        offset = stitcher.getOffset();
    }
}

}  // namespace vel
