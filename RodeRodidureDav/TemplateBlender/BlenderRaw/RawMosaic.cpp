/*
 * Splits a colour-filter mosaic into one green and two half-size colour planes and puts such
 * planes back together, in two separate sets of functions. One set takes a pattern code, which
 * layoutOf turns into the green offset and plane assignment for both directions, so split and
 * merge must be given the same code. The other has a fixed layout and repairs a padded copy
 * through fixBadPixels before reading it. Rows go to runRowBands in bands, and each loop body
 * writes just its own rows. Unusable input is logged and refused before an output is touched.
 */
#include "BlenderRaw/RawMosaic.h"

#include <cstdint>

#include <opencv2/core.hpp>

#include "llog/llog.h"
#include "row_bands/RowBands.h"

namespace vel {

namespace {

struct Layout {
    int g;            // green offset
    bool c0ToPlaneA;  // C0 goes to plane A (C1 to plane B), else the other way round
};

// With code 1, for example, g is 1: row 0 has green at columns 1, 3 and C0 at 0, 2, while row 1
// has green at 0, 2 and C1 at 1, 3.
Layout layoutOf(int pattern) {
    switch (pattern) {
        case 0: return {0, false};
        case 1: return {1, false};
        case 2: return {1, true};
        default: return {0, true};
    }
}

// The mirrored neighbours within n: row 1 above row 0, row n − 2 below row n − 1.
inline int before(int i) { return i == 0 ? 1 : i - 1; }
// Mirroring keeps the parity of the index it replaces (−1 becomes 1, n becomes n − 2), so a
// mirrored neighbour lies on the same filter colour. Needs n of at least 2.
inline int after(int i, int n) { return i == n - 1 ? n - 2 : i + 1; }

// Halves round up: a sum of 10 gives 12 / 4 = 3. Four full-scale samples add up to 262140, which
// needs the 32-bit sum.
inline uint16_t roundedMean(uint32_t sum) { return static_cast<uint16_t>((sum + 2) / 4); }

// v repaired against its four neighbours: bright when v / rate is above each of them.
inline uint16_t repaired(uint16_t v, uint16_t n0, uint16_t n1, uint16_t n2, uint16_t n3, float rate) {
    // With v 200 and rate 1.6, t is 125: neighbours 100, 110, 120 and 124 are all below it, so the
    // result is (454 + 2) / 4 = 114. A single neighbour of 125 or more keeps v.
    const float t = static_cast<float>(v) / rate;
    if (t > static_cast<float>(n0) && t > static_cast<float>(n1) && t > static_cast<float>(n2) &&
        t > static_cast<float>(n3))
        return roundedMean(uint32_t{n0} + n1 + n2 + n3);
    return v;
}

// Four samples a side leave half-size planes of at least 2 x 2, the least that before and after
// can mirror in.
bool mosaicUsable(const cv::Mat& m, const char* what) {
    if (m.type() == CV_16UC1 && m.rows >= 4 && m.cols >= 4) return true;
    LLOG(ERROR) << what << ": the mosaic is not one 16-bit channel of at least 4 x 4 samples, nothing done";
    return false;
}

}  // namespace

bool splitRawWithFixBadPixels(const cv::Mat& source, cv::Mat& planeA, cv::Mat& green, cv::Mat& planeB, int pattern,
                              float badPixelRate) {
    if (!mosaicUsable(source, "splitRawWithFixBadPixels")) return false;
    const Layout layout = layoutOf(pattern);
    const int g = layout.g;
    // Sides are rounded down to even: a 5 x 7 source gives a 4 x 6 green plane and 2 x 3 colour
    // planes.
    const int F = 2 * (source.rows / 2), W2 = 2 * (source.cols / 2);
    const int Hh = source.rows / 2, Wh = source.cols / 2;
    // Green is written while other rows still read the source, so the two must not share samples.
    green.create(F, W2, CV_16UC1);
    planeA.create(Hh, Wh, CV_16UC1);
    planeB.create(Hh, Wh, CV_16UC1);
    const cv::Mat& S = source;
    // Green sites, tested against their four diagonal neighbours.
    detail::runRowBands(F, 6, detail::BandRounding::Up, [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            const uint16_t* up = S.ptr<uint16_t>(before(i));
            const uint16_t* row = S.ptr<uint16_t>(i);
            const uint16_t* down = S.ptr<uint16_t>(after(i, F));
            uint16_t* out = green.ptr<uint16_t>(i);
            // The starting column alternates with the row, and steps of 2 then stay on green
            // sites.
            for (int x = (i % 2 == 0) ? g : 1 - g; x < W2; x += 2) {
                const int l = before(x), r = after(x, W2);
                out[x] = repaired(row[x], up[l], up[r], down[l], down[r], badPixelRate);
            }
        }
    });
    // Green at the colour sites, from the green written above.
    detail::runRowBands(F, 6, detail::BandRounding::Up, [&](int first, int last) {
        // This pass needs the repaired green complete. It reads green sites and writes colour
        // sites, so bands can read across their borders without meeting each other's writes.
        for (int i = first; i < last; ++i) {
            const uint16_t* up = green.ptr<uint16_t>(before(i));
            const uint16_t* down = green.ptr<uint16_t>(after(i, F));
            uint16_t* row = green.ptr<uint16_t>(i);
            for (int x = (i % 2 == 0) ? 1 - g : g; x < W2; x += 2)
                row[x] = roundedMean(uint32_t{row[before(x)]} + row[after(x, W2)] + down[x] + up[x]);
        }
    });
    // References, not copies of the headers, so the samples land in the caller's planes under
    // whichever name the pattern assigns.
    cv::Mat& c0Plane = layout.c0ToPlaneA ? planeA : planeB;
    cv::Mat& c1Plane = layout.c0ToPlaneA ? planeB : planeA;
    detail::runRowBands(Hh, 6, detail::BandRounding::Up, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            // Mirrored in plane rows and doubled afterwards, which keeps the mosaic row's parity
            // and so its colour: for y = 0, u is 1 and the row above r0 is mosaic row 2.
            const int u = before(y), d = after(y, Hh);
            const uint16_t* r0 = S.ptr<uint16_t>(2 * y);
            const uint16_t* r0u = S.ptr<uint16_t>(2 * u);
            const uint16_t* r0d = S.ptr<uint16_t>(2 * d);
            const uint16_t* r1 = S.ptr<uint16_t>(2 * y + 1);
            const uint16_t* r1u = S.ptr<uint16_t>(2 * u + 1);
            const uint16_t* r1d = S.ptr<uint16_t>(2 * d + 1);
            uint16_t* c0 = c0Plane.ptr<uint16_t>(y);
            uint16_t* c1 = c1Plane.ptr<uint16_t>(y);
            for (int k = 0; k < Wh; ++k) {
                const int l = before(k), r = after(k, Wh);
                // For g = 0 and k = 1, x0 is 3 and x1 is 2; for g = 1 they swap. The same-colour
                // neighbours lie two mosaic samples away.
                const int x0 = 2 * k + 1 - g, x1 = 2 * k + g;
                c0[k] = repaired(r0[x0], r0u[x0], r0d[x0], r0[2 * l + 1 - g], r0[2 * r + 1 - g], badPixelRate);
                c1[k] = repaired(r1[x1], r1u[x1], r1d[x1], r1[2 * l + g], r1[2 * r + g], badPixelRate);
            }
        }
    });
    return true;
}

bool mergeRaw(const cv::Mat& planeA, const cv::Mat& green, const cv::Mat& planeB, cv::Mat& raw, int pattern) {
    if (raw.type() != CV_16UC1 || raw.rows < 2 || raw.cols < 2 || raw.rows % 2 != 0 || raw.cols % 2 != 0) {
        LLOG(ERROR) << "mergeRaw: the output is not one 16-bit channel with even, non-zero sides, nothing written";
        return false;
    }
    // The colour planes may be larger than this, in which case their top left part is used; green
    // has to match raw exactly.
    const cv::Size half(raw.cols / 2, raw.rows / 2);
    if (green.type() != CV_16UC1 || green.size() != raw.size() || planeA.type() != CV_16UC1 ||
        planeB.type() != CV_16UC1 || planeA.rows < half.height || planeA.cols < half.width ||
        planeB.rows < half.height || planeB.cols < half.width) {
        LLOG(ERROR) << "mergeRaw: planes of another type or smaller than the output needs, nothing written";
        return false;
    }
    const Layout layout = layoutOf(pattern);
    const int g = layout.g;
    const cv::Mat& c0Plane = layout.c0ToPlaneA ? planeA : planeB;
    const cv::Mat& c1Plane = layout.c0ToPlaneA ? planeB : planeA;
    detail::runRowBands(raw.rows, 6, detail::BandRounding::Up, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const uint16_t* gr = green.ptr<uint16_t>(y);
            const uint16_t* colour = (y % 2 == 0 ? c0Plane : c1Plane).ptr<uint16_t>(y / 2);
            uint16_t* out = raw.ptr<uint16_t>(y);
            const int greenParity = y % 2 == 0 ? g : 1 - g;
            // Works in place when green is raw: a green site is rewritten with its own value and a
            // colour site takes nothing from green. With g = 0, row 0 keeps columns 0 and 2 and
            // fills 1 and 3 from colour[0] and colour[1].
            for (int x = 0; x < raw.cols; ++x) out[x] = x % 2 == greenParity ? gr[x] : colour[x / 2];
        }
    });
    return true;
}

void fixBadPixels(cv::Mat& padded, float badPixelRate, int threads) {
    if (padded.type() != CV_16UC1 || padded.rows < 5 || padded.cols < 5) {
        LLOG(ERROR) << "fixBadPixels: not a padded 16-bit mosaic, nothing repaired";
        return;
    }
    // Tests and means read the unrepaired samples, so bands never see each other's repairs.
    const cv::Mat P = padded.clone();
    // Bands count the inner rows from 0, and the loop shifts them by 2 so that rows y − 2 and y +
    // 2 exist.
    detail::runRowBands(padded.rows - 4, threads, detail::BandRounding::Down, [&](int first, int last) {
        for (int y = first + 2; y < last + 2; ++y) {
            const uint16_t* up2 = P.ptr<uint16_t>(y - 2);
            const uint16_t* up = P.ptr<uint16_t>(y - 1);
            const uint16_t* row = P.ptr<uint16_t>(y);
            const uint16_t* down = P.ptr<uint16_t>(y + 1);
            const uint16_t* down2 = P.ptr<uint16_t>(y + 2);
            uint16_t* out = padded.ptr<uint16_t>(y);
            for (int x = 2; x < P.cols - 2; ++x) {
                const float t = static_cast<float>(row[x]) / badPixelRate;
                // The test uses direct neighbours, which have other colours at red and blue sites;
                // the replacement below uses same-colour samples.
                if (!(t > up[x] && t > row[x - 1] && t > row[x + 1] && t > down[x])) continue;
                // Equal parities mean a red or blue site, whose own colour is two samples away in
                // a straight line. Green sites find theirs on the diagonals: (2, 3) reads (1, 2),
                // (1, 4), (3, 2) and (3, 4).
                const uint32_t sum = (x % 2 == y % 2) ? uint32_t{up2[x]} + down2[x] + row[x - 2] + row[x + 2]
                                                      : uint32_t{up[x - 1]} + up[x + 1] + down[x - 1] + down[x + 1];
                // Truncates, unlike roundedMean: a sum of 455 gives 113 here and 114 there.
                out[x] = static_cast<uint16_t>(sum / 4);
            }
        }
    });
}

bool splitRaw(const cv::Mat& source, cv::Mat& green, cv::Mat& red, cv::Mat& blue, int threads) {
    if (!mosaicUsable(source, "splitRaw")) return false;
    cv::Mat P;
    // The border of 2 is even and mirrored around the edge sample, so parities and thus colours
    // stay in place. The repair works on this copy and leaves the source as it was.
    cv::copyMakeBorder(source, P, 2, 2, 2, 2, cv::BORDER_REFLECT_101);
    fixBadPixels(P, 1.6f, threads);
    const int Hh = source.rows / 2, Wh = source.cols / 2;
    green.create(2 * Hh, 2 * Wh, CV_16UC1);
    red.create(Hh, Wh, CV_16UC1);
    blue.create(Hh, Wh, CV_16UC1);
    // Agrees with roundedMean for four 16-bit samples, whose sum a float holds exactly.
    const auto mean = [](uint32_t sum) { return static_cast<uint16_t>(static_cast<float>(sum) * 0.25f + 0.5f); };
    detail::runRowBands(Hh, threads, detail::BandRounding::Down, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            // Mosaic sample (2y, 2k) sits at (Y, X) in the padded copy. An odd last source row or
            // column gets no output but still serves as a neighbour.
            const int Y = 2 * y + 2;
            const uint16_t* pu = P.ptr<uint16_t>(Y - 1);
            const uint16_t* p0 = P.ptr<uint16_t>(Y);
            const uint16_t* p1 = P.ptr<uint16_t>(Y + 1);
            const uint16_t* p2 = P.ptr<uint16_t>(Y + 2);
            uint16_t* g0 = green.ptr<uint16_t>(2 * y);
            uint16_t* g1 = green.ptr<uint16_t>(2 * y + 1);
            for (int k = 0; k < Wh; ++k) {
                const int X = 2 * k + 2;
                red.ptr<uint16_t>(y)[k] = p0[X];
                blue.ptr<uint16_t>(y)[k] = p1[X + 1];
                g0[2 * k + 1] = p0[X + 1];
                g1[2 * k] = p1[X];
                g0[2 * k] = mean(uint32_t{p0[X - 1]} + pu[X] + p1[X] + p0[X + 1]);
                g1[2 * k + 1] = mean(uint32_t{p1[X + 2]} + p2[X + 1] + p1[X] + p0[X + 1]);
            }
        }
    });
    return true;
}

bool joinRaw(const cv::Mat& green, const cv::Mat& red, const cv::Mat& blue, cv::Mat& raw, int threads) {
    // Green may be larger than needed, but raw must be exactly twice red's size. The emptiness
    // test catches planes whose zero sizes all match.
    if (red.type() != CV_16UC1 || blue.type() != CV_16UC1 || green.type() != CV_16UC1 || raw.type() != CV_16UC1 ||
        blue.size() != red.size() || green.rows < 2 * red.rows || green.cols < 2 * red.cols ||
        raw.rows != 2 * red.rows || raw.cols != 2 * red.cols || red.empty()) {
        LLOG(ERROR) << "joinRaw: planes and mosaic of other types or sizes, nothing written";
        return false;
    }
    detail::runRowBands(red.rows, threads, detail::BandRounding::Down, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const uint16_t* r = red.ptr<uint16_t>(y);
            const uint16_t* b = blue.ptr<uint16_t>(y);
            const uint16_t* g0 = green.ptr<uint16_t>(2 * y);
            const uint16_t* g1 = green.ptr<uint16_t>(2 * y + 1);
            uint16_t* o0 = raw.ptr<uint16_t>(2 * y);
            uint16_t* o1 = raw.ptr<uint16_t>(2 * y + 1);
            for (int k = 0; k < red.cols; ++k) {
                // Each 2 x 2 cell takes two of its four green samples; the green interpolated at
                // red and blue sites is dropped.
                o0[2 * k] = r[k];
                o0[2 * k + 1] = g0[2 * k + 1];
                o1[2 * k] = g1[2 * k];
                o1[2 * k + 1] = b[k];
            }
        }
    });
    return true;
}

}  // namespace vel
