// The seam geometry of the CPU seamless blender: alphas over the output, the strip that unrolls
// the band around the seam circle, the maps between strip, output and fisheye images, the flow
// wrap-around at the strip's ends and the per-frame warp of the fisheye map inside the band.
#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "BlenderBase/SeamlessBlenderImpl.h"
#include "calibration/Geometry.h"
#include "row_bands/RowBands.h"
#include "marker_stitcher/SphereGeometry.h"
#include "remap/PixelSampler.h"

namespace vel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDegToRadF = 0.017453292f;

void identity(float* m) {
    // Elements 0, 4 and 8 are the diagonal of the row-major 3x3 matrix.
    for (int k = 0; k < 9; ++k) m[k] = (k % 4 == 0) ? 1.0f : 0.0f;
}

}  // namespace

// Lenses are spaced evenly over 360 degrees. With two lenses, lens 1 sits at 180 degrees, at 270
// in mode 1 and at 90 in mode 2. The result is not wrapped: lens 0 in mode 2 gives -90.
float SeamlessBlenderImpl::seamAzimuth(int lens) const {
    const float sector = 360.0f / static_cast<float>(lensCount);
    float e = static_cast<float>(lens) * sector;
    if (panoMode == 1) e += sector * 0.5f;
    if (panoMode == 2) e -= sector * 0.5f;
    return e;
}

// The term half is the gap between a lens sector and a half circle: 0 for two lenses, 30 degrees
// for three. It enters with opposite signs for the two lenses, so with more than two lenses their
// strips unroll different directions.
void SeamlessBlenderImpl::stripRotation(int lens, float* m) const {
    const float half = (180.0f - 360.0f / static_cast<float>(lensCount)) / 2.0f;
    identity(m);
    rotateMatZ(lens == 0 ? -(half + seamAzimuth(0)) : -(seamAzimuth(1) - half), m);
}

// Turns each strip cell into a direction (t, ±sin φ, cos φ), rotates it to the lens and stores the
// output column and row it falls on. Rows follow the angle φ along the seam circle; columns step
// across it, with t the tangent of the angle off the seam plane.
void SeamlessBlenderImpl::fillStripMap(cv::Mat& stripToPano, int lens, int threads) const {
    const int L = stripLength, S = stripWidth, W = outputWidth, H = outputHeight;
    const float a0 = stripAngleStart;
    const float step = (stripAngleEnd - stripAngleStart) / static_cast<float>(L - 1);
    // Strip rows per radian, used as the column scale too, so a cell spans the same angle both
    // ways at the seam. The default strip has 3240 rows over 400 degrees, which gives about 464.
    const float k = (360.0f / step) / 6.2831855f;
    const float c = static_cast<float>(S - 1) * 0.5f;
    float R[9];
    stripRotation(lens, R);
    // Lens 1 mirrors both t and the sine. With two lenses its rotation is a half turn, which
    // undoes the mirroring, so cell (i, j) means the same direction for both lenses and their
    // strips can be compared cell by cell.
    const float side = lens == 0 ? -1.0f : 1.0f;  // sign of the seam's sin φ term and of t
    detail::runRowBands(L, threads, detail::BandRounding::Down, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const double phi = static_cast<double>(static_cast<float>(i) * step + a0) * kPi / 180.0;
            const float sy = side * static_cast<float>(std::sin(phi));
            const float sz = static_cast<float>(std::cos(phi));
            float* out = stripToPano.ptr<float>(i);
            for (int j = 0; j < S; ++j) {
                const float t = lens == 0 ? (c - static_cast<float>(j)) / k : (static_cast<float>(j) - c) / k;
                const float vx = R[0] * t + R[1] * sy + R[2] * sz;
                const float vy = R[3] * t + R[4] * sy + R[5] * sz;
                const float vz = R[6] * t + R[7] * sy + R[8] * sz;
                const float n = std::sqrt(vx * vx + vy * vy + vz * vz);
                const float twoPi = static_cast<float>(2.0 * kPi);
                // The added turns keep the fmod argument positive, since fmod keeps the sign of
                // its input. An atan2 of π/2 gives 3π/2, which is column 600 of 800.
                const float lon = std::fmod(twoPi - std::atan2(vy / n, vx / n) + 2.0f * twoPi, twoPi);
                out[2 * j] = lon * static_cast<float>(W) / twoPi;
                // Rows do not wrap, so the poles land exactly on rows 0 and H - 1, whereas columns
                // scale by the full width.
                out[2 * j + 1] = static_cast<float>(std::acos(static_cast<double>(vz / n)) * (H - 1) / kPi);
            }
        }
    });
}

void SeamlessBlenderImpl::fillStripMapLens0(cv::Mat& stripToPano, int threads) const {
    fillStripMap(stripToPano, 0, threads);
}

void SeamlessBlenderImpl::fillStripMapLens1(cv::Mat& stripToPano, int threads) const {
    fillStripMap(stripToPano, 1, threads);
}

// Looks the strip's output positions up in this lens's block of fisheyeMap, which leads from strip
// cells straight to fisheye positions. The sampling matrix must already be allocated at strip
// size, because just its data pointer is passed on.
void SeamlessBlenderImpl::composeStripSampling(const cv::Mat& stripToPano, int lens, cv::Mat& sampling) const {
    cv::Mat region = fisheyeMap(lensBlocks[static_cast<size_t>(lens)]);
    // The call below receives bare pointers without a row stride, so the block has to be
    // contiguous.
    if (!region.isContinuous()) region = region.clone();
    composeMapWrap(stripToPano.ptr<float>(), region.ptr<float>(), sampling.ptr<float>(), stripWidth, stripLength,
                   outputWidth, outputHeight);
}

// Writes a linear ramp centred 90 degrees from the lens axis. With a blend width of 16, an angle
// of 82 gives 1, 86 gives 0.75 and 98 gives 0. Pixels past the ramp are not written, so alpha must
// come in filled with zeros.
void SeamlessBlenderImpl::computeLeftAlpha(cv::Mat& alpha, int lensIndex, int threads) const {
    const float sector = 360.0f / static_cast<float>(lensCount);
    const float o = static_cast<float>(lensIndex) * sector;
    const float d = (180.0f - sector) / 2.0f;
    float r1[9], r2[9];
    identity(r1);
    identity(r2);
    rotateMatZd(d + o, r1);
    rotateMatZd(o - d, r2);
    const double g = blendWidth / 2.0;
    const bool narrowNadir = !lensTypes.empty() && (lensTypes[0] == 13 || lensTypes[0] == 17);
    const double gb = narrowNadir ? narrowBlendWidth / 2.0 : g;
    detail::runRowBands(alpha.rows, threads, detail::BandRounding::Down, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const cv::Vec3f* P = directionMap.ptr<cv::Vec3f>(i);
            float* out = alpha.ptr<float>(i);
            for (int j = 0; j < alpha.cols; ++j) {
                const double x = P[j][0], y = P[j][1], z = P[j][2];
                const double h = std::fmod(std::atan2(y, x) * 180.0 / kPi + 360.0 + o, 360.0);
                // Below the horizon the half width shrinks linearly with z. With widths 16 and 2
                // it is 8 at z = 0, 4.5 at z = -0.5 and 1 at the nadir; for other lens types gb
                // equals g and nothing changes.
                const double ge = z < 0 ? g + (g - gb) * z : g;
                // Each half circle measures against its own axis. The two coincide for two lenses,
                // where d is 0, and differ for three.
                const float* u = (h >= 180.0 && h <= 360.0) ? r1 : r2;
                // Rounding can push the product slightly past ±1, where acos would return NaN.
                const double dot = std::clamp(-(x * u[0] + y * u[1] + z * u[2]), -1.0, 1.0);
                const double b = std::acos(dot) * 180.0 / kPi;
                if (b >= 0 && b <= 90.0 + ge)
                    out[j] = b <= 90.0 - ge ? 1.0f : static_cast<float>(1.0 - (b - (90.0 - ge)) / (2.0 * ge));
            }
        }
    });
}

// The inverse of fillStripMap for lens 0: it rotates the other way and finds the strip column and
// row of each output pixel. A pixel on the seam plane at angle 0 lands in the middle of the
// default strip, at column 89.5, row 1619.5. Needs directionMap and leftAlpha to be filled.
void SeamlessBlenderImpl::fillStripCoordinates(int threads) {
    const int L = stripLength, S = stripWidth;
    const float a0 = stripAngleStart;
    const float step = (stripAngleEnd - stripAngleStart) / static_cast<float>(L - 1);
    const float k = (360.0f / step) / 6.2831855f;
    const float c = static_cast<float>(S - 1) * 0.5f;
    const float half = (180.0f - 360.0f / static_cast<float>(lensCount)) / 2.0f;
    float M[9];
    identity(M);
    rotateMatZ(half + seamAzimuth(0), M);
    detail::runRowBands(outputHeight, threads, detail::BandRounding::Down, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const cv::Vec3f* P = directionMap.ptr<cv::Vec3f>(i);
            const float* a = leftAlpha.ptr<float>(i);
            cv::Vec2f* out = stripCoordinates.ptr<cv::Vec2f>(i);
            for (int j = 0; j < outputWidth; ++j) {
                // Outside the blend band the entry keeps its initial zero; listBandPixels applies
                // the same test and does not read it.
                if (!(a[j] > 0.0f && a[j] < 1.0f)) continue;
                const float qx = M[0] * P[j][0] + M[1] * P[j][1] + M[2] * P[j][2];
                const float qy = M[3] * P[j][0] + M[4] * P[j][1] + M[5] * P[j][2];
                const float qz = M[6] * P[j][0] + M[7] * P[j][1] + M[8] * P[j][2];
                const float n = std::sqrt(qx * qx + qy * qy + qz * qz);
                const float rho = std::sqrt((qz / n) * (qz / n) + (qy / n) * (qy / n));
                float psi =
                    std::fmod(std::atan2(-qy / n, qz / n) / (static_cast<float>(kPi) / 180.0f) + 360.0f, 360.0f);
                // Brings the angle into -180 to 180, which the default strip covers with 20
                // degrees to spare at both ends.
                if (psi >= 180.0f) psi -= 360.0f;
                out[j] = cv::Vec2f(c - (qx / n) / rho * k, (psi - a0) / step);
            }
        }
    });
}

// Blends the flow of the strip's first rows with that of the rows one full turn later, which show
// the same directions. It works in place; with the default strip it rewrites rows 0 to 323 and
// reads from row 2915 on, so it does not read its own results.
void SeamlessBlenderImpl::wrapFlowEnds(cv::Mat& flow) const {
    const int L = flow.rows, S = flow.cols;
    if (flow.type() != CV_32FC2 || L < 2 || !flow.isContinuous()) return;
    const float a0 = stripAngleStart, a1 = stripAngleEnd;
    const float step = (a1 - a0) / static_cast<float>(L - 1);
    float* data = flow.ptr<float>();
    for (int i = 0;; ++i) {
        const float phi = static_cast<float>(i) * step + a0;
        const float r = (phi + 360.0f - a0) / step;
        // The loop has no other end: r grows by one per row until it reaches the last row. A strip
        // well short of 360 degrees stops at once.
        if (!(r < static_cast<float>(L - 1))) break;
        // The row's own weight rises from 0 at -200 degrees through 0.5 at -180 to 1 at -160.
        const float w = (a1 + phi) / (a1 - a0 - 360.0f);
        float* row = flow.ptr<float>(i);
        for (int j = 0; j < S; ++j) {
            float s[2];
            sampleBilinearWrap(data, static_cast<float>(j), r, s, S, L, 2);
            row[2 * j] = w * row[2 * j] + (1.0f - w) * s[0];
            row[2 * j + 1] = w * row[2 * j + 1] + (1.0f - w) * s[1];
        }
    }
}

// Collects the band pixels so that the per-frame warp need not scan the whole output. The pixels
// of row i are those from rowStart[i] up to rowStart[i + 1], hence one more entry than rows. A
// pixel follows the flow by one minus its lens's alpha: at a left alpha of 0.75, lens 0 takes a
// quarter of its flow and lens 1 three quarters of its own.
void SeamlessBlenderImpl::listBandPixels() {
    const cv::Mat* alphas[2] = {&leftAlpha, &rightAlpha};
    for (int lens = 0; lens < 2; ++lens) {
        BandList& list = bandPixels[lens];
        list.pixels.clear();
        list.rowStart.assign(1, 0);
        for (int i = 0; i < outputHeight; ++i) {
            const float* a = alphas[lens]->ptr<float>(i);
            const cv::Vec2f* p = stripCoordinates.ptr<cv::Vec2f>(i);
            for (int j = 0; j < outputWidth; ++j)
                if (a[j] > 0.0f && a[j] < 1.0f) list.pixels.push_back({j, 1.0f - a[j], p[j]});
            list.rowStart.push_back(list.pixels.size());
        }
    }
}

// Rewrites this lens's band pixels in the map and leaves the others alone. Positions start from
// the stored strip coordinates and sampling, not from the map's current content, so shifts do not
// add up from frame to frame.
void SeamlessBlenderImpl::warpSphereMap(int lens, const cv::Mat& flow, const cv::Mat& sampling, cv::Mat& map,
                                        int threads) {
    cv::Mat region = map(lensBlocks[static_cast<size_t>(lens)]);
    const BandList& list = bandPixels[lens];
    // A list not built for this output height would be indexed out of range; the map then stays as
    // it is.
    if (list.rowStart.size() != static_cast<size_t>(outputHeight) + 1) return;
    const float maxX = static_cast<float>(stripWidth - 1), maxY = static_cast<float>(stripLength - 1);
    // The clamping pixel sampler of two-float maps, inlined.
    constexpr auto sample = detail::sampleBilinear<float, 2, false, false, false>;
    detail::runRowBands(outputHeight, threads, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            cv::Vec2f* out = region.ptr<cv::Vec2f>(i);
            for (size_t k = list.rowStart[i]; k < list.rowStart[i + 1]; ++k) {
                const BandPixel& b = list.pixels[k];
                cv::Vec2f f(0.0f, 0.0f);
                sample(flow, b.strip, f, 2);
                // Strip column 100 with a flow of 8 and a follow of 0.25 samples column 102. The
                // clamp uses the current strip size, so this must still be the size the sampling
                // was built with.
                const cv::Vec2f q(std::clamp(b.strip[0] + b.follow * f[0], 0.0f, maxX),
                                  std::clamp(b.strip[1] + b.follow * f[1], 0.0f, maxY));
                sample(sampling, q, out[b.column], 2);
            }
        }
    });
}

void SeamlessBlenderImpl::warpSphereMapLens0(int threads) {
    warpSphereMap(0, flowRightToLeft, stripSamplingLens0, fisheyeMap, threads);
}

void SeamlessBlenderImpl::warpSphereMapLens1(int threads) {
    warpSphereMap(1, flowLeftToRight, stripSamplingLens1, fisheyeMap, threads);
}

// Allocates and fills everything the warp needs. directionMap and fisheyeMap must be ready before,
// and a change of strip or output size calls for another build.
void SeamlessBlenderImpl::buildSeamMaps() {
    const int H = outputHeight, W = outputWidth, L = stripLength, S = stripWidth;
    leftAlpha = cv::Mat(H, W, CV_32FC1, cv::Scalar::all(0));
    computeLeftAlpha(leftAlpha, 1, 8);
    rightAlpha = 1.0f - leftAlpha;
    stripCoordinates = cv::Mat(H, W, CV_32FC2, cv::Scalar::all(0));
    stripSamplingLens0.create(L, S, CV_32FC2);
    stripSamplingLens1.create(L, S, CV_32FC2);
    flowLeftToRight = cv::Mat(L, S, CV_32FC2, cv::Scalar::all(0));
    flowRightToLeft = cv::Mat(L, S, CV_32FC2, cv::Scalar::all(0));
    lensBlocks.clear();
    // fisheyeMap stacks one output-sized block per lens from top to bottom; composeStripSampling
    // needs these rectangles, so they come before the threads start.
    for (int i = 0; i < lensCount; ++i) lensBlocks.emplace_back(0, i * H, W, H);
    std::thread lens0([&] {
        cv::Mat stripToPano(L, S, CV_32FC2, cv::Scalar::all(0));
        fillStripMapLens0(stripToPano, 6);
        composeStripSampling(stripToPano, 0, stripSamplingLens0);
        fillStripCoordinates(6);
    });
    cv::Mat stripToPano(L, S, CV_32FC2, cv::Scalar::all(0));
    fillStripMapLens1(stripToPano, 6);
    composeStripSampling(stripToPano, 1, stripSamplingLens1);
    // listBandPixels reads the strip coordinates that the other thread writes, so it has to wait
    // for the join.
    lens0.join();
    listBandPixels();
}

// Recomputes both strip samplings and keeps alphas, coordinates and band lists. It reads
// fisheyeMap, which the warp overwrites inside the band, so a call after a warp would carry
// shifted positions into the strip unless the map was refilled first.
void SeamlessBlenderImpl::refreshSphereMaps() {
    const int L = stripLength, S = stripWidth;
    std::thread lens0([&] {
        cv::Mat stripToPano(L, S, CV_32FC2, cv::Scalar::all(0));
        fillStripMapLens0(stripToPano, 6);
        composeStripSampling(stripToPano, 0, stripSamplingLens0);
    });
    cv::Mat stripToPano(L, S, CV_32FC2, cv::Scalar::all(0));
    fillStripMapLens1(stripToPano, 6);
    composeStripSampling(stripToPano, 1, stripSamplingLens1);
    lens0.join();
}

}  // namespace vel
