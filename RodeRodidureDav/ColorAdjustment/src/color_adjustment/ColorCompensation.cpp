// Per-frame colour compensation between the two lenses: gain ramps from windowed column means of
// the overlap (method 1), or one tone curve per lens fitted to paired samples (method 2).
#include <algorithm>
#include <cmath>

#include "LensGain.h"
#include "color_adjustment/ColorAdjustment.h"
#include "llog/llog.h"
#include "row_bands/RowBands.h"
#include "remap/ParallelRemap.h"

namespace vel {

namespace {

// Adds into meansA and meansB, which the caller must have zeroed, then divides them in place.
// Entries beyond the image's channels stay 0.
template <class T>
void pairedMeansOf(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, int first, int end, int threshold,
                   int rowFirst, int rowEnd, double meansA[4], double meansB[4]) {
    const int W = a.cols, C = std::min(a.channels(), 4), step = a.channels();
    // The window as at most two runs of whole columns, the grid wrapping around its width.
    int runs[3][2] = {};
    int n = 0;
    for (int c = first; c < end && n < 3;) {
        // The second modulo is needed because % keeps the sign in C++. With W = 100 the window −3
        // to 3 gives the runs 97–99 and 0–2.
        const int col = ((c % W) + W) % W;
        const int length = std::min(end - c, W - col);
        runs[n][0] = col, runs[n][1] = col + length, ++n;
        c += length;
    }
    double count = 0;
    for (int i = rowFirst; i < rowEnd; ++i) {
        const uint8_t* m = mask.ptr<uint8_t>(i);
        const T* ra = a.ptr<T>(i);
        const T* rb = b.ptr<T>(i);
        for (int r = 0; r < n; ++r)
            for (int col = runs[r][0]; col < runs[r][1]; ++col) {
                if (!m[col]) continue;
                const T* pa = ra + col * step;
                const T* pb = rb + col * step;
                int d = 0;
                for (int k = 0; k < C; ++k)
                    d = std::max(d, std::abs(static_cast<int>(pa[k]) - static_cast<int>(pb[k])));
                // The worst channel decides, and a difference equal to the threshold is already
                // too much: at 255 an 8-bit pair of 0 and 255 is still dropped.
                if (d >= threshold) continue;
                for (int k = 0; k < C; ++k) {
                    meansA[k] += pa[k];
                    meansB[k] += pb[k];
                }
                ++count;
            }
    }
    // Without a counted pair the means stay 0, and callers have to allow for that.
    if (count > 0)
        for (int k = 0; k < 4; ++k) meansA[k] /= count, meansB[k] /= count;
}

}  // namespace

// Zeroes the results before checking anything, so mismatched inputs or a depth other than 8 or 16
// bits unsigned yield zeros and not stale values. Columns wrap around the width; rows do not, and
// rowEnd is cut to the image while rowFirst must be a valid row.
void detail::pairedMeansInWindow(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, int first, int end,
                                 int threshold, int rowFirst, int rowEnd, double meansA[4], double meansB[4]) {
    std::fill(meansA, meansA + 4, 0.0);
    std::fill(meansB, meansB + 4, 0.0);
    if (a.empty() || a.size() != b.size() || a.type() != b.type() || mask.type() != CV_8UC1 || mask.rows < a.rows ||
        mask.cols < a.cols)
        return;
    rowEnd = std::min(rowEnd, a.rows);
    if (a.depth() == CV_8U)
        pairedMeansOf<uint8_t>(a, b, mask, first, end, threshold, rowFirst, rowEnd, meansA, meansB);
    else if (a.depth() == CV_16U)
        pairedMeansOf<uint16_t>(a, b, mask, first, end, threshold, rowFirst, rowEnd, meansA, meansB);
}

namespace {

// The largest channel difference of two mean triples, plus a margin, as an int.
int adaptiveThreshold(const double* m0, const double* m1, double margin) {
    double d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(m0[c] - m1[c]));
    // Example: means (100, 110, 90) and (104, 118, 95) with margin 30 give 8 + 30 = 38. Any
    // fraction is cut off.
    return static_cast<int>(d + margin);
}

}  // namespace

// Counts how many rows a row lies past the start of the ramp, never below 0. With 1000 rows and q
// = 4 the ramp starts 250 rows in: row 600 gives 350 toward the last row and 1000 − 600 − 1 − 250
// = 149 toward the first.
int detail::gainRampLength(int row, int rows, float q, bool towardLastRow) {
    const float start = static_cast<float>(rows) / q;
    const float t = towardLastRow ? static_cast<float>(row) - start : static_cast<float>(rows - row - 1) - start;
    return t > 0 ? static_cast<int>(t) : 0;
}

void ColorAdjustment::pairedMeans(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask, int first, int end,
                                  int threshold, double meansA[4], double meansB[4]) {
    detail::pairedMeansInWindow(a, b, mask, first, end, threshold, 0, a.rows, meansA, meansB);
}

// Measures one pair of frames and refreshes the gain maps or the tone tables, depending on
// compensationMode. Other modes return silently, while missing maps or unsuitable images are
// logged and leave the previous results in place.
void ColorAdjustment::update(std::vector<cv::Mat>& images) {
    if (compensationMode != 1 && compensationMode != 2) return;
    if (rotatedLensMaps.size() < 2 || rotatedMasks.size() != 2 || overlapMask.empty()) {
        LLOG(ERROR) << "vel::ColorAdjustment::update: not set up for two lenses, nothing measured";
        return;
    }
    if (images.size() != 2 || images[0].empty() || images[1].type() != images[0].type() ||
        (images[0].type() != CV_8UC3 && images[0].type() != CV_16UC1)) {
        LLOG(ERROR) << "vel::ColorAdjustment::update: needs two images, both 8-bit BGR or both 16-bit one-channel; "
                       "nothing measured";
        return;
    }
    if (compensationMode == 1)
        computeGainMaps(images);
    else
        computeToneLuts(images);
}

void ColorAdjustment::makeLensImages(const std::vector<cv::Mat>& images, std::vector<cv::Mat>& lensImages) const {
    const int type = images[0].type();
    // Sized before the threads start, so that each one assigns its own element without the vector
    // moving.
    lensImages.assign(images.size(), cv::Mat());
    detail::runOnePerThread(static_cast<int>(images.size()), [&](int a) {
        cv::Mat image = cv::Mat::zeros(rotatedLensMaps[a].size(), type);
        // The lens maps hold x / width, as the template blend reads them: read at x / width · width.
        cv::Mat at;
        // Scales both channels by that image's own size: x = 0.25 in a 4000-pixel-wide image
        // becomes 1000.
        cv::multiply(rotatedLensMaps[a], cv::Scalar(images[a].cols, images[a].rows), at);
        if (type == CV_8UC3)
            remapParallelMasked8UC3(images[a], image, at, overlapMask, 0, 0, 8);
        else if (type == CV_16UC1)
            remapParallelMasked16UC1(images[a], image, at, overlapMask, 0, 0, 8);
        lensImages[a] = image;
    });
}

// Measures both lenses around each column of the rotated grid, smooths the means, turns them into
// gains that ramp along the rows, rotates the result back and finally applies the radial weights.
void ColorAdjustment::computeGainMaps(std::vector<cv::Mat>& images) {
    std::vector<cv::Mat> lens;
    makeLensImages(images, lens);
    const int W = rotatedMasks[0].cols, H = rotatedMasks[1].rows;
    // Half the window width: W = 2000 gives 50, and column i is measured over i − 50 to i + 49.
    const int h = (W / 20) / 2;
    const bool deep = images[0].type() == CV_16UC1;
    const int T1 = deep ? 10000 : 255;
    const double D = deep ? 1000 : 30;
    // The columns are independent; the bands only share the work out.
    const int bands = 8;
    // Sized up front and indexed by column, so the bands write to separate elements and need no
    // lock.
    std::vector<cv::Vec3f> columnMeans[2] = {std::vector<cv::Vec3f>(W), std::vector<cv::Vec3f>(W)};
    detail::runRowBands(W, bands, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            double m0[4], m1[4];
            detail::pairedMeansInWindow(lens[0], lens[1], overlapMask, i - h, i + h, T1, overlapFirstRow, overlapEndRow,
                                        m0, m1);
            // As in adjust, the first pass with its wide limit only sets the limit of the second,
            // which overwrites m0 and m1.
            const int T2 = adaptiveThreshold(m0, m1, D);
            detail::pairedMeansInWindow(lens[0], lens[1], overlapMask, i - h, i + h, T2, overlapFirstRow, overlapEndRow,
                                        m0, m1);
            for (int c = 0; c < 3; ++c) {
                columnMeans[0][i][c] = static_cast<float>(m0[c]);
                columnMeans[1][i][c] = static_cast<float>(m1[c]);
            }
        }
    });
    for (cv::Mat& g : gainMaps) g.setTo(cv::Scalar::all(1.0));
    // A rampRatio of 0.5 gives q = 4, so the ramp starts a quarter of the height in from the edge.
    const float q = 1.0f / ((1.0f - rampRatio) * 0.5f);
    // Lens 0 lies above the seam in the rotated grid, lens 1 below: each lens's correction is 1
    // from H / q rows into its own side and grows to the full one at the seam.
    const bool towardLastRow[2] = {true, false};
    detail::runRowBands(W, bands, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            cv::Vec3f m[2];
            for (int a = 0; a < 2; ++a) {
                cv::Vec3f sum(0, 0, 0);
                // A 21-column box average that wraps around the width, so column 0 also draws on
                // the last ten columns and no step appears where the panorama closes.
                for (int j = -10; j <= 10; ++j) sum += columnMeans[a][((i + j) % W + W) % W];
                for (int c = 0; c < 3; ++c) m[a][c] = static_cast<float>(sum[c] * (1.0 / 21));
            }
            cv::Vec3f slope[2];
            for (int c = 0; c < 3; ++c) {
                float avg = (m[0][c] + m[1][c]) * 0.5f;
                // Avoids dividing by 0 when nothing was counted, and for channels 1 and 2 of
                // one-channel images, whose means are always 0.
                if (!(avg > 0)) avg = 1.0f;
                // Example with H = 1000, q = 4 and means 90 and 110: the average is 100, the
                // slopes are ±0.0004, and at the seam, 250 rows up the ramp, the gains are 1.1 and
                // 0.9. Both lenses then come to 99.
                for (int a = 0; a < 2; ++a) slope[a][c] = static_cast<float>((1.0f - m[a][c] / avg) * 4.0f * (1.0 / H));
            }
            for (int k = 0; k < H; ++k) {
                for (int a = 0; a < 2; ++a) {
                    const float t = static_cast<float>(detail::gainRampLength(k, H, q, towardLastRow[a]));
                    cv::Vec3f& g = gainMaps[a].ptr<cv::Vec3f>(k)[i];
                    // The ramp goes on past the seam, where a falling one could drop below 0; the
                    // floor prevents negative gains.
                    for (int c = 0; c < 3; ++c) g[c] = std::max(0.0f, 1.0f + t * slope[a][c]);
                }
            }
        }
    });
    for (cv::Mat& view : gainMaps) {
        // The remap reads from a copy because its target is the same view; in place it would read
        // pixels already overwritten.
        const cv::Mat rotated = view.clone();
        remapParallel32FC3(rotated, view, rotateMapMinus90, 0, 0, 8);
    }
    // Weights whose size differs from the stack are skipped without a message.
    if (radialWeighting && radialWeights.rows == gainMapStack.rows && radialWeights.cols == gainMapStack.cols) {
        for (int i = 0; i < gainMapStack.rows; ++i) {
            cv::Vec3f* g = gainMapStack.ptr<cv::Vec3f>(i);
            const float* w = radialWeights.ptr<float>(i);
            for (int j = 0; j < gainMapStack.cols; ++j) g[j] *= w[j];
        }
    }
}

// Collects the overlap pixels on which both lenses roughly agree, estimates one gain per lens from
// them and stores each gain as a lookup table.
void ColorAdjustment::computeToneLuts(std::vector<cv::Mat>& images) {
    std::vector<cv::Mat> lens;
    makeLensImages(images, lens);
    // A 16-bit pair passes the checks in update but ends here, leaving the tables as they were.
    if (images[0].type() != CV_8UC3) return;
    const int W = overlapMask.cols;
    const int h = W / 40;
    // Windows of consecutive columns per band; the bands' lists are joined in column order.
    constexpr int kBands = 8;
    std::vector<uint8_t> bandSamples[kBands][2];
    // Must equal the width of the bands that runRowBands cuts, since first / bandWidth selects the
    // list: W = 1000 gives 125, and the band starting at 250 writes to list 2. Two bands sharing a
    // list would race.
    const int bandWidth = (W + kBands - 1) / kBands;
    detail::runRowBands(W, kBands, detail::BandRounding::Up, [&](int first, int last) {
        std::vector<uint8_t>* out = bandSamples[first / bandWidth];
        for (int i = first; i < last; ++i) {
            double m0[4], m1[4];
            detail::pairedMeansInWindow(lens[0], lens[1], overlapMask, i - h, i + h, 255, overlapFirstRow,
                                        overlapEndRow, m0, m1);
            const int T = adaptiveThreshold(m0, m1, 30);
            // Neighbouring windows overlap, so a pixel pair is collected once for every window
            // that covers and admits it, which gives pairs weight by how many windows accept them.
            for (int c = i - h; c < i + h; ++c) {
                const int col = ((c % W) + W) % W;
                for (int r = overlapFirstRow; r < overlapEndRow; ++r) {
                    if (!overlapMask.ptr<uint8_t>(r)[col]) continue;
                    const cv::Vec3b p0 = lens[0].ptr<cv::Vec3b>(r)[col], p1 = lens[1].ptr<cv::Vec3b>(r)[col];
                    int d = 0;
                    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(p0[k] - p1[k]));
                    if (d >= T) continue;
                    // Both lists grow together, so the same index refers to the same pixel and
                    // channel in either lens.
                    out[0].insert(out[0].end(), {p0[0], p0[1], p0[2]});
                    out[1].insert(out[1].end(), {p1[0], p1[1], p1[2]});
                }
            }
        }
    });
    std::vector<std::vector<uint8_t>> samples(2);
    for (auto& band : bandSamples)
        for (int k = 0; k < 2; ++k) samples[k].insert(samples[k].end(), band[k].begin(), band[k].end());
    std::vector<double> gains;
    // The second argument is the same lists swapped, which sets each lens's samples against those
    // of the other lens.
    estimateLensGains(samples, {samples[1], samples[0]}, gains);
    const auto table = [](double gain) {
        const cv::Mat lut = makeGainLut(gain);
        return std::vector<cv::Vec3b>(lut.begin<cv::Vec3b>(), lut.end<cv::Vec3b>());
    };
    toneLut0 = table(gains[0]);
    toneLut1 = table(gains[1]);
}

}  // namespace vel
