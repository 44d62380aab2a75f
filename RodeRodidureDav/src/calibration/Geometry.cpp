/*
 * Turns 3 x 3 matrices, converts between fisheye pixels and rays, and resamples images and
 * coordinate tables with bilinear weights that wrap on both axes. The wrapped samplers share one
 * path: wrapCell picks four neighbours and their weights, and weighted sums them for one channel.
 * Table lookups first sample a position from a two-channel map, optionally scale it to pixels,
 * then sample the image there. Full 8-bit remaps split the output rows into six bands run as
 * separate tasks, which write disjoint rows and need no lock. No state is kept between calls, and
 * the caller supplies matching buffer sizes.
 */
#include "calibration/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <vector>

#include "calibration/LensModel.h"

namespace vel {

namespace {

constexpr float kDegToRad = 0.017453292f;

// The angle is reduced to within one turn before the conversion, so large angles lose less
// precision in the radians. For example, 450 degrees is handled as 90.
void angleCosSin(float angleDegrees, float& c, float& s) {
    const float radians = std::fmod(angleDegrees, 360.0f) * kDegToRad;
    c = std::cos(radians);
    s = std::sin(radians);
}

// A coordinate brought into [0, n); a value that is not finite, or that rounds up to n, is 0.
inline float wrapAxis(float v, int n) {
    if (!std::isfinite(v)) return 0;
    const float extent = static_cast<float>(n);
    // The remainder from fmod keeps the sign of v, so a negative value needs one more extent: with
    // n = 800, −1 becomes 799.
    if (v < 0)
        v = std::fmod(v, extent) + extent;
    else if (v >= extent)
        v = std::fmod(v, extent);
    // A multiple such as −800, or a tiny negative value, comes out of the addition as exactly n.
    // Without this test the index would be one past the last pixel.
    return v >= extent ? 0 : v;
}

// The four neighbours and weights of a wrapped bilinear sample, as element offsets of pixel
// starts for a `stride`-element pixel.
struct WrapCell {
    // The first digit is the step in x and the second the step in y, so p10 is the right neighbour
    // and p01 the one below. The weights follow the same naming and add up to 1 apart from
    // rounding.
    int p00, p10, p01, p11;
    float w00, w10, w01, w11;
};

// Both w and h must be above 0, which the callers check first. With w = 800, x = 799.5 gives
// columns 799 and 0 at half weight each.
inline WrapCell wrapCell(float x, float y, int w, int h, int stride) {
    x = wrapAxis(x, w);
    y = wrapAxis(y, h);
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    const int ix1 = ix + 1 == w ? 0 : ix + 1;
    // The last row's lower neighbour is row 0, so the vertical axis wraps just like the horizontal
    // one and is not clamped.
    const int iy1 = iy + 1 == h ? 0 : iy + 1;
    WrapCell cell;
    // The offsets are held as int, so w * h * stride has to fit in one.
    cell.p00 = (iy * w + ix) * stride;
    cell.p10 = (iy * w + ix1) * stride;
    cell.p01 = (iy1 * w + ix) * stride;
    cell.p11 = (iy1 * w + ix1) * stride;
    cell.w00 = (1 - fx) * (1 - fy);
    cell.w10 = fx * (1 - fy);
    cell.w01 = (1 - fx) * fy;
    cell.w11 = fx * fy;
    return cell;
}

// Offset k selects the channel within each of the four pixels. The sum is not rounded here; each
// caller decides how to convert it.
template <class Src>
inline float weighted(const Src* image, const WrapCell& cell, int k) {
    return cell.w00 * static_cast<float>(image[cell.p00 + k]) + cell.w10 * static_cast<float>(image[cell.p10 + k]) +
           cell.w01 * static_cast<float>(image[cell.p01 + k]) + cell.w11 * static_cast<float>(image[cell.p11 + k]);
}

// `channels` written of a `stride`-element pixel; Out is float, or uint8_t for a truncated sum.
template <class Src, class Out>
inline void sampleWrap(const Src* image, float x, float y, Out* out, int w, int h, int stride, int channels) {
    // An empty image leaves `out` untouched, so callers that need a defined value must fill it
    // beforehand.
    if (w <= 0 || h <= 0) return;
    const WrapCell cell = wrapCell(x, y, w, h, stride);
    // For uint8_t the cast drops the fraction, so 199.9 is stored as 199, unlike remapRows, which
    // rounds.
    for (int k = 0; k < channels; ++k) out[k] = static_cast<Out>(weighted(image, cell, k));
}

// The image position a table gives for (x, y).
inline bool mapPosition(const float* map, float x, float y, int mapWidth, int mapHeight, int imageWidth,
                        int imageHeight, int normalised, float uv[2]) {
    // On false, uv has not been written, so the callers skip the image sample and leave their
    // output as it was.
    if (mapWidth <= 0 || mapHeight <= 0) return false;
    sampleWrap(map, x, y, uv, mapWidth, mapHeight, 2, 2);
    // Only the value 1 means normalised. Then 1.0 maps to the last pixel, for example 0.5 to 400
    // in an image 801 wide. With other values the table is read as pixel positions.
    if (normalised == 1) {
        uv[0] *= static_cast<float>(imageWidth - 1);
        uv[1] *= static_cast<float>(imageHeight - 1);
    }
    return true;
}

// The table read at its own pixel (i, row): the wrapped bilinear sample with weights 1, 0, 0, 0,
// so a non-finite neighbour still makes the position non-finite exactly as the sampler does.
inline void tableAt(const float* map, int i, int row, int mapWidth, int mapHeight, float uv[2]) {
    const size_t rowStart = static_cast<size_t>(row) * static_cast<size_t>(mapWidth);
    const size_t nextRowStart = row + 1 == mapHeight ? 0 : rowStart + static_cast<size_t>(mapWidth);
    const size_t right = i + 1 == mapWidth ? 0 : static_cast<size_t>(i) + 1;
    const float* p00 = map + (rowStart + static_cast<size_t>(i)) * 2;
    const float* p10 = map + (rowStart + right) * 2;
    const float* p01 = map + (nextRowStart + static_cast<size_t>(i)) * 2;
    const float* p11 = map + (nextRowStart + right) * 2;
    // The zero terms must stay, because 0 times NaN or infinity is NaN. wrapAxis later turns such
    // a position into coordinate 0.
    for (int k = 0; k < 2; ++k) uv[k] = 1.0f * p00[k] + 0.0f * p10[k] + 0.0f * p01[k] + 0.0f * p11[k];
}

// kChannels > 0 fixes the pixel stride at compile time for the common counts; 0 reads `stride`.
template <int kChannels>
void remapRows(const uint8_t* image, const float* map, uint8_t* out, int imageWidth, int imageHeight, int mapWidth,
               int mapHeight, int runtimeStride, int normalised, int firstRow, int lastRow) {
    const int stride = kChannels > 0 ? kChannels : runtimeStride;
    const float scaleX = static_cast<float>(imageWidth - 1);
    const float scaleY = static_cast<float>(imageHeight - 1);
    for (int row = firstRow; row < lastRow; ++row) {
        // The row start is computed from the row number and not carried over, so a band can begin
        // anywhere and bands never write to each other's rows.
        uint8_t* dst = out + static_cast<size_t>(row) * static_cast<size_t>(mapWidth) * static_cast<size_t>(stride);
        for (int i = 0; i < mapWidth; ++i, dst += stride) {
            float uv[2];
            tableAt(map, i, row, mapWidth, mapHeight, uv);
            if (normalised == 1) {
                uv[0] *= scaleX;
                uv[1] *= scaleY;
            }
            const WrapCell cell = wrapCell(uv[0], uv[1], imageWidth, imageHeight, stride);
            // Adding 0.5 before the cast rounds to nearest, so 99.5 becomes 100. A full-scale sum
            // of 255 becomes 255.5 and still fits in a byte.
            for (int k = 0; k < stride; ++k) dst[k] = static_cast<uint8_t>(weighted(image, cell, k) + 0.5f);
        }
    }
}

void remapParallel(const uint8_t* image, const float* map, uint8_t* out, int imageWidth, int imageHeight, int mapWidth,
                   int mapHeight, int stride, int normalised) {
    // All these early returns leave `out` as the caller prepared it, which is why the callers zero
    // it first.
    if (mapWidth <= 0 || mapHeight <= 0 || stride <= 0) return;
    if (imageWidth <= 0 || imageHeight <= 0) return;
    detail::RowBand bands[6];
    detail::remapBands(mapHeight, bands);
    std::future<void> tasks[6];
    for (int b = 0; b < 6; ++b)
        tasks[b] = std::async([=] {
            // Strides 1, 3 and 4 get a loop with a fixed channel count, and other strides use the
            // general one. The lambda holds its own copy of the pointers and of the band table.
            auto rows = stride == 3   ? remapRows<3>
                        : stride == 1 ? remapRows<1>
                        : stride == 4 ? remapRows<4>
                                      : remapRows<0>;
            rows(image, map, out, imageWidth, imageHeight, mapWidth, mapHeight, stride, normalised, bands[b].first,
                 bands[b].last);
        });
    // Waiting here keeps the caller's buffers alive for as long as tasks use them. It also runs a
    // task that std::async deferred and passes on an exception thrown in one.
    for (std::future<void>& task : tasks) task.get();
}

// A negative size counts as no pixels. Converted straight to size_t it would become a huge count.
size_t pixels(int width, int height) {
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

}  // namespace

// Computes m = m · r for row-major matrices. Since r goes on the right, with column vectors the
// rotation multiplied in last acts on the vector first.
void multiplyMat3(float* m, const float* r) {
    float a[9];
    std::memcpy(a, m, sizeof a);  // the product may overwrite m
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 3 + j] = a[i * 3] * r[j] + a[i * 3 + 1] * r[3 + j] + a[i * 3 + 2] * r[6 + j];
}

// Positive angles turn +Y towards +Z: at 90 degrees c = 0 and s = 1, so (0, 1, 0) becomes (0, 0,
// 1).
void rotateMatX(float angleDegrees, float* m) {
    float c, s;
    angleCosSin(angleDegrees, c, s);
    const float r[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    multiplyMat3(m, r);
}

// Positive angles turn +Z towards +X, which is why the minus sign sits in the lower left here.
void rotateMatY(float angleDegrees, float* m) {
    float c, s;
    angleCosSin(angleDegrees, c, s);
    const float r[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
    multiplyMat3(m, r);
}

// Positive angles turn +X towards +Y.
void rotateMatZ(float angleDegrees, float* m) {
    float c, s;
    angleCosSin(angleDegrees, c, s);
    const float r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    multiplyMat3(m, r);
}

// Takes the largest of a 2 x 2 block without interpolating, and clamps at the borders where the
// other samplers wrap. Columns are used as byte offsets, so the image must have one 8-bit channel.
// An empty image leaves `out` unwritten.
void sampleMax4U8(const cv::Mat& image, const cv::Point2f& point, uint8_t* out) {
    if (image.empty()) return;
    auto clampAxis = [](float v, int n) {
        if (!std::isfinite(v)) return 0;
        // The clamp comes before the cast because converting a float outside the int range is
        // undefined. A position of −3 reads column 0.
        v = std::max(std::min(v, static_cast<float>(n - 1)), 0.0f);
        return static_cast<int>(v);
    };
    const int ix = clampAxis(point.x, image.cols);
    const int iy = clampAxis(point.y, image.rows);
    // In the last column or row the neighbour is the pixel itself, so the block never leaves the
    // image.
    const int ix1 = std::min(ix + 1, image.cols - 1);
    const int iy1 = std::min(iy + 1, image.rows - 1);
    const uint8_t* row0 = image.ptr<uint8_t>(iy);
    const uint8_t* row1 = image.ptr<uint8_t>(iy1);
    *out = std::max(std::max(row0[ix], row0[ix1]), std::max(row1[ix], row1[ix1]));
}

// The distance from the circle centre gives the angle off the optical axis, and the direction
// around the centre gives the azimuth. The resulting ray has +Z as the optical axis until the
// rotation is applied.
cv::Point3f fisheyePixelToRay(const cv::Point2f& pixel, float centreX, float centreY, float radius,
                              const cv::Mat& rotation, float fovDegrees, int lensType) {
    const float f = static_cast<float>(lensPolynomial(fovDegrees * 0.5f, lensType));
    const float dx = pixel.x - centreX;
    const float dy = pixel.y - centreY;
    const float rho = std::sqrt(dx * dx + dy * dy);
    // Scaling by f / radius makes the circle's rim match half the field of view: at rho = radius
    // the argument is f, the polynomial's value at that angle. The radius must not be 0.
    const double thetaDegrees = inverseLensPolynomial(rho * f / radius, lensType);
    const float theta = static_cast<float>(thetaDegrees * 3.141592653589793 / 180);
    const float phi = std::atan2(dy, dx);
    const cv::Vec3f ray(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    cv::Matx33f r = cv::Matx33f::eye();
    // A matrix of another size or type, including an empty one, is ignored and the ray stays in
    // the lens frame.
    if (rotation.rows == 3 && rotation.cols == 3 && rotation.type() == CV_32FC1) r = cv::Matx33f(rotation);
    const cv::Vec3f turned = r * ray;
    return {turned[0], turned[1], turned[2]};
}

// Works in the lens frame, so a rotation applied by fisheyePixelToRay must be undone first. The
// ray may have any length except 0, as it is divided by its norm.
cv::Point2f fisheyeRayToPixel(const cv::Point3f& ray, float centreX, float centreY, float radius, float fovDegrees,
                              int lensType) {
    const float f = static_cast<float>(lensPolynomial(fovDegrees * 0.5f, lensType));
    const float n = std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z);
    const float theta = std::acos(ray.z / n) * 180.0f / 3.1415927f;
    const float phi = std::atan2(ray.y / n, ray.x / n);
    // The inverse of the scaling in fisheyePixelToRay: a ray at half the field of view lands
    // exactly one radius from the centre.
    const float t = static_cast<float>(lensPolynomial(theta, lensType) * radius / f);
    return {centreX + t * std::cos(phi), centreY + t * std::sin(phi)};
}

void sampleBilinearWrap(const float* image, float x, float y, float* out, int w, int h, int channels) {
    sampleWrap(image, x, y, out, w, h, channels, channels);
}

// Bytes are read but the result stays float, so the fraction of the interpolated value is kept.
void sampleBilinearWrapU8(const uint8_t* image, float x, float y, float* out, int w, int h, int channels) {
    sampleWrap(image, x, y, out, w, h, channels, channels);
}

// The pixel stride stays `channels` while only the first `count` are written. With 4 channels and
// a count of 3, the fourth is skipped in the source and not touched in `out`.
void sampleBilinearWrapU8N(const uint8_t* image, float x, float y, float* out, int w, int h, int channels, int count) {
    sampleWrap(image, x, y, out, w, h, channels, std::min(count, channels));
}

void sampleBilinearWrapU8ToU8(const uint8_t* image, float x, float y, uint8_t* out, int w, int h, int channels,
                              int count) {
    sampleWrap(image, x, y, out, w, h, channels, std::min(count, channels));
}

// Two wrapped samples in a row: the map at (x, y) gives a position, and the image is read there.
// If either is empty, `out` keeps its old contents.
void sampleViaMapU8(const uint8_t* image, const float* map, float x, float y, float* out, int imageWidth,
                    int imageHeight, int mapWidth, int mapHeight, int channels, int normalised) {
    float uv[2];
    if (mapPosition(map, x, y, mapWidth, mapHeight, imageWidth, imageHeight, normalised, uv))
        sampleBilinearWrapU8(image, uv[0], uv[1], out, imageWidth, imageHeight, channels);
}

void sampleViaMapU8N(const uint8_t* image, const float* map, float x, float y, float* out, int imageWidth,
                     int imageHeight, int mapWidth, int mapHeight, int channels, int count, int normalised) {
    float uv[2];
    if (mapPosition(map, x, y, mapWidth, mapHeight, imageWidth, imageHeight, normalised, uv))
        sampleBilinearWrapU8N(image, uv[0], uv[1], out, imageWidth, imageHeight, channels, count);
}

void sampleViaMapU8ToU8(const uint8_t* image, const float* map, float x, float y, uint8_t* out, int imageWidth,
                        int imageHeight, int mapWidth, int mapHeight, int channels, int count, int normalised) {
    float uv[2];
    if (mapPosition(map, x, y, mapWidth, mapHeight, imageWidth, imageHeight, normalised, uv))
        sampleBilinearWrapU8ToU8(image, uv[0], uv[1], out, imageWidth, imageHeight, channels, count);
}

// For each pixel of mapA, its value is used as a position in mapB, and what mapB holds there is
// stored. The result has mapA's size, and mapA must hold pixel positions of mapB because nothing
// is scaled here.
void composeMapWrap(const float* mapA, const float* mapB, float* out, int width, int height, int widthB, int heightB) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 2;
            sampleBilinearWrap(mapB, mapA[at], mapA[at + 1], out + at, widthB, heightB, 2);
        }
}

std::unique_ptr<float[]> composeMapWrapNew(const float* mapA, const float* mapB, int width, int height, int widthB,
                                           int heightB) {
    // The buffer starts at zero, so an empty mapB yields a table of zeros and not uninitialised
    // memory.
    std::unique_ptr<float[]> out(new float[pixels(width, height) * 2]());
    composeMapWrap(mapA, mapB, out.get(), width, height, widthB, heightB);
    return out;
}

// Handles a single float channel on the calling thread. The map holds pixel positions, with no
// normalised option.
void remapWrapF32(const float* image, float* out, const float* map, int imageWidth, int imageHeight, int mapWidth,
                  int mapHeight) {
    for (int y = 0; y < mapHeight; ++y)
        for (int x = 0; x < mapWidth; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(mapWidth) + static_cast<size_t>(x);
            sampleBilinearWrap(image, map[at * 2], map[at * 2 + 1], out + at, imageWidth, imageHeight, 1);
        }
}

std::unique_ptr<float[]> remapWrapF32New(const float* image, const float* map, int imageWidth, int imageHeight,
                                         int mapWidth, int mapHeight) {
    std::unique_ptr<float[]> out(new float[pixels(mapWidth, mapHeight)]());
    remapWrapF32(image, out.get(), map, imageWidth, imageHeight, mapWidth, mapHeight);
    return out;
}

void remapWrapU8Parallel(const uint8_t* image, const float* map, uint8_t* out, int imageWidth, int imageHeight,
                         int mapWidth, int mapHeight, int channels, int normalised) {
    // This has to come before the memset, where a negative count would turn into a huge byte
    // length.
    if (channels <= 0) return;
    // Clearing first gives a black result when the source image is empty, since remapParallel then
    // returns without writing.
    std::memset(out, 0, pixels(mapWidth, mapHeight) * static_cast<size_t>(channels));
    remapParallel(image, map, out, imageWidth, imageHeight, mapWidth, mapHeight, channels, normalised);
}

std::unique_ptr<uint8_t[]> remapWrapU8ParallelNew(const uint8_t* image, const float* map, int imageWidth,
                                                  int imageHeight, int mapWidth, int mapHeight, int channels,
                                                  int normalised) {
    // The trailing parentheses zero the array, which takes the place of the memset above, and a
    // negative channel count allocates nothing.
    std::unique_ptr<uint8_t[]> out(
        new uint8_t[pixels(mapWidth, mapHeight) * static_cast<size_t>(std::max(channels, 0))]());
    remapParallel(image, map, out.get(), imageWidth, imageHeight, mapWidth, mapHeight, channels, normalised);
    return out;
}

std::unique_ptr<uint8_t[]> remapWrapU8ParallelNNew(const uint8_t* image, const float* map, int imageWidth,
                                                   int imageHeight, int mapWidth, int mapHeight, int imageChannels,
                                                   int outputChannels, int normalised) {
    std::unique_ptr<uint8_t[]> out(
        new uint8_t[pixels(mapWidth, mapHeight) * static_cast<size_t>(std::max(outputChannels, 0))]());
    remapParallel(image, map, out.get(), imageWidth, imageHeight, mapWidth, mapHeight,
                  std::min(imageChannels, outputChannels), normalised);
    return out;
}

namespace detail {
// Each band covers rows from first up to, but not including, last. For 400 rows q is 66, so five
// bands have 66 rows and the last runs from 330 to 400.
void remapBands(int mapHeight, RowBand bands[6]) {
    const int q = mapHeight / 6;
    for (int i = 0; i < 5; ++i) bands[i] = {i * q, (i + 1) * q};
    // The last band takes the remainder. With fewer than six rows q is 0, so the first five bands
    // are empty and this one does all the work.
    bands[5] = {5 * q, mapHeight};
}
}  // namespace detail

}  // namespace vel
