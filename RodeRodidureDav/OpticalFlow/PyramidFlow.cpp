/*
 * Estimates dense flow at half size and scales the result back up. calc builds matching pyramids
 * of both images, and of the prior and mask when a mask is given, then runs refineLevel from the
 * coarsest level to the finest. The first level starts from a block match, later ones from the
 * enlarged result of the level before. Both sweeps update the flow in place, so their visiting
 * order is part of the algorithm. With a mask, pixels whose mask is 0 are pulled back toward the
 * previous flow between levels and once more at full size.
 */
#include "PyramidFlow.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "FlowCheck.h"
#include "remap/PixelSampler.h"

namespace vel {
namespace {

const char* const kCalcName = "vel::PyramidFlow::calc";

#define VEL_PYRAMID_CHECK(expr) VEL_FLOW_CHECK_TEXT(expr, #expr, kCalcName)

// Size ratio of neighbouring levels. calc divides vectors by the same constant when it moves to a
// finer level, so sizes and vector lengths stay in step.
constexpr float kScale = 0.9f;
constexpr float kStep = 0.001f;  // numerical gradient step, both axes
constexpr int kMaxLevels = 1000;

}  // namespace

// One pyramid level's images and gradients.
struct PyramidFlow::Level {
    cv::Mat I0, I1, I0x, I0y, I1x, I1y;
    cv::Mat I1Samples;  // I1, I1x and I1y interleaved: one bilinear sample reads all three
    // Columns of this level. pixelCost divides displacements by it, so a shift by the same
    // fraction of the image costs the same on each level.
    float width;
};

PyramidFlow::PyramidFlow() : searchMode_(5) {}
PyramidFlow::~PyramidFlow() = default;

void PyramidFlow::setSearchMode(int mode) { searchMode_ = mode; }

// The far edges are exclusive: mode 5 tries -5 to 4 on both axes, mode 1 tries 0 to 5 across and
// -1 to 1 down. The empty default makes initialMatch keep zero displacement.
cv::Rect PyramidFlow::searchWindow(int mode) {
    switch (mode) {
        case 1: return {0, -1, 6, 3};
        case 2: return {-1, 0, 3, 6};
        case 3: return {-5, -1, 6, 3};
        case 4: return {-1, -5, 3, 6};
        case 5: return {-5, -5, 10, 10};
        default: return {};
    }
}

// Sizes depend only on the input size, so images, prior and mask of one size give equally many
// levels of equal sizes, and calc can index them together. A height of 40 gives 40, 36, 32, 29, 26
// if the width allows; the next would be 23, which ends the loop.
std::vector<cv::Mat> PyramidFlow::buildPyramid(const cv::Mat& image) {
    std::vector<cv::Mat> levels{image};
    while (int(levels.size()) < kMaxLevels) {
        const cv::Mat& last = levels.back();
        const int rows = int(std::floor(float(last.rows) * kScale + 0.5f));
        const int cols = int(std::floor(float(last.cols) * kScale + 0.5f));
        if (rows <= 24 || cols <= 24) break;
        cv::Mat next;
        cv::resize(last, next, cv::Size(cols, rows), 0, 0, cv::INTER_LINEAR);
        levels.push_back(next);
    }
    return levels;
}

void PyramidFlow::calc(const cv::Mat& first, const cv::Mat& second, cv::Mat& flow, const cv::Mat& mask) const {
    // Below 2 pixels a side the halved working size would be 0.
    VEL_PYRAMID_CHECK(first.cols >= 2 && first.rows >= 2);
    VEL_PYRAMID_CHECK(first.channels() == 1 && second.channels() == 1 && !second.empty());
    const bool withMask = !mask.empty();
    if (withMask) {
        VEL_PYRAMID_CHECK(mask.type() == CV_8UC1 && mask.size() == first.size());
        VEL_PYRAMID_CHECK(flow.type() == CV_32FC2 && flow.size() == first.size());
    }
    const int W = first.cols, H = first.rows;
    const cv::Size work(int(float(W) * 0.5f), int(float(H) * 0.5f));

    cv::Mat I0, I1;
    cv::resize(first, I0, work, 0, 0, cv::INTER_CUBIC);
    cv::resize(second, I1, work, 0, 0, cv::INTER_CUBIC);
    I0.convertTo(I0, CV_32F, 1.0 / 255);
    I1.convertTo(I1, CV_32F, 1.0 / 255);

    cv::Mat halfMask, halfPrior, previous;
    if (withMask) {
        cv::resize(mask, halfMask, work, 0, 0, cv::INTER_LINEAR);
        cv::resize(flow, halfPrior, work, 0, 0, cv::INTER_LINEAR);
        // Vectors are in pixels, so they shrink with the image. With H = 101 the working height is
        // 50 and the factor about 0.495, used for both components.
        halfPrior.convertTo(halfPrior, -1, float(work.height) / float(H));
        // The last blur writes into flow, so the incoming vectors are copied for the final blend.
        previous = flow.clone();
    }
    cv::GaussianBlur(I0, I0, cv::Size(5, 5), 0.25);
    cv::GaussianBlur(I1, I1, cv::Size(5, 5), 0.25);

    const std::vector<cv::Mat> pyr0 = buildPyramid(I0), pyr1 = buildPyramid(I1);
    const int L = int(pyr0.size());
    std::vector<cv::Mat> priors(L), masks(L);
    if (withMask) {
        priors = buildPyramid(halfPrior);
        masks = buildPyramid(halfMask);
        // Resizing changed only the grid; this brings the vectors to the pixel units of level l.
        // Level 0 already has them. Without a mask the priors stay empty, which turns the prior
        // candidates off in the sweeps.
        for (int l = 1; l < L; ++l) priors[l].convertTo(priors[l], -1, float(priors[l].rows) / float(priors[0].rows));
    }

    cv::Mat current;
    for (int l = L - 1; l >= 0; --l) {
        refineLevel(pyr0[l], pyr1[l], current, priors[l]);
        if (l > 0) {
            cv::resize(current, current, pyr0[l - 1].size(), 0, 0, cv::INTER_CUBIC);
            current.convertTo(current, -1, 1.0f / kScale);
            // Done before the finer level is refined, so its sweeps start from the damped flow and
            // can still move it.
            if (!masks[l - 1].empty()) blendTowardPrior(current, priors[l - 1], masks[l - 1]);
        }
    }
    cv::resize(current, current, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
    // Back from half-size pixels to full-size pixels.
    current.convertTo(current, -1, 2.0f);
    cv::GaussianBlur(current, flow, cv::Size(3, 3), 1.0);
    if (withMask) blendTowardPrior(flow, previous, mask);
}

void PyramidFlow::refineLevel(const cv::Mat& I0, const cv::Mat& I1, cv::Mat& flow, const cv::Mat& prior) const {
    Level l;
    l.I0 = I0;
    l.I1 = I1;
    l.width = float(I0.cols);
    cv::Mat* gradients[4] = {&l.I0x, &l.I0y, &l.I1x, &l.I1y};
    for (int k = 0; k < 4; ++k) {
        const cv::Mat& image = k < 2 ? I0 : I1;
        const bool alongX = k % 2 == 0;
        // Kernel size 1 gives the plain difference of the next and previous pixel, without
        // smoothing across; the blur below does the smoothing.
        cv::Sobel(image, *gradients[k], CV_32F, alongX ? 1 : 0, alongX ? 0 : 1, 1, 1, 0, cv::BORDER_REPLICATE);
        cv::GaussianBlur(*gradients[k], *gradients[k], cv::Size(3, 3), 0.5);
    }
    cv::merge(std::vector<cv::Mat>{l.I1, l.I1x, l.I1y}, l.I1Samples);
    // Empty only on the coarsest level; on finer ones calc passes the enlarged flow.
    if (flow.empty()) {
        flow.create(I0.size(), CV_32FC2);
        flow.setTo(cv::Scalar::all(0));
        initialMatch(I0, I1, flow);
    }
    cv::Mat smooth;
    // Taken once before the sweeps, so both are held to the same smooth reference while flow
    // changes under them.
    cv::GaussianBlur(flow, smooth, cv::Size(15, 15), 8.0);
    sweepForward(l, flow, prior, smooth);
    cv::medianBlur(flow, flow, 5);
    sweepBackward(l, flow, prior, smooth);
    cv::medianBlur(flow, flow, 5);
}

void PyramidFlow::initialMatch(const cv::Mat& I0, const cv::Mat& I1, cv::Mat& flow) const {
    cv::Mat sum0, sum1;
    cv::integral(I0, sum0, CV_32F);
    cv::integral(I1, sum1, CV_32F);
    // Ratio of total brightness. Scaling I1 by it keeps an exposure difference between the images
    // from dominating the patch costs.
    const float ratio = sum0.at<float>(sum0.rows - 1, sum0.cols - 1) / sum1.at<float>(sum1.rows - 1, sum1.cols - 1);
    cv::Mat I1n;
    I1.convertTo(I1n, -1, ratio);
    const cv::Rect window = searchWindow(searchMode_);
    for (int y = 0; y < I0.rows; ++y) {
        cv::Vec2f* f = flow.ptr<cv::Vec2f>(y);
        for (int x = 0; x < I0.cols; ++x) {
            int bestX = x, bestY = y;
            // Staying put gets a 20 percent discount: if it costs 0.10, a displacement must cost
            // less than 0.08 to win. This keeps weakly textured areas at zero.
            float best = 0.8f * patchCost(I0, I1n, x, y, x, y);
            for (int dy = window.y; dy < window.y + window.height; ++dy) {
                for (int dx = window.x; dx < window.x + window.width; ++dx) {
                    const int cx = x + dx, cy = y + dy;
                    if (cx < 0 || cy < 0 || cx >= I1n.cols || cy >= I1n.rows) continue;
                    const float cost = patchCost(I0, I1n, x, y, cx, cy);
                    if (cost < best) {
                        best = cost;
                        bestX = cx;
                        bestY = cy;
                    }
                }
            }
            f[x] = cv::Vec2f(float(bestX - x), float(bestY - y));
        }
    }
}

// Mean absolute difference over 5 x 5 pixels, raised with distance. Pixels outside I0 are skipped
// and those outside I1 are clamped to its edge; the centre lies inside I0, so count is at least 1.
// A shift of (3, 4) has length 5 and doubles the cost.
float PyramidFlow::patchCost(const cv::Mat& I0, const cv::Mat& I1, int x0, int y0, int x1, int y1) {
    float sum = 0.0f;
    int count = 0;
    for (int i = -2; i <= 2; ++i) {
        const int r0 = y0 + i;
        if (r0 < 0 || r0 >= I0.rows) continue;
        const float* a = I0.ptr<float>(r0);
        const float* b = I1.ptr<float>(std::min(std::max(y1 + i, 0), I1.rows - 1));
        for (int j = -2; j <= 2; ++j) {
            const int c0 = x0 + j;
            if (c0 < 0 || c0 >= I0.cols) continue;
            sum += std::fabs(a[c0] - b[std::min(std::max(x1 + j, 0), I1.cols - 1)]);
            ++count;
        }
    }
    const float d = std::sqrt(float((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)));
    return sum / float(count) * (1.0f + d / 5.0f);
}

// Mismatch of brightness and gradients at the displaced position, plus a weak pull toward the
// smoothed flow s and a penalty on length. Vertical motion is charged ten times as much as
// horizontal: at width 100, 10 pixels down cost 0.05 and 10 across 0.005.
float PyramidFlow::pixelCost(const Level& l, int x, int y, cv::Vec2f uv, cv::Vec2f s) {
    cv::Vec3f sampled;
    detail::sampleBilinear<float, 3, false, false, false>(l.I1Samples, cv::Vec2f(float(x) + uv[0], float(y) + uv[1]),
                                                          sampled, 3);
    const float dI = l.I0.ptr<float>(y)[x] - sampled[0];
    const float dX = l.I0x.ptr<float>(y)[x] - sampled[1];
    const float dY = l.I0y.ptr<float>(y)[x] - sampled[2];
    const float du = uv[0] - s[0], dv = uv[1] - s[1];
    return std::sqrt(0.005f * dI * dI + dX * dX + dY * dY) + 0.001f * std::sqrt(du * du + dv * dv) +
           0.5f * std::fabs(uv[1]) / l.width + 0.05f * std::fabs(uv[0]) / l.width;
}

// Forward differences, so c must be the cost at exactly this uv and s.
cv::Vec2f PyramidFlow::costGradient(const Level& l, int x, int y, cv::Vec2f uv, cv::Vec2f s, float c) {
    const float gu = (pixelCost(l, x, y, uv + cv::Vec2f(kStep, 0.0f), s) - c) / kStep;
    const float gv = (pixelCost(l, x, y, uv + cv::Vec2f(0.0f, kStep), s) - c) / kStep;
    return {gu, gv};
}

namespace {

// One pixel of a sweep: adopt the cheapest of the candidates, then one gradient step.
template <class Cost, class Gradient>
inline void relaxPixel(cv::Vec2f& f, cv::Vec2f s, const cv::Vec2f* const* candidates, int count, Cost cost,
                       Gradient gradient) {
    float c = cost(f, s);
    for (int k = 0; k < count; ++k) {
        const float ck = cost(*candidates[k], s);
        if (ck < c) {
            f = *candidates[k];
            c = ck;
        }
    }
    // c belongs to the vector just adopted, as costGradient requires. The step is half the
    // gradient: a slope of 0.02 moves the component by 0.01 pixel.
    f -= 0.5f * gradient(f, s, c);
}

}  // namespace

// Left and upper neighbours were already updated in this sweep, so a good vector can travel right
// and down across the whole image in one pass. That dependency rules out running rows in parallel.
// At most five candidates arise: the prior here, and the flow and prior at each of the two
// neighbours.
void PyramidFlow::sweepForward(const Level& l, cv::Mat& flow, const cv::Mat& prior, const cv::Mat& smooth) {
    const bool withPrior = !prior.empty();
    for (int y = 0; y < flow.rows; ++y) {
        cv::Vec2f* f = flow.ptr<cv::Vec2f>(y);
        const cv::Vec2f* up = y > 0 ? flow.ptr<cv::Vec2f>(y - 1) : nullptr;
        const cv::Vec2f* p = withPrior ? prior.ptr<cv::Vec2f>(y) : nullptr;
        const cv::Vec2f* pUp = withPrior && y > 0 ? prior.ptr<cv::Vec2f>(y - 1) : nullptr;
        const cv::Vec2f* s = smooth.ptr<cv::Vec2f>(y);
        for (int x = 0; x < flow.cols; ++x) {
            const cv::Vec2f* candidates[5];
            int n = 0;
            if (withPrior) candidates[n++] = &p[x];
            if (x > 0) {
                candidates[n++] = &f[x - 1];
                if (withPrior) candidates[n++] = &p[x - 1];
            }
            if (y > 0) {
                candidates[n++] = &up[x];
                if (withPrior) candidates[n++] = &pUp[x];
            }
            relaxPixel(
                f[x], s[x], candidates, n, [&](cv::Vec2f uv, cv::Vec2f sm) { return pixelCost(l, x, y, uv, sm); },
                [&](cv::Vec2f uv, cv::Vec2f sm, float c) { return costGradient(l, x, y, uv, sm, c); });
        }
    }
}

// Mirror of sweepForward: starting at the bottom right, it carries vectors left and up, where the
// first sweep could not take them.
void PyramidFlow::sweepBackward(const Level& l, cv::Mat& flow, const cv::Mat& prior, const cv::Mat& smooth) {
    const bool withPrior = !prior.empty();
    for (int y = flow.rows - 1; y >= 0; --y) {
        cv::Vec2f* f = flow.ptr<cv::Vec2f>(y);
        const bool hasDown = y < flow.rows - 1;
        const cv::Vec2f* down = hasDown ? flow.ptr<cv::Vec2f>(y + 1) : nullptr;
        const cv::Vec2f* p = withPrior ? prior.ptr<cv::Vec2f>(y) : nullptr;
        const cv::Vec2f* pDown = withPrior && hasDown ? prior.ptr<cv::Vec2f>(y + 1) : nullptr;
        const cv::Vec2f* s = smooth.ptr<cv::Vec2f>(y);
        for (int x = flow.cols - 1; x >= 0; --x) {
            const cv::Vec2f* candidates[5];
            int n = 0;
            if (withPrior) candidates[n++] = &p[x];
            if (x < flow.cols - 1) {
                candidates[n++] = &f[x + 1];
                if (withPrior) candidates[n++] = &p[x + 1];
            }
            if (hasDown) {
                candidates[n++] = &down[x];
                if (withPrior) candidates[n++] = &pDown[x];
            }
            relaxPixel(
                f[x], s[x], candidates, n, [&](cv::Vec2f uv, cv::Vec2f sm) { return pixelCost(l, x, y, uv, sm); },
                [&](cv::Vec2f uv, cv::Vec2f sm, float c) { return costGradient(l, x, y, uv, sm, c); });
        }
    }
}

// Where the mask is 0, a tenth of the new estimate remains: a new 2 against a prior 1 gives 1.1.
// Any other mask value leaves the new flow alone.
void PyramidFlow::blendTowardPrior(cv::Mat& flow, const cv::Mat& prior, const cv::Mat& mask) {
    for (int y = 0; y < flow.rows; ++y) {
        cv::Vec2f* f = flow.ptr<cv::Vec2f>(y);
        const cv::Vec2f* p = prior.ptr<cv::Vec2f>(y);
        const uchar* m = mask.ptr<uchar>(y);
        for (int x = 0; x < flow.cols; ++x) {
            if (m[x] == 0) f[x] = 0.1f * f[x] + 0.9f * p[x];
        }
    }
}

}  // namespace vel
