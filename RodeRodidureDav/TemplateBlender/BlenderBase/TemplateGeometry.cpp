// The template geometry of TemplateBlenderImpl: direction map, fisheye maps, alphas, lens mask,
// stereo weight and the coordinate functions the blend tasks use.
#include <algorithm>
#include <cmath>
#include <thread>

#include "BlenderBase/TemplateBlenderImpl.h"
#include "calibration/Geometry.h"
#include "row_bands/RowBands.h"
#include "marker_stitcher/SphereGeometry.h"
#include "remap/PixelSampler.h"

namespace vel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTwoPiF = 6.2831855f;

// Lens types for which computeSeamAlpha narrows the blend band towards the bottom of the sphere.
bool narrowNadirLens(int type) {
    return type == 13 || type == 17 || type == 19 || type == 24 || type == 27 || type == 29;
}

}  // namespace

// Fills directionMap first, as the lens threads read it, then one fisheye block per lens.
// panoHeight must be above 1, because theta divides by H − 1.
void TemplateBlenderImpl::buildGeometry(int panoMode) {
    const int W = panoWidth, H = panoHeight, N = lensCount;
    directionMap.create(H, W, CV_32FC3);
    detail::runRowBands(H, 6, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const float theta = static_cast<float>(i * kPi / (H - 1));
            const float st = std::sin(theta), ct = std::cos(theta);
            cv::Vec3f* row = directionMap.ptr<cv::Vec3f>(i);
            for (int j = 0; j < W; ++j) {
                // Longitude falls from left to right: on a template 4 columns wide the columns
                // have φ = 2π, 3π/2, π and π/2, so the middle column looks along −x.
                // rotatePanoPosition and cubeToPano invert this relation and must change together
                // with it.
                const float phi = kTwoPiF - static_cast<float>(j) * kTwoPiF / static_cast<float>(W);
                row[j] = cv::Vec3f(std::cos(phi) * st, std::sin(phi) * st, ct);
            }
        }
    });
    fisheyeMap = cv::Mat(N * H, W, CV_32FC2, cv::Scalar::all(0));
    lensBlocks.clear();
    for (int k = 0; k < N; ++k) lensBlocks.emplace_back(0, k * H, W, H);

    std::vector<std::thread> threads;
    for (int k = 0; k < N; ++k) {
        // k is captured by value because the loop goes on while the thread runs. Each thread
        // writes only its own block of fisheyeMap, so no locking is needed.
        threads.emplace_back([this, k, panoMode, W, H] {
            float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            // Rotations do not commute, so the order Y, Z, X and the final half turn is part of
            // the result.
            rotateMatY(lensRotationY[k] + 90.0f, m);
            rotateMatZ(lensRotationZ[k], m);
            rotateMatX(lensRotationX[k], m);
            // One lens gets an extra half turn: lens 0 in mode 0, lens 1 in the other modes.
            if ((panoMode == 0 && k == 0) || (panoMode != 0 && k == 1)) rotateMatZ(180.0f, m);
            cv::Mat block = fisheyeMap(lensBlocks[k]);
            const cv::Mat rotation(3, 3, CV_32F, m);
            buildDirectionToFisheyeMap(block, directionMap, circleCentreX[k], circleCentreY[k], circleRadius[k],
                                       lensTypes[k], imageWidths[k], imageHeights[k], W, H, rotation);
            if (offsetCode == 5 && k == 0) {
                // Lens 0 of this rig is stored mirrored within the left half of the frame.
                for (int i = 0; i < H; ++i) {
                    cv::Vec2f* row = block.ptr<cv::Vec2f>(i);
                    // Mirrors x about 0.25, which keeps it in the left half: 0.1 becomes 0.4 and
                    // 0.5 becomes 0.
                    for (int j = 0; j < W; ++j) row[j][0] = 0.5f - row[j][0];
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
}

// Needs the directionMap and lensBlocks of buildGeometry, with at least one lens. leftAlpha and
// rightAlpha are views into alphas, so writing to them fills the stacked matrix the blends read.
void TemplateBlenderImpl::computeAlphas(int panoMode, float width) {
    const int W = panoWidth, H = panoHeight;
    alphas = cv::Mat(lensCount * H, W, CV_32F, cv::Scalar::all(0));
    leftAlpha = alphas(lensBlocks[0]);
    rightAlpha = lensBlocks.size() >= 2 ? alphas(lensBlocks[1]) : cv::Mat();
    computeSeamAlpha(leftAlpha, width, 1, 8);
    if (!rightAlpha.empty()) {
        // The two alphas add up to 1 at each pixel: 0.3 on one side gives 0.7 on the other.
        cv::subtract(1.0, leftAlpha, rightAlpha);
        // Outside mode 0 both blocks end up with the same alpha, so both lenses count at the same
        // positions rather than on opposite sides of the seam.
        if (panoMode != 0) rightAlpha.copyTo(leftAlpha);
    }
    std::vector<cv::Mat> blocks;
    for (const cv::Rect& r : lensBlocks) blocks.push_back(alphas(r));
    // Has to come after the alphas are final, since the mask records where they are above 0.
    buildLensMask(blocks, lensMask, 6);
}

void TemplateBlenderImpl::computeSeamAlpha(cv::Mat& out, float width, int lensPosition, int threads) {
    const int W = panoWidth, H = panoHeight;
    const float g = width * 0.5f;
    // A running minimum kept in the object: a later, wider band does not raise it again.
    minBlendWidth = std::min(minBlendWidth, g);
    const float gb = !lensTypes.empty() && narrowNadirLens(lensTypes[0]) ? minBlendWidth * 0.5f : g;
    // With two lenses d = 180 and e = 0, so both rotations get the same angle and u1 equals u2.
    // With more lenses the two axes differ, one for each side of the lens.
    const float d = 360.0f / static_cast<float>(lensCount);
    const float o = static_cast<float>(lensPosition) * d;
    const float e = (180.0f - d) * 0.5f;
    float r1[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float r2[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rotateMatZd(e + o, r1);
    rotateMatZd(o - e, r2);
    const float u1[3] = {-r1[0], -r1[1], -r1[2]};
    const float u2[3] = {-r2[0], -r2[1], -r2[2]};
    threads = std::max(threads, 1);
    detail::runRowBands(H, threads, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const cv::Vec3f* dir = directionMap.ptr<cv::Vec3f>(i);
            float* a = out.ptr<float>(i);
            for (int j = 0; j < W; ++j) {
                const float x = dir[j][0], y = dir[j][1], z = dir[j][2];
                // Adding 360 before fmod keeps the longitude non-negative: −90 degrees with o =
                // 180 gives 450 and then 90.
                const float lambda = static_cast<float>(
                    std::fmod(static_cast<double>(std::atan2(y, x) * 180.0f) / kPi + 360.0 + o, 360.0));
                // From the equator down, the half-width shrinks linearly with z to gb at the
                // bottom pole. With g = 5 and gb = 2, z = −0.5 gives 3.5.
                const float gl = z >= 0 ? g : g + (g - gb) * z;
                const float* u = nullptr;
                if (lambda >= 180.0f && lambda <= 360.0f)
                    u = u1;
                else if (lambda >= 0.0f && lambda < 180.0f)
                    u = u2;
                if (u == nullptr) continue;
                // Rounding can take the dot product slightly past 1, where acos would return NaN;
                // hence the clamp below.
                const float dot = x * u[0] + y * u[1] + z * u[2];
                const float phi =
                    static_cast<float>(static_cast<double>(std::acos(std::clamp(dot, -1.0f, 1.0f))) * 180.0 / kPi);
                // A linear ramp around 90 degrees from the axis: with gl = 5 the alpha is 1 up to
                // 85, 0.5 at 90 and 0 at 95. Pixels beyond are not written, so out must arrive
                // zeroed. With gl = 0 the first branch takes every angle that gets here, and the
                // division by 0 is not reached.
                if (phi >= 0.0f && phi <= 90.0f + gl)
                    a[j] = phi <= 90.0f - gl ? 1.0f : 1.0f - (phi - (90.0f - gl)) / (2.0f * gl);
            }
        }
    });
}

void TemplateBlenderImpl::buildLensMask(const std::vector<cv::Mat>& alphaBlocks, cv::Mat& mask, int threads) {
    if (alphaBlocks.empty()) return;
    const cv::Size size = alphaBlocks[0].size();
    mask.create(size, CV_8UC1);
    // create keeps the old pixels when size and type already fit, and the bits below are only ever
    // added, so the mask must be cleared.
    mask.setTo(0);
    detail::runRowBands(size.height, threads, detail::BandRounding::Down, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            uint8_t* m = mask.ptr<uint8_t>(i);
            // One bit per lens in a byte, hence at most 8. A pixel where lenses 0 and 1 both have
            // alpha holds 1 | 2 = 3.
            for (size_t l = 0; l < alphaBlocks.size() && l < 8; ++l) {
                const float* a = alphaBlocks[l].ptr<float>(i);
                for (int c = 0; c < size.width; ++c)
                    if (a[c] > 0) m[c] = static_cast<uint8_t>(m[c] | (1u << l));
            }
        }
    });
}

void TemplateBlenderImpl::buildStereoWeight() {
    const int W = panoWidth, H = panoHeight;
    stereoWeight = cv::Mat(H, W, CV_32F, cv::Scalar::all(0));
    const float span = 1.0f - 0.8f;
    for (int i = 0; i < H; ++i) {
        const cv::Vec3f* dir = directionMap.ptr<cv::Vec3f>(i);
        float* w = stereoWeight.ptr<float>(i);
        // Only the middle half of the columns is filled; the rest keeps weight 0.
        for (int j = W / 4; j < 3 * W / 4; ++j) {
            // The angle from the −x axis in units of 90 degrees, so t is 0 at the template's
            // centre and 1 at 90 degrees. Full weight reaches to 0.8, which is 72 degrees.
            const float t =
                static_cast<float>(2.0 * static_cast<double>(std::acos(std::clamp(-dir[j][0], -1.0f, 1.0f))) / kPi);
            if (t <= 0.8f) {
                w[j] = 1.0f;
                continue;
            }
            // Directions rounded just past 90 degrees give s < 0, where the power has no value.
            const float s = std::clamp(1.0f - (t - 0.8f) / span, 0.0f, 1.0f);
            // An S-curve from 0 to 1 whose two branches meet at s = 0.5 with the value 0.5. At t =
            // 0.95, s is 0.25 and the weight 0.5 · 0.5^2.5 ≈ 0.09.
            w[j] = s <= 0.5f ? static_cast<float>(0.5 * std::pow(2.0 * s, 2.5))
                             : static_cast<float>(1.0 - 0.5 * std::pow(2.0 * (1.0 - s), 2.5));
        }
    }
}

void TemplateBlenderImpl::rebuild(int panoMode) {
    // Must run first: the alphas are computed from its direction map and lens blocks. The stereo
    // weight is not remade here.
    buildGeometry(panoMode);
    computeAlphas(panoMode, blendWidth);
}

void TemplateBlenderImpl::buildSphereAngles(cv::Mat& out) const {
    const int W = panoWidth, H = panoHeight;
    out.create(H, W, CV_32FC2);
    detail::runRowBands(H, 6, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const float theta = static_cast<float>(i * kPi / (H - 1));
            cv::Vec2f* row = out.ptr<cv::Vec2f>(i);
            for (int j = 0; j < W; ++j)
                row[j] = cv::Vec2f(theta, kTwoPiF - static_cast<float>(j) * kTwoPiF / static_cast<float>(W));
        }
    });
}

cv::Vec2f TemplateBlenderImpl::sampleMapWrapXChecked(const cv::Mat& angles, float x, float y) {
    const int W = angles.cols, H = angles.rows;
    x = detail::SamplerAxis<true>::place(x, W);
    y = detail::SamplerAxis<false>::place(y, H);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = detail::SamplerAxis<true>::next(x0, W), y1 = detail::SamplerAxis<false>::next(y0, H);
    const detail::SamplerWeights w = detail::samplerWeights(x, y, x0, y0);
    cv::Vec2f p00 = angles.at<cv::Vec2f>(y0, x0), p10 = angles.at<cv::Vec2f>(y0, x1);
    cv::Vec2f p01 = angles.at<cv::Vec2f>(y1, x0), p11 = angles.at<cv::Vec2f>(y1, x1);
    // Only true across the right edge. With 4 columns the last has φ = π/2 and column 0 has 2π;
    // lowered to 0, the midpoint is π/4, whereas without the shift it would be 5π/4, on the far
    // side of the sphere.
    if (x1 < x0) {
        p10[1] -= kTwoPiF;
        p11[1] -= kTwoPiF;
    }
    cv::Vec2f v;
    for (int c = 0; c < 2; ++c) v[c] = detail::samplerBlend<float>(w, p00[c], p10[c], p01[c], p11[c]);
    return v;
}

void invertSecondChannel(cv::Mat& map) {
    // A matrix of any other type is left unchanged without notice.
    if (map.type() != CV_32FC2) return;
    for (int i = 0; i < map.rows; ++i) {
        cv::Vec2f* row = map.ptr<cv::Vec2f>(i);
        for (int j = 0; j < map.cols; ++j) row[j][1] = 1.0f - row[j][1];
    }
}

// Turns a template position into a direction, applies the matrix and converts back to a position.
// rotationMatrix must be set, as its nine floats are read without a test.
void TemplateBlenderImpl::rotatePanoPosition(float& x, float& y) const {
    cv::Vec3f v;
    detail::sampleBilinear<float, 3, true, false, false>(directionMap, cv::Vec2f(x, y), v, 3);
    const float* r = rotationMatrix.ptr<float>();
    const float w0 = r[0] * v[0] + r[1] * v[1] + r[2] * v[2];
    const float w1 = r[3] * v[0] + r[4] * v[1] + r[5] * v[2];
    const float w2 = r[6] * v[0] + r[7] * v[1] + r[8] * v[2];
    // Interpolating between unit vectors gives a slightly shorter one, so the length is divided
    // out before the angles are taken.
    const float n = std::sqrt(w0 * w0 + w1 * w1 + w2 * w2);
    // Adding 2π before fmod brings atan2's −π to π into 0 to 2π. On a template 4 columns wide, l =
    // π/2 gives x = 3, the column buildGeometry gave that longitude.
    const float l = std::fmod(std::atan2(w1 / n, w0 / n) + kTwoPiF, kTwoPiF);
    x = (kTwoPiF - l) / kTwoPiF * static_cast<float>(panoWidth);
    y = static_cast<float>(static_cast<double>(std::acos(std::clamp(w2 / n, -1.0f, 1.0f))) / kPi * (panoHeight - 1));
}

void TemplateBlenderImpl::cubeToPano(float column, float row, float& x, float& y, int faceSize, int width, int height,
                                     const cv::Mat& rotation) {
    const float f = static_cast<float>(faceSize);
    // Maps pixel centres to 0 to 1 and stretches the face by 1% about its centre, so its border
    // reaches slightly past the cube edge. On a face of 1000 pixels, pixel 0 gives about −0.0045
    // instead of 0.0005.
    const auto norm = [f](float t) { return ((t + 0.5f) / f - 0.5f) * 1.01f + 0.5f; };
    const int fc = column < f ? 0 : (column < 2 * f ? 1 : 2);
    const int fr = row < f ? 0 : 1;
    const float u = norm(column - f * static_cast<float>(fc));
    const float v = norm(row - f * static_cast<float>(fr));
    float q[3];
    // Each case fixes one coordinate at ±0.5, which names the side looked at: +y, −y and +z in the
    // upper row, −z, −x and +x in the lower.
    switch (fr * 3 + fc) {
        case 0: q[0] = u - 0.5f, q[1] = 0.5f, q[2] = 0.5f - v; break;
        case 1: q[0] = 0.5f - u, q[1] = -0.5f, q[2] = 0.5f - v; break;
        case 2: q[0] = 0.5f - v, q[1] = u - 0.5f, q[2] = 0.5f; break;
        case 3: q[0] = v - 0.5f, q[1] = u - 0.5f, q[2] = -0.5f; break;
        case 4: q[0] = -0.5f, q[1] = u - 0.5f, q[2] = 0.5f - v; break;
        default: q[0] = 0.5f, q[1] = 0.5f - u, q[2] = 0.5f - v; break;
    }
    if (!rotation.empty()) {
        const float* r = rotation.ptr<float>();
        // A copy is needed because q is overwritten while all three of its old values are still
        // being read.
        const float p[3] = {q[0], q[1], q[2]};
        for (int k = 0; k < 3; ++k) q[k] = r[3 * k] * p[0] + r[3 * k + 1] * p[1] + r[3 * k + 2] * p[2];
    }
    const float n = static_cast<float>(std::sqrt(static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                                                 static_cast<double>(q[2]) * q[2]));
    // The minus sign follows the template's falling longitude: direction +y gives −0.25, then 0.75
    // after the wrap, which is the column at three quarters of the width.
    double lambda = std::atan2(-q[1] / n, q[0] / n) / (2.0 * kPi);
    if (lambda < 0) lambda += 1.0;
    const double mu = std::acos(std::clamp(q[2] / n, -1.0f, 1.0f)) / kPi;
    x = static_cast<float>(width * lambda);
    y = static_cast<float>((height - 1) * mu);
}

}  // namespace vel
