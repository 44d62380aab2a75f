/*
 * Converts a rig's lens offset between its text form and per-lens arrays, and scales the image
 * circles to another image size. Text goes through the parser into the arrays; the setters change
 * the arrays only, and the text is rebuilt from them when a string is asked for. Parsing again
 * before that discards what the setters changed. The lens count is kept apart from the array
 * lengths, so reads go through helpers that supply a default where an array is too short. Stored
 * circles stay in the pixels of the stored image size, and the scale is applied on reading.
 */
#include "calibration/LensOffset.h"

#include <cstdint>

#include "calibration/OffsetText.h"

namespace vel {

using offset_text::appendf;
using offset_text::readFloat;
using offset_text::readInt;

namespace {

constexpr std::string_view kDelimiters = "_";

// An index past the end gives an empty view, which reads as 0, so a truncated text still parses.
std::string_view tokenAt(const std::vector<std::string_view>& tokens, size_t i) {
    return i < tokens.size() ? tokens[i] : std::string_view();
}

// T{} is 0 for numbers and three zeros for Extra, so an array shorter than the lens count needs no
// special case in the callers.
template <class T>
T valueAt(const std::vector<T>& values, int i) {
    return i >= 0 && static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : T{};
}

// (code << 8) | lensType, without the undefined shift of a negative code.
int packLensCode(int offsetCode, int lensType) {
    // Code 2 with type 11 packs to 523, and parseTwoLenses takes it apart again as 523 & 0xFF = 11
    // and 523 >> 8 = 2. The type must fit in the low byte, or its upper bits mix with the code.
    return static_cast<int>((static_cast<uint32_t>(offsetCode) << 8) | static_cast<uint32_t>(lensType));
}

}  // namespace

// Only the lens count decides success. An index within it whose array entry is missing returns 1
// with a zero value.
template <class T>
int LensOffset::lensValue(T& out, const std::vector<T>& values, int index) const {
    if (!hasLens(index)) return 0;
    out = valueAt(values, index);
    return 1;
}

// Copies each piece, so the result does not depend on the lifetime of `text`.
std::vector<std::string> splitOffsetText(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> out;
    for (std::string_view token : offset_text::splitViews(text, delimiters)) out.emplace_back(token);
    return out;
}

void LensOffset::setOffset(const std::string& text) {
    text_ = text;
    parse();
    // Must follow parse, which sets the lens count. The resize in parse would keep earlier scales
    // and give added lenses 0.
    scale_.assign(static_cast<size_t>(lenses()), 1.0f);
}

void LensOffset::parse() {
    // The tokens are views into text_, so text_ must not change until parsing ends. Even an empty
    // text yields one token, which front() and back() rely on.
    const std::vector<std::string_view> tokens = offset_text::splitViews(text_, kDelimiters);
    // A text of just "9" has one token, fewer than the 9 lenses it claims, and so yields 0 lenses.
    int n = readInt(tokens.front());
    // The count must be backed by the text, so no text makes the arrays outgrow it.
    if (n < 0 || static_cast<size_t>(n) > tokens.size()) n = 0;
    lensCount_ = n;
    const size_t count = static_cast<size_t>(n);
    // The arrays are sized here because the parsers below write to them by index.
    scale_.resize(count);
    lensTypes_.resize(count);
    widths_.resize(count);
    heights_.resize(count);
    centreX_.resize(count);
    centreY_.resize(count);
    radius_.resize(count);
    roll_.resize(count);
    pitch_.resize(count);
    yaw_.resize(count);
    // Two lenses always use the compact form. Otherwise the token count decides: three lenses with
    // extras make 12·3 + 2 = 38 tokens, the count and the code included, and any other number is
    // read as nine values per lens.
    if (n == 2) {
        parseTwoLenses(tokens);
    } else if (tokens.size() == 12 * count + 2) {
        // Sized before the call, since parseLensBlocks assigns extras_[i] directly.
        extras_.assign(count, Extra{0, 0, 0});
        parseLensBlocks(tokens, 12);
    } else {
        parseLensBlocks(tokens, 9);
    }
}

// The text puts yaw before pitch and roll, the reverse of the parameter order in setLensRotations.
void LensOffset::readCircleAndAngles(const std::vector<std::string_view>& tokens, size_t at, size_t lens) {
    radius_[lens] = readFloat(tokenAt(tokens, at));
    centreX_[lens] = readFloat(tokenAt(tokens, at + 1));
    centreY_[lens] = readFloat(tokenAt(tokens, at + 2));
    yaw_[lens] = readFloat(tokenAt(tokens, at + 3));
    pitch_[lens] = readFloat(tokenAt(tokens, at + 4));
    roll_[lens] = readFloat(tokenAt(tokens, at + 5));
}

void LensOffset::parseTwoLenses(const std::vector<std::string_view>& tokens) {
    for (size_t i = 0; i < 2; ++i) {
        // Token 0 is the count, so the lenses start at tokens 1 and 7, and the shared size follows
        // at 13 and 14.
        const size_t at = 1 + 6 * i;
        readCircleAndAngles(tokens, at, i);
    }
    const int width = readInt(tokenAt(tokens, 13));
    const int height = readInt(tokenAt(tokens, 14));
    // The last token packs the offset code above the lens type in its low byte. Both lenses get
    // the same type and size.
    const int code = readInt(tokens.back());
    widths_ = {width, width};
    heights_ = {height, height};
    lensTypes_ = {code & 0xFF, code & 0xFF};
    offsetCode_ = code >> 8;
}

// `stride` is the number of tokens per lens, 9 or 12; lens 2 starts at token 19 or 25. Unlike the
// two-lens form, the lens type is stored whole and the offset code is not packed with it.
void LensOffset::parseLensBlocks(const std::vector<std::string_view>& tokens, int stride) {
    for (size_t i = 0; i < static_cast<size_t>(lensCount_); ++i) {
        const size_t at = 1 + static_cast<size_t>(stride) * i;
        readCircleAndAngles(tokens, at, i);
        widths_[i] = readInt(tokenAt(tokens, at + 6));
        heights_[i] = readInt(tokenAt(tokens, at + 7));
        lensTypes_[i] = readInt(tokenAt(tokens, at + 8));
        if (stride == 12)
            extras_[i] = {readFloat(tokenAt(tokens, at + 9)), readFloat(tokenAt(tokens, at + 10)),
                          readFloat(tokenAt(tokens, at + 11))};
    }
    offsetCode_ = readInt(tokens.back());
}

// Adds to text_ and ends with a delimiter, so blocks can follow one another. Three decimals are
// kept: 0.12345 is written as 0.123.
void LensOffset::appendLensBlock(int lens, bool withExtras) {
    appendf(text_, "%0.3f_%0.3f_%0.3f_%0.3f_%0.3f_%0.3f_", valueAt(radius_, lens), valueAt(centreX_, lens),
            valueAt(centreY_, lens), valueAt(yaw_, lens), valueAt(pitch_, lens), valueAt(roll_, lens));
    // With two lenses, size and type are written once, by writeText after both blocks.
    if (lensCount_ == 2) return;
    appendf(text_, "%d_%d_%d_", valueAt(widths_, lens), valueAt(heights_, lens), valueAt(lensTypes_, lens));
    if (withExtras) {
        const Extra e = valueAt(extras_, lens);
        appendf(text_, "%0.3f_%0.3f_%0.3f_", e[0], e[1], e[2]);
    }
}

// Rebuilds text_ from the fields, in the layout that parse expects for the same lens count.
// `selected`, when given, must hold one flag per lens.
void LensOffset::writeText(unsigned count, const std::vector<int>* selected) {
    text_.clear();
    appendf(text_, "%u_", count);
    if (lensCount_ == 2) {
        appendLensBlock(0, false);
        appendLensBlock(1, false);
        // Size and type come from lens 0 alone, so different values set for lens 1 are not
        // written.
        appendf(text_, "%d_%d_%d", valueAt(widths_, 0), valueAt(heights_, 0),
                packLensCode(offsetCode_, valueAt(lensTypes_, 0)));
        return;
    }
    const int n = lenses();
    // Extras are written only when there is one for each lens.
    const bool withExtras = extras_.size() == static_cast<size_t>(n);
    for (int i = 0; i < n; ++i)
        if (!selected || (*selected)[static_cast<size_t>(i)]) appendLensBlock(i, withExtras);
    // No delimiter follows, so the code is the last token, where parse looks for it.
    appendf(text_, "%d", offsetCode_);
}

// Not const, because the stored text is replaced; a later parse reads this new text.
int LensOffset::toString(std::string& out) {
    writeText(static_cast<unsigned>(lensCount_), nullptr);
    out = text_;
    return 1;
}

// The count leads the text, so the flags are tallied before writing. With three lenses, flags {1,
// 0, 1} write a count of 2 and the blocks of lenses 0 and 2. The fields keep all lenses, but the
// stored text now holds the selection.
int LensOffset::toStringSelected(std::string& out, const std::vector<int>& selection) {
    const size_t n = static_cast<size_t>(lenses());
    const bool useSelection = selection.size() == n;
    unsigned count = 0;
    for (size_t i = 0; i < n; ++i) count += !useSelection || selection[i] != 0;
    writeText(count, useSelection ? &selection : nullptr);
    out = text_;
    return 1;
}

// The stored sizes are not changed, so repeated calls do not compound: each scale is relative to
// the stored size.
void LensOffset::setScaleFromSizes(std::vector<int> newWidths, std::vector<int> newHeights) {
    const size_t n = std::min(static_cast<size_t>(lenses()), scale_.size());
    for (size_t i = 0; i < n; ++i) {
        const int w = valueAt(widths_, static_cast<int>(i));
        const int h = valueAt(heights_, static_cast<int>(i));
        // A missing new size or a stored width of 0, which would divide by zero below, gives scale
        // 0.
        if (i >= newWidths.size() || i >= newHeights.size() || w == 0) {
            scale_[i] = 0;
            continue;
        }
        // Cross-multiplying in 64 bits compares the ratios without rounding or overflow. From
        // 4000x2000 to 2000x1000 both products are 4,000,000 and the scale is 0.5; to 2000x1100
        // they differ and it is 0.
        const bool sameAspect = static_cast<int64_t>(h) * newWidths[i] == static_cast<int64_t>(newHeights[i]) * w;
        scale_[i] = sameAspect ? static_cast<float>(newWidths[i]) / static_cast<float>(w) : 0.0f;
    }
}

// The arrays are not resized; lenses added this way read as zeros until their values are set.
void LensOffset::setLensCount(int n) { lensCount_ = n; }
int LensOffset::getLensCount(int& n) const {
    n = lensCount_;
    return 1;
}
void LensOffset::setOffsetCode(int code) { offsetCode_ = code; }
int LensOffset::getOffsetCode(int& code) const {
    code = offsetCode_;
    return 1;
}

// The length is not checked against the lens count, and the same goes for the other array setters.
void LensOffset::setLensTypes(std::vector<int> types) { lensTypes_ = std::move(types); }
int LensOffset::getLensTypes(std::vector<int>& types) const {
    types = lensTypes_;
    return 1;
}
int LensOffset::getLensType(int& type, int index) const { return lensValue(type, lensTypes_, index); }

void LensOffset::setImageSizes(std::vector<int> widths, std::vector<int> heights) {
    widths_ = std::move(widths);
    heights_ = std::move(heights);
}
int LensOffset::getImageSizes(std::vector<int>& widths, std::vector<int>& heights) const {
    widths = widths_;
    heights = heights_;
    return 1;
}
int LensOffset::getImageSize(int& width, int& height, int index) const {
    if (!hasLens(index)) return 0;
    width = valueAt(widths_, index);
    height = valueAt(heights_, index);
    return 1;
}

// When the scales do not number exactly one per lens, as after setLensCount, every lens uses 1,
// including those that had a scale.
float LensOffset::scaleOf(int index) const {
    return scale_.size() == static_cast<size_t>(lenses()) ? valueAt(scale_, index) : 1.0f;
}

// Expects circles in the pixels of the stored image size. Passing back values from the scaled
// getters would apply the scale twice unless it is 1.
void LensOffset::setLensCircles(std::vector<float> centreX, std::vector<float> centreY, std::vector<float> radius) {
    centreX_ = std::move(centreX);
    centreY_ = std::move(centreY);
    radius_ = std::move(radius);
}
int LensOffset::getScaledLensCircles(std::vector<float>& centreX, std::vector<float>& centreY,
                                     std::vector<float>& radius) const {
    const int n = lenses();
    centreX.resize(static_cast<size_t>(n));
    centreY.resize(static_cast<size_t>(n));
    radius.resize(static_cast<size_t>(n));
    // Each i is a valid lens, so every entry is written and the return value needs no check.
    for (int i = 0; i < n; ++i) getScaledLensCircle(centreX[i], centreY[i], radius[i], i);
    return 1;
}
int LensOffset::getScaledLensCircle(float& centreX, float& centreY, float& radius, int index) const {
    if (!hasLens(index)) return 0;
    const float s = scaleOf(index);
    centreX = valueAt(centreX_, index) * s;
    centreY = valueAt(centreY_, index) * s;
    radius = valueAt(radius_, index) * s;
    return 1;
}

// Angles do not depend on the image size, so the rotation getters apply no scale.
void LensOffset::setLensRotations(std::vector<float> roll, std::vector<float> pitch, std::vector<float> yaw) {
    roll_ = std::move(roll);
    pitch_ = std::move(pitch);
    yaw_ = std::move(yaw);
}
int LensOffset::getLensRotations(std::vector<float>& roll, std::vector<float>& pitch, std::vector<float>& yaw) const {
    roll = roll_;
    pitch = pitch_;
    yaw = yaw_;
    return 1;
}
int LensOffset::getLensRotation(float& roll, float& pitch, float& yaw, int index) const {
    if (!hasLens(index)) return 0;
    roll = valueAt(roll_, index);
    pitch = valueAt(pitch_, index);
    yaw = valueAt(yaw_, index);
    return 1;
}

// The number of entries matters: unless it equals the lens count, writeText leaves the extras out.
void LensOffset::setExtraParams(const std::vector<Extra>& extras) { extras_ = extras; }
int LensOffset::getExtraParams(std::vector<Extra>& extras) const {
    extras = extras_;
    return 1;
}
int LensOffset::getExtraParam(Extra& extra, int index) const { return lensValue(extra, extras_, index); }

}  // namespace vel
