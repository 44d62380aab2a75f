// The blend variants of TemplateBlenderImpl: every output pixel is mapped onto the template and
// mixes the lenses whose alpha is above 0 there.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "BlenderBase/TemplateBlenderImpl.h"
#include "llog/llog.h"
#include "remap/PixelSampler.h"
#include "row_bands/RowBands.h"

namespace vel {

using detail::sampleBilinear;

// What every task reads: the template size and scale, and per lens its image, map and alpha.
struct TemplateBlenderImpl::Frame {
    // N is at most 2, the length of the arrays below; makeFrame caps it.
    int W = 0, H = 0, N = 0;
    // Template pixels per output pixel, along the columns and the rows. A template 1920 wide and
    // an output 960 wide give sx = 2, so output column 0 reads the template at x = 0.5 · 2 = 1.
    float sx = 0, sy = 0;
    // These are cv::Mat headers that share the pixels they refer to, so copying a Frame copies no
    // image. When a single input frame serves both lenses, both entries refer to it.
    cv::Mat images[2];
    cv::Mat maps[2];
    cv::Mat alphas[2];
    cv::Mat mask;  // the lens mask
};

namespace {

// Both modes add 0.5 before the conversion. kTruncate then drops the fraction, which suffices for
// a weighted mean of lens values, as that stays within the range of its inputs. kNearest also
// clamps to the pixel type, which matters once a gain can push a value out of that range.
enum class Rounding { kTruncate, kNearest };

template <class T>
inline T store(float v, Rounding rounding) {
    // v is a mix of non-negative values, so dropping the fraction after the + 0.5 rounds to
    // nearest: 99.4 becomes 99.9 and then 99, 99.6 becomes 100.1 and then 100. A full 255 becomes
    // 255.5 and still fits 8 bits.
    if (rounding == Rounding::kTruncate) return static_cast<T>(v + 0.5f);
    // A value that a gain has lifted to 300 is stored as 255 in an 8-bit pixel; a plain cast of an
    // out-of-range float has no defined result.
    return cv::saturate_cast<T>(v + 0.5f);
}

// The lens image at a normalised position, both axes clamped. The fisheye map holds x / width, so
// the position is read back at x / width · width, not at · (width − 1).
template <class T, int C>
inline void sampleLens(const cv::Mat& image, const cv::Vec2f& q, cv::Vec<T, C>& v) {
    // With an image 2000 columns wide, a map entry of 0.25 reads column 500. The image's own size
    // is used, so the map does not depend on the resolution of the frame it is applied to.
    const cv::Vec2f p(q[0] * static_cast<float>(image.cols), q[1] * static_cast<float>(image.rows));
    sampleBilinear<T, C, false, false, false>(image, p, v, C);
}

// Where a template position falls: its four cells and their weights by the sampler rule, columns
// wrapping and rows clamped. Every matrix over the template (lens mask, alphas, maps, gains) is
// read through the one tap of a position, which gives what each one's sampler would.
struct Tap {
    // x1 is the right neighbour of x0 and wraps to column 0 at the right edge, so it can be the
    // smaller of the two. The indices count cells, not floats: a reader of a matrix with several
    // channels has to multiply them by the channel count.
    int x0, x1, y0, y1;
    detail::SamplerWeights w;
};

// x and y are placed in range first, because the cell indices are cut from the placed values and
// the weights are taken relative to those cells. W and H must be the size of the matrices the tap
// is later used on, as the readers check no bounds.
inline Tap tapAt(float x, float y, int W, int H) {
    x = detail::SamplerAxis<true>::place(x, W);
    y = detail::SamplerAxis<false>::place(y, H);
    Tap t;
    t.x0 = static_cast<int>(x);
    t.y0 = static_cast<int>(y);
    t.x1 = detail::SamplerAxis<true>::next(t.x0, W);
    t.y1 = detail::SamplerAxis<false>::next(t.y0, H);
    t.w = detail::samplerWeights(x, y, t.x0, t.y0);
    return t;
}

// m must hold N floats per element and have the template's size. The lens blocks cut out by
// makeFrame meet this, so one tap serves the alpha, map and gain of each lens.
template <int N>
inline cv::Vec<float, N> readTap(const cv::Mat& m, const Tap& t) {
    const float* r0 = m.ptr<float>(t.y0);
    const float* r1 = m.ptr<float>(t.y1);
    cv::Vec<float, N> v;
    for (int c = 0; c < N; ++c)
        v[c] = detail::samplerBlend<float>(t.w, r0[t.x0 * N + c], r0[t.x1 * N + c], r1[t.x0 * N + c], r1[t.x1 * N + c]);
    return v;
}

// Bits cannot be interpolated, so the four cells are ORed. Cells holding 1, 1, 2 and 1 give 3, and
// both lenses are then tested by their interpolated alpha. Reading only the nearest cell could
// drop a lens that still has some weight at this position.
inline uint8_t maskAt(const cv::Mat& mask, const Tap& t) {
    const uint8_t* r0 = mask.ptr<uint8_t>(t.y0);
    const uint8_t* r1 = mask.ptr<uint8_t>(t.y1);
    return static_cast<uint8_t>(r0[t.x0] | r1[t.x0] | r0[t.x1] | r1[t.x1]);
}

// Makes a tap of its own for each call, for the stereo variants, which read single matrices at a
// position rather than going through mixLenses.
inline float sampleWrapX(const cv::Mat& m, float x, float y) {
    cv::Vec<float, 1> v;
    sampleBilinear<float, 1, true, false, false>(m, cv::Vec2f(x, y), v, 1);
    return v[0];
}

inline cv::Vec2f sampleMap(const cv::Mat& m, float x, float y) {
    cv::Vec2f v;
    sampleBilinear<float, 2, true, false, false>(m, cv::Vec2f(x, y), v, 2);
    return v;
}

// Relaxed order is enough, since no other data is read on the strength of this flag. A task that
// sees the change late merely blends another row.
inline bool statusStops(const std::atomic<int>& status) { return status.load(std::memory_order_relaxed) != 0; }

// What an equirectangular variant may mix in besides the lenses.
struct Extras {
    // An empty block makes mixLenses use the plain weighted sum for that lens.
    cv::Mat gains[2];                              // per-lens gain blocks (3 floats), or empty
    // These pointers, like the logo ones, borrow objects of the calling variant and own nothing,
    // so they must stay valid until all bands are finished.
    const std::vector<cv::Vec3b>* tables[2] = {};  // tone tables, or null
    const cv::Mat* logo = nullptr;
    const cv::Mat* logoAlpha = nullptr;
    Rounding rounding = Rounding::kTruncate;
};

}  // namespace


uint8_t TemplateBlenderImpl::lensMaskAt(float x, float y) const {
    return maskAt(lensMask, tapAt(x, y, lensMask.cols, lensMask.rows));
}

TemplateBlenderImpl::Frame TemplateBlenderImpl::makeFrame(const std::vector<cv::Mat>& images, const cv::Mat& out,
                                                          const cv::Mat& map, const cv::Mat& alpha, int width,
                                                          int height, int lenses) const {
    // Fields that are not filled below stay empty, so a variant that passes an empty alpha matrix
    // must not call mixLenses, which reads the alpha of each lens whose mask bit is set.
    Frame f;
    f.W = width;
    f.H = height;
    // Frame has room for two lenses, so a larger count is cut to the first two.
    f.N = std::min(lenses, 2);
    // Output pixel centres, (j + 0.5, i + 0.5) · scale, on the template whose rows run pole to pole.
    f.sx = static_cast<float>(width) / static_cast<float>(out.cols);
    // Row 0 is one pole and row height − 1 the other, hence height − 1 here against the full width
    // above, where the columns wrap. With height 960 and 480 output rows the scale is 959 / 480 ≈
    // 1.998: the first row reads y ≈ 1.0 and the last y ≈ 958.0, half a step inside each pole.
    f.sy = static_cast<float>(height - 1) / static_cast<float>(out.rows);
    f.mask = lensMask;
    for (int k = 0; k < f.N; ++k) {
        // A list with one image serves both lenses. The maps then have to hold positions within
        // that shared frame.
        f.images[k] = images[static_cast<size_t>(k) < images.size() ? k : 0];
        // Lens blocks are stacked vertically, as buildGeometry lays them out: for height 960, lens
        // 1 starts at row 960. The matrices passed in must be at least lenses · height rows high,
        // or OpenCV's range assertion fails when the block is cut.
        const cv::Rect block(0, k * height, width, height);
        if (!map.empty()) f.maps[k] = map(block);
        if (!alpha.empty()) f.alphas[k] = alpha(block);
    }
    return f;
}

namespace {

// Lens mix at template position (x, y): sums[c] and the alpha total of the lenses whose mask bit
// is set and whose alpha is above 0 there.
template <class T, int C>
inline float mixLenses(const TemplateBlenderImpl::Frame& f, const Extras& extras, const Tap& tap, float* sums) {
    // The mask is a cheap first test. Where a lens has no positive alpha in any of the four cells
    // its bit is clear, and its alpha, map and image need not be read at all.
    const uint8_t bits = maskAt(f.mask, tap);
    float total = 0;
    for (int c = 0; c < C; ++c) sums[c] = 0;
    for (int k = 0; k < f.N; ++k) {
        if (!(bits & (1u << k))) continue;
        const float a = readTap<1>(f.alphas[k], tap)[0];
        // Written as a negation so that a NaN alpha is skipped too and cannot spread into the
        // sums.
        if (!(a > 0)) continue;
        const cv::Vec2f q = readTap<2>(f.maps[k], tap);
        cv::Vec<T, C> v;
        sampleLens<T, C>(f.images[k], q, v);
        // The tables have one entry for each 8-bit value, so a 16-bit sample could index far past
        // their end; such pixels take one of the branches below. Each channel is looked up in its
        // own column of the table. A table takes precedence over a gain block.
        if (extras.tables[k] != nullptr && sizeof(T) == 1) {
            for (int c = 0; c < C; ++c) sums[c] += static_cast<float>((*extras.tables[k])[v[c]][c]) * a;
        } else if (!extras.gains[k].empty()) {
            const cv::Vec3f g = readTap<3>(extras.gains[k], tap);
            // Single-channel pixels use the first of the three gains. The gain scales the value
            // but is not added to total, so it really brightens or darkens the result instead of
            // being normalised away.
            for (int c = 0; c < C; ++c) sums[c] += static_cast<float>(v[c]) * a * g[C == 1 ? 0 : c];
        } else {
            for (int c = 0; c < C; ++c) sums[c] += static_cast<float>(v[c]) * a;
        }
        total += a;
    }
    // The caller divides by this result. Alphas 0.25 and 0.75 over values 100 and 200 give the sum
    // 175 and total 1, so 175; equal alphas of 0.4 give 120 / 0.8 = 150. If no lens contributes,
    // the sums are 0 and returning 1 makes the pixel 0 instead of 0 / 0.
    return total <= 0 ? 1.0f : total;
}

// Where the logo covers template position (x, y): its opacity B (0 .. 1) and value, else false.
// The logo is an equirectangular strip of the bottom cap: the bottom L·H template rows.
template <int C>
inline bool logoAt(const cv::Mat& logo, const cv::Mat& alpha, int W, int H, float x, float y, float& opacity,
                   cv::Vec<uint8_t, C>& value, uint8_t& rawAlpha) {
    // The strip's full width spans 360 degrees, so half its width corresponds to 180 degrees, and
    // L is the share of the template height it covers. A logo of 2000 × 200 pixels gives L = 200 /
    // 1000 = 0.2, the bottom fifth.
    const float L = static_cast<float>(logo.rows) / (0.5f * static_cast<float>(logo.cols));
    const float s = static_cast<float>(logo.cols) / static_cast<float>(W);
    // Distance below the top edge of the cap in template rows. With L = 0.2 and H = 2000 the cap
    // starts at row 1600, so y = 1800 gives h = 200; on a template 4000 wide s is 0.5 and logo row
    // 100 is read.
    const float h = y - (1.0f - L) * static_cast<float>(H);
    // opacity, value and rawAlpha are not written on this path, so callers must look at the result
    // before using them.
    if (!(h >= 0)) return false;
    const cv::Vec2f p(s * x, s * h);
    cv::Vec<uint8_t, 1> la;
    sampleBilinear<uint8_t, 1, true, false, false>(alpha, p, la, 1);
    sampleBilinear<uint8_t, C, true, false, false>(logo, p, value, C);
    // The raw byte is passed out as well because the cube variant blends single-channel logos in
    // integer arithmetic.
    rawAlpha = la[0];
    opacity = static_cast<float>(la[0]) / 255.0f;
    return true;
}

}  // namespace

namespace {

// One row band of an equirectangular variant for output pixels of C channels of T. The samplers
// are inlined into the loop, and the frame is copied so that the output's byte stores cannot
// make the compiler reload the matrices' fields.
template <class T, int C>
[[gnu::flatten]] void equirectRows(const TemplateBlenderImpl& blender, const TemplateBlenderImpl::Frame& frame,
                                   const Extras& extras, const cv::Mat& rotation, cv::Mat& out, int first, int last,
                                   const std::atomic<int>& status) {
    const TemplateBlenderImpl::Frame f = frame;
    // Logos are mixed into 8-bit three-channel pixels only. The alpha must match the logo in size,
    // because both are sampled at the same position. A logo that fails a test is ignored and the
    // panorama is still written.
    const bool logo = extras.logo != nullptr && C == 3 && sizeof(T) == 1 && !extras.logo->empty() &&
                      extras.logo->channels() == C && extras.logoAlpha != nullptr &&
                      extras.logoAlpha->size() == extras.logo->size() && extras.logoAlpha->type() == CV_8UC1;
    const bool rotate = !rotation.empty();
    // Unturned, every row reads the same template columns: their half of each tap is made once.
    std::vector<Tap> columns(rotate ? 0 : static_cast<size_t>(out.cols));
    // y = 0 is a placeholder: only x0 and x1 of these taps are used, and the row loop overwrites
    // the row cells and the weights.
    for (int j = 0; j < static_cast<int>(columns.size()); ++j)
        columns[j] = tapAt((static_cast<float>(j) + 0.5f) * f.sx, 0, f.W, f.H);
    for (int i = first; i < last; ++i) {
        if (statusStops(status)) return;
        cv::Vec<T, C>* row = out.ptr<cv::Vec<T, C>>(i);
        const Tap rowTap = tapAt(0, (static_cast<float>(i) + 0.5f) * f.sy, f.W, f.H);
        // The weights need the y that tapAt used inside rowTap, after clamping, and a Tap does not
        // keep it.
        const float placedY = detail::SamplerAxis<false>::place((static_cast<float>(i) + 0.5f) * f.sy, f.H);
        for (int j = 0; j < out.cols; ++j) {
            float x = (static_cast<float>(j) + 0.5f) * f.sx;
            float y = (static_cast<float>(i) + 0.5f) * f.sy;
            Tap tap;
            if (rotate) {
                // x and y are replaced by the rotated position, and the logo test below uses them
                // too. The logo therefore stays attached to the bottom of the template and turns
                // with the picture.
                blender.rotatePanoPosition(x, y);
                tap = tapAt(x, y, f.W, f.H);
            } else {
                tap = columns[j];
                tap.y0 = rowTap.y0;
                tap.y1 = rowTap.y1;
                // The weights combine both axes, so they cannot be kept per column and are made
                // again for each pixel.
                tap.w = detail::samplerWeights(detail::SamplerAxis<true>::place(x, f.W), placedY, tap.x0, tap.y0);
            }
            float sums[C];
            const float total = mixLenses<T, C>(f, extras, tap, sums);
            float opacity = 0;
            cv::Vec<uint8_t, C> lv;
            uint8_t la = 0;
            const bool inLogo = logo && logoAt<C>(*extras.logo, *extras.logoAlpha, f.W, f.H, x, y, opacity, lv, la);
            for (int c = 0; c < C; ++c) {
                float v = sums[c] / total;
                // Ordinary alpha mixing over the lens result: a lens value of 100 under a logo
                // value of 200 with opacity 0.25 gives 75 + 50 = 125.
                if (inLogo) v = v * (1.0f - opacity) + static_cast<float>(lv[c]) * opacity;
                row[j][c] = store<T>(v, extras.rounding);
            }
        }
    }
}

// Turns the run-time matrix type into compile-time ones: body gets a dummy value of the pixel type
// and an integral_constant with the channel count, and recovers both through decltype. A type
// accepted by a variant's refused list needs a case here as well, or nothing is blended, since the
// callers ignore the result.
template <class Body>
bool dispatchType(int type, const Body& body) {
    switch (type) {
        case CV_8UC1: body(uint8_t{}, std::integral_constant<int, 1>{}); return true;
        case CV_8UC2: body(uint8_t{}, std::integral_constant<int, 2>{}); return true;
        case CV_8UC3: body(uint8_t{}, std::integral_constant<int, 3>{}); return true;
        case CV_16UC1: body(uint16_t{}, std::integral_constant<int, 1>{}); return true;
        default: return false;
    }
}

// An equirectangular variant's rows in ⌊rows / threads⌋ bands, one thread each.
void blendEquirect(const TemplateBlenderImpl& blender, const TemplateBlenderImpl::Frame& f, const Extras& extras,
                   const cv::Mat& rotation, cv::Mat& out, int threads, const std::atomic<int>& status) {
    dispatchType(out.type(), [&](auto t, auto c) {
        detail::runRowBands(out.rows, threads, detail::BandRounding::Down, [&](int first, int last) {
            equirectRows<decltype(t), decltype(c)::value>(blender, f, extras, rotation, out, first, last, status);
        });
    });
}

// An output of a type the variant does not write, or too small to be sampled onto the template
// (the row scale divides by rows − 1), is left untouched.
bool refused(const cv::Mat& out, std::initializer_list<int> types, int minRows, int minCols, const char* variant) {
    if (std::find(types.begin(), types.end(), out.type()) != types.end() && out.rows >= minRows && out.cols >= minCols)
        return false;
    // The variants return 0 after this as well, so the log is the only sign of a refusal; the
    // caller's output keeps its earlier content.
    LLOG(ERROR) << variant << ": not supported outImage type!";
    return true;
}

// The lens images must be of the output's type: they are read as such.
bool imagesMatch(const std::vector<cv::Mat>& images, const cv::Mat& out, int lenses, const char* variant) {
    for (int k = 0; k < std::min(lenses, 2); ++k) {
        // Picks the image by the same rule as makeFrame. The two must stay in step, or an image
        // would be read that was not tested here.
        const cv::Mat& image = images[static_cast<size_t>(k) < images.size() ? k : 0];
        if (image.empty() || image.type() != out.type()) {
            LLOG(ERROR) << variant << ": lens image empty or of another type than the output, nothing blended";
            return false;
        }
    }
    return !images.empty();
}

}  // namespace

int TemplateBlenderImpl::alphaBlend(const std::vector<cv::Mat>& images, cv::Mat& out, const cv::Mat& map,
                                    const cv::Mat& alpha, const cv::Mat& mask, const cv::Mat& directions,
                                    const cv::Mat& rotation, int width, int height, int lenses, int threads) {
    (void)mask, (void)directions;
    const char* name = "vel::TemplateBlenderImpl::alphaBlend";
    // At least two rows are required.
    if (refused(out, {CV_8UC1, CV_8UC2, CV_8UC3, CV_16UC1}, 2, 1, name)) return 0;
    if (!imagesMatch(images, out, lenses, name)) return 0;
    const Frame f = makeFrame(images, out, map, alpha, width, height, lenses);
    // Default extras: no gains, tables or logo, and a plain weighted mean.
    const Extras extras;
    blendEquirect(*this, f, extras, rotation, out, threads, status);
    return 0;
}

int TemplateBlenderImpl::alphaBlendLogo(const std::vector<cv::Mat>& images, cv::Mat& out, const cv::Mat& map,
                                        const cv::Mat& alpha, const cv::Mat& gains, const cv::Mat& mask,
                                        const cv::Mat& directions, const cv::Mat& rotation, const cv::Mat& logo,
                                        const cv::Mat& logoAlpha, int width, int height, int lenses, int threads) {
    (void)mask, (void)directions;
    const char* name = "vel::TemplateBlenderImpl::alphaBlendLogo";
    if (refused(out, {CV_8UC3, CV_16UC1}, 2, 1, name)) return 0;
    if (!imagesMatch(images, out, lenses, name)) return 0;
    const Frame f = makeFrame(images, out, map, alpha, width, height, lenses);
    Extras extras;
    // Gains above 1 can take a pixel past the range of its type, so the clamping store is needed.
    extras.rounding = Rounding::kNearest;
    // A gain map that does not hold one 3-float block per lens is not read.
    if (gains.type() == CV_32FC3 && gains.cols == width && gains.rows >= f.N * height)
        for (int k = 0; k < f.N; ++k) extras.gains[k] = gains(cv::Rect(0, k * height, width, height));
    extras.logo = &logo;
    extras.logoAlpha = &logoAlpha;
    blendEquirect(*this, f, extras, rotation, out, threads, status);
    return 0;
}

int TemplateBlenderImpl::alphaBlend(const std::vector<cv::Mat>& images, cv::Mat& out, const cv::Mat& map,
                                    const cv::Mat& alpha, const cv::Mat& mask, const std::vector<cv::Vec3b>& table0,
                                    const std::vector<cv::Vec3b>& table1, const cv::Mat& directions,
                                    const cv::Mat& rotation, int width, int height, int lenses, int threads) {
    (void)mask, (void)directions;
    const char* name = "vel::TemplateBlenderImpl::alphaBlend";
    if (refused(out, {CV_8UC3, CV_16UC1}, 2, 1, name)) return 0;
    if (!imagesMatch(images, out, lenses, name)) return 0;
    const Frame f = makeFrame(images, out, map, alpha, width, height, lenses);
    Extras extras;
    extras.rounding = Rounding::kNearest;
    // A table of fewer than 256 entries would be read past its end: that lens mixes plainly.
    if (out.type() == CV_8UC3) {
        if (table0.size() >= 256) extras.tables[0] = &table0;
        if (table1.size() >= 256) extras.tables[1] = &table1;
    }
    blendEquirect(*this, f, extras, rotation, out, threads, status);
    return 0;
}

int TemplateBlenderImpl::alphaCubeBlendLogo(const std::vector<cv::Mat>& images, cv::Mat& out, const cv::Mat& map,
                                            const cv::Mat& alpha, const cv::Mat& mask, const cv::Mat& directions,
                                            const cv::Mat& rotation, const cv::Mat& logo, const cv::Mat& logoAlpha,
                                            int width, int height, int lenses, int threads) {
    (void)mask, (void)directions;
    const char* name = "vel::TemplateBlenderImpl::alphaCubeBlendLogo";
    if (refused(out, {CV_8UC1, CV_8UC2, CV_8UC3}, 1, 3, name)) return 0;
    if (!imagesMatch(images, out, lenses, name)) return 0;
    const Frame f = makeFrame(images, out, map, alpha, width, height, lenses);
    // The faces lie three to a row, so the face size follows from the width alone, and cubeToPano
    // takes every row from that size on as the second row of faces.
    const int face = out.cols / 3;
    // Wider than the test in equirectRows: one- and two-channel logos are accepted too, as long as
    // the channel count equals the output's.
    const bool useLogo = !logo.empty() && logo.channels() == out.channels() && logo.depth() == CV_8U &&
                         logoAlpha.size() == logo.size() && logoAlpha.type() == CV_8UC1;
    const Extras extras;
    dispatchType(out.type(), [&](auto t, auto cc) {
        using T = decltype(t);
        constexpr int C = decltype(cc)::value;
        detail::runRowBands(out.rows, threads, detail::BandRounding::Down, [&](int first, int last) {
            for (int i = first; i < last; ++i) {
                cv::Vec<T, C>* row = out.ptr<cv::Vec<T, C>>(i);
                for (int j = 0; j < out.cols; ++j) {
                    float x = 0, y = 0;
                    // The rotation is applied to the cube direction inside this call, so x and y
                    // already are the final template position and rotatePanoPosition is not used.
                    cubeToPano(static_cast<float>(j), static_cast<float>(i), x, y, face, width, height, rotation);
                    float sums[C];
                    const float total = mixLenses<T, C>(f, extras, tapAt(x, y, width, height), sums);
                    float opacity = 0;
                    cv::Vec<uint8_t, C> lv;
                    uint8_t la = 0;
                    const bool inLogo = useLogo && logoAt<C>(logo, logoAlpha, width, height, x, y, opacity, lv, la);
                    for (int c = 0; c < C; ++c) {
                        float v = sums[c] / total;
                        if (inLogo) {
                            v *= 1.0f - opacity;
                            // One-channel logos use integer division: a value of 200 with alpha
                            // 128 adds 25600 / 255 = 100. With more channels the float opacity is
                            // used and the same numbers add about 100.4.
                            v += C == 1 ? static_cast<float>(lv[c] * la / 255) : static_cast<float>(lv[c]) * opacity;
                        }
                        row[j][c] = store<T>(v, Rounding::kTruncate);
                    }
                }
            }
        });
    });
    return 0;
}

int TemplateBlenderImpl::alphaBlend3d_PanoLeftRight(const std::vector<cv::Mat>& images, cv::Mat& out,
                                                    const cv::Mat& weight, const cv::Mat& map,
                                                    const cv::Mat& directions, const cv::Mat& rotation, int width,
                                                    int height, int lenses, int background, int threads) {
    (void)directions;
    const char* name = "vel::TemplateBlenderImpl::alphaBlend3d_PanoLeftRight";
    if (refused(out, {CV_8UC1, CV_8UC2, CV_8UC3}, 2, 2, name)) return 0;
    if (!imagesMatch(images, out, lenses, name)) return 0;
    // The weight is sampled at template coordinates below, so another size or type would shift the
    // fade or be misread. setup makes this matrix only for the stereo panorama.
    if (weight.type() != CV_32FC1 || weight.size() != cv::Size(width, height)) {
        LLOG(ERROR) << name << ": no stereo weight of the template's size (set up in pano mode 7), nothing blended";
        return 0;
    }
    // No alphas are needed: the lenses are not mixed here, each fills a half of its own.
    const Frame f = makeFrame(images, out, map, cv::Mat(), width, height, lenses);
    const int half = out.cols / 2;
    const float bg = static_cast<float>(background);
    dispatchType(out.type(), [&](auto t, auto cc) {
        using T = decltype(t);
        constexpr int C = decltype(cc)::value;
        detail::runRowBands(out.rows, threads, detail::BandRounding::Down, [&](int first, int last) {
            for (int i = first; i < last; ++i) {
                if (statusStops(status)) return;
                cv::Vec<T, C>* row = out.ptr<cv::Vec<T, C>>(i);
                for (int j = 0; j < half; ++j) {
                    // Each half shows the middle 180 degrees of the template. For an output 3840
                    // wide on a template 1920 wide, sx is 0.5 and j from 0 to 1919 reads x from
                    // 480.25 to 1439.75, the same quarter-to-three-quarters range that
                    // buildStereoWeight fills.
                    float x = (static_cast<float>(j + out.cols / 4) + 0.5f) * f.sx;
                    float y = (static_cast<float>(i) + 0.5f) * f.sy;
                    // Sampled before the rotation, so the fade stays at the borders of the output
                    // while the picture turns beneath it. After the rotation the fade would wander
                    // with the view.
                    const float w = sampleWrapX(weight, x, y);
                    if (!rotation.empty()) rotatePanoPosition(x, y);
                    for (int k = 0; k < f.N; ++k) {
                        cv::Vec<T, C> v;
                        sampleLens<T, C>(f.images[k], sampleMap(f.maps[k], x, y), v);
                        // Lens 0 goes to the left half and lens 1 to the right. At w = 1 the lens
                        // value is kept, at w = 0 only the background remains; a value of 200 over
                        // background 0 at w = 0.5 mixes to 100.
                        for (int c = 0; c < C; ++c)
                            row[k * half + j][c] =
                                store<T>(bg * (1.0f - w) + static_cast<float>(v[c]) * w, Rounding::kNearest);
                    }
                }
            }
        });
    });
    return 0;
}

int TemplateBlenderImpl::alphaBlend3d(const std::vector<cv::Mat>& images, cv::Mat& out, const cv::Mat& map,
                                      const cv::Mat& alpha, const cv::Mat& mask, const cv::Mat& directions,
                                      const cv::Mat& rotation, int width, int height, int lenses, int threads,
                                      int layoutCode) {
    (void)mask, (void)directions;
    const char* name = "vel::TemplateBlenderImpl::alphaBlend3d";
    // Four rows give each of the two stacked halves at least two.
    if (refused(out, {CV_8UC1, CV_8UC2, CV_8UC3, CV_16UC1}, 4, 1, name)) return 0;
    if (!imagesMatch(images, out, lenses, name)) return 0;
    const int halfRows = out.rows / 2;
    Frame f = makeFrame(images, out, map, alpha, width, height, lenses);
    // Each half holds a whole panorama, so the scale of makeFrame, made for all output rows, is
    // replaced by one for half of them.
    f.sy = static_cast<float>(height - 1) / static_cast<float>(halfRows);
    dispatchType(out.type(), [&](auto t, auto cc) {
        using T = decltype(t);
        constexpr int C = decltype(cc)::value;
        // Bands cover the rows of one half. A task writes row i of both halves, so no two bands
        // touch the same row.
        detail::runRowBands(halfRows, threads, detail::BandRounding::Down, [&](int first, int last) {
            for (int i = first; i < last; ++i) {
                if (statusStops(status)) return;
                for (int j = 0; j < out.cols; ++j) {
                    float x = (static_cast<float>(j) + 0.5f) * f.sx;
                    float y = (static_cast<float>(i) + 0.5f) * f.sy;
                    if (!rotation.empty()) rotatePanoPosition(x, y);
                    const uint8_t bits = lensMaskAt(x, y);
                    // Pixels that no lens covers keep whatever the caller's output held.
                    if (bits == 0) continue;
                    for (int k = 0; k < f.N; ++k) {
                        // The alpha only decides whether a lens is written here; it does not
                        // weight the value, so there is no blend band between the lenses.
                        if (!(sampleWrapX(f.alphas[k], x, y) > 0)) continue;
                        // Layout code 4 swaps the halves: lens 0 goes to the bottom and lens 1 to
                        // the top. For any other code lens 0 is on top.
                        const int half = layoutCode == 4 ? 1 - k : k;
                        cv::Vec<T, C> v;
                        sampleLens<T, C>(f.images[k], sampleMap(f.maps[k], x, y), v);
                        cv::Vec<T, C>& o = out.ptr<cv::Vec<T, C>>(half * halfRows + i)[j];
                        for (int c = 0; c < C; ++c) o[c] = store<T>(static_cast<float>(v[c]), Rounding::kNearest);
                    }
                }
            }
        });
    });
    return 0;
}

}  // namespace vel
