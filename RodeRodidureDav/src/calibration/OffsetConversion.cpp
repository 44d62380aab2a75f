/*
 * Rewrites image sizes, lens circles and lens types of a two-lens offset for another frame layout,
 * crop or shell. Each conversion reads the text into one working record, changes its lists and
 * writes the text back, so a failure before the write still leaves the input to copy. Each lens's
 * stored size is that of the whole frame, not of its own half, which is why lens 1's centre
 * includes lens 0's share of the frame. Conversions with fixed pixel sizes first rescale the
 * circles by lens 0's parsed height.
 */
#include "calibration/OffsetConversion.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "calibration/LensOffset.h"

namespace vel {

namespace {

// The per-lens lists a conversion works on, read from and written back to one record.
struct Geometry {
    // Keeps whatever else the text holds; the lists below reach it only in write().
    LensOffset offset;
    std::vector<int> widths, heights;
    std::vector<float> x, y, r;

    // False unless the text parses to two lenses.
    bool read(const std::string& text) {
        offset.setOffset(text);
        int lenses = 0;
        offset.getLensCount(lenses);
        if (lenses != 2) return false;
        offset.getImageSizes(widths, heights);
        offset.getScaledLensCircles(x, y, r);
        return true;
    }
    void write(std::string& out) {
        offset.setImageSizes(widths, heights);
        offset.setLensCircles(x, y, r);
        offset.toString(out);
    }
    void scale(float s) {
        for (size_t i = 0; i < 2; ++i) {
            x[i] *= s;
            y[i] *= s;
            r[i] *= s;
        }
    }
    // Call after any rescaling, which still needs the parsed height that this overwrites.
    void setSizes(int width, int height) {
        widths = {width, width};
        heights = {height, height};
    }
};

// Integer size arithmetic that saturates instead of overflowing on hostile sizes.
int saturate(int64_t v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v); }
// Widening to 64 bits before doubling avoids signed overflow; 1500000000 becomes INT_MAX.
int twice(int v) { return saturate(static_cast<int64_t>(v) * 2); }
// Truncates, so an odd 3841 halves to 1920 and doubles back to 3840.
int halfOf(int v) { return static_cast<int>(v * 0.5); }

// The band of rows that the bullet-time frame keeps, measured from the top of the full frame.
float bandShift(int width0, int height) {
    // For width 3840 and height 960 this is 80 + 0.5 - 960 = -879.5. The product is taken in 64
    // bits because a large width times 24 would overflow int.
    return static_cast<float>(static_cast<int64_t>(width0) * 24) / 1152 + 0.5f - static_cast<float>(height);
}

void toHalfHeight(Geometry& g) {
    for (size_t i = 0; i < 2; ++i) {
        // The height is halved first because the shift is measured with the band's height: 1920
        // rows become 960, and a y of 960 becomes 80.5.
        g.heights[i] /= 2;
        g.y[i] = bandShift(g.widths[0], g.heights[i]) + g.y[i];
    }
}

void toDoubleHeight(Geometry& g) {
    for (size_t i = 0; i < 2; ++i) {
        g.heights[i] = twice(g.heights[i]);
        // Undoes the shift of toHalfHeight, so it needs the height before doubling, hence the
        // division by 2; a y of 80.5 at width 3840 returns to 960.
        g.y[i] = g.y[i] - bandShift(g.widths[0], g.heights[i] / 2);
    }
}

void sideBySideToStacked(Geometry& g) {
    // The centre moves while the sizes still describe the side-by-side frame. At 3840x1920 lens 1
    // goes from (2880, 960) to (960, 2880), and the frame becomes 1920x3840.
    g.x[1] = static_cast<float>(g.x[1] - g.widths[1] * 0.5);
    g.y[1] += static_cast<float>(g.heights[1]);
    for (size_t i = 0; i < 2; ++i) {
        g.widths[i] = halfOf(g.widths[i]);
        g.heights[i] = twice(g.heights[i]);
    }
}

void stackedToSideBySide(Geometry& g) {
    // Here the sizes change first, because lens 1 moves by half the new width and one new height:
    // (960, 2880) in 1920x3840 returns to (2880, 960).
    for (size_t i = 0; i < 2; ++i) {
        g.widths[i] = twice(g.widths[i]);
        g.heights[i] = halfOf(g.heights[i]);
    }
    g.x[1] = static_cast<float>(g.x[1] + g.widths[1] * 0.5);
    g.y[1] -= static_cast<float>(g.heights[1]);
}

// Rescales so lens 0's height becomes `height`; false for a parsed height of 0.
bool rescaleTo(Geometry& g, float height) {
    if (g.heights[0] == 0) return false;
    g.scale(height / static_cast<float>(g.heights[0]));
    return true;
}

// Lens squares of side `side` cropped (sign +1) or restored (sign -1) by `margin` pixels a side.
bool crop(Geometry& g, int side, int margin, int sign) {
    const int inner = side - 2 * margin;
    if (!rescaleTo(g, static_cast<float>(sign > 0 ? side : inner))) return false;
    const float m = static_cast<float>(sign * margin);
    g.x[0] -= m;
    g.y[0] -= m;
    // Lens 1 loses three margins: both sides of lens 0 and its own left side. Cropping 1520 by 8
    // takes its centre from 2280 to 2256, the middle of the second 1504-pixel square.
    g.x[1] -= 3 * m;
    g.y[1] -= m;
    const int height = sign > 0 ? inner : side;
    g.setSizes(2 * height, height);
    return true;
}

// Centres and sizes stay as they are; a radius of 1000 with factor 1.016 becomes 1016. The lens
// types go directly into the offset, since the record has no list for them.
void shell(Geometry& g, float radiusFactor, int lensType) {
    g.r[0] *= radiusFactor;
    g.r[1] *= radiusFactor;
    g.offset.setLensTypes({lensType, lensType});
}

bool convert(Geometry& g, unsigned int code) {
    switch (code) {
        case 0:
            // Rescaling precedes setSizes, which would otherwise replace the height it divides by.
            if (!rescaleTo(g, 1920)) return false;
            g.setSizes(3840, 1920);
            toHalfHeight(g);
            return true;
        case 1:
            if (!rescaleTo(g, 960)) return false;
            g.setSizes(3840, 960);
            toDoubleHeight(g);
            return true;
        case 2:
        case 12:
        case 14:
        case 20: sideBySideToStacked(g); return true;
        case 3:
        case 13:
        case 15:
        case 21: stackedToSideBySide(g); return true;
        case 4: shell(g, 1.016f, 17); return true;
        case 5: shell(g, 0.907f, 27); return true;
        case 6: shell(g, 1.025f, 24); return true;
        case 7: shell(g, 0.995f, 29); return true;
        case 8:
        case 16: return crop(g, 1520, 8, +1);
        case 9:
        case 17: return crop(g, 1520, 8, -1);
        case 10:
        case 18: return crop(g, 3040, 80, +1);
        case 11:
        case 19: return crop(g, 3040, 80, -1);
        default: return false;
    }
}

template <class Change>
void convertLayout(const std::string& in, std::string& out, Change change) {
    // Works on the parsed sizes as they are, without the rescaling of codes 0 and 1, so a height
    // of 0 is no reason to refuse here.
    Geometry g;
    if (!g.read(in)) {
        if (&in != &out) out = in;
        return;
    }
    change(g);
    g.write(out);
}

}  // namespace

void convertOffset(const std::string& in, std::string& out, unsigned int code) {
    Geometry g;
    // The checks run left to right, so an unknown code never parses the text and convert() sees
    // only a record with two lenses. When convert() refuses, the record is dropped and the text
    // copied.
    if (code > 21 || !g.read(in) || !convert(g, code)) {
        if (&in != &out) out = in;
        return;
    }
    g.write(out);
}

void offsetToHalfHeight(const std::string& in, std::string& out) { convertLayout(in, out, toHalfHeight); }
void offsetToDoubleHeight(const std::string& in, std::string& out) { convertLayout(in, out, toDoubleHeight); }
void offsetSideBySideToStacked(const std::string& in, std::string& out) { convertLayout(in, out, sideBySideToStacked); }
void offsetStackedToSideBySide(const std::string& in, std::string& out) { convertLayout(in, out, stackedToSideBySide); }

}  // namespace vel
