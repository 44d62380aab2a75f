// Arbitrary text through the offset record and every offset conversion. Beyond the sanitizers'
// checks it traps when a conversion changes a text it cannot convert, or when a parsed record
// holds more lenses than its text has tokens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/LensOffset.h"
#include "calibration/NominalRotations.h"
#include "calibration/OffsetBlending.h"
#include "calibration/OffsetConversion.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

int LensesOf(const vel::LensOffset& offset) {
    int n = -1;
    offset.getLensCount(n);
    return n;
}

void ExerciseRecord(const std::string& text) {
    vel::LensOffset offset;
    offset.setOffset(text);
    const int n = LensesOf(offset);
    Check(n >= 0 && static_cast<size_t>(n) <= text.size() + 1);

    std::vector<int> widths, heights, types;
    std::vector<float> x, y, r, roll, pitch, yaw;
    offset.getImageSizes(widths, heights);
    offset.getLensTypes(types);
    offset.getScaledLensCircles(x, y, r);
    offset.getLensRotations(roll, pitch, yaw);
    Check(widths.size() == static_cast<size_t>(n) && r.size() == static_cast<size_t>(n));

    std::string written;
    offset.toString(written);
    vel::LensOffset again;
    again.setOffset(written);
    Check(LensesOf(again) == n);
    offset.toStringSelected(written, std::vector<int>(static_cast<size_t>(n), 1));
    offset.toStringSelected(written, {0, 1, 0});

    offset.setScaleFromSizes({1920, 3840}, {960});
    offset.getScaledLensCircles(x, y, r);
    if (n <= 8) {
        // The fitted distortions cost a few thousand samples per lens.
        std::vector<cv::Mat> matrices;
        std::vector<std::vector<float>> distortions;
        offset.getCameraMatrices(matrices);
        offset.getRelativeRotations(matrices);
        offset.getFisheyeDistortions(distortions);
    }
    offset.setLensCount(n + 3);
    offset.toString(written);
    offset.getScaledLensCircles(x, y, r);
    float a = 0, b = 0, c = 0;
    offset.getScaledLensCircle(a, b, c, n + 2);
    offset.getLensRotation(a, b, c, -1);
}

void ExerciseConversions(const std::string& text) {
    vel::LensOffset offset;
    offset.setOffset(text);
    const bool twoLenses = LensesOf(offset) == 2;
    for (unsigned code = 0; code <= 22; ++code) {
        std::string out;
        vel::convertOffset(text, out, code);
        if (!twoLenses || code > 21) Check(out == text);
        std::string same = text;
        vel::convertOffset(same, same, code);
        Check(same == out);
    }
    for (auto convert : {vel::offsetToHalfHeight, vel::offsetToDoubleHeight, vel::offsetSideBySideToStacked,
                         vel::offsetStackedToSideBySide}) {
        std::string out;
        convert(text, out);
        if (!twoLenses) Check(out == text);
    }
}

// Re-anchoring, balancing and blending leave a text alone unless it is two lenses (blending: at
// least two, with a partner of as many lenses and a lens-0 width); what they write parses back
// to as many lenses.
void ExerciseRotations(const std::string& text) {
    vel::LensOffset offset;
    offset.setOffset(text);
    const int n = LensesOf(offset);
    for (int anchor = 0; anchor <= 2; ++anchor) {
        std::string out;
        vel::alignOffsetToNominal(text, out, anchor);
        if (n != 2) Check(out == text);
        vel::LensOffset again;
        again.setOffset(out);
        Check(LensesOf(again) == n);
    }
    std::string balanced;
    vel::balanceOffsetToNominal(text, balanced);
    if (n != 2) Check(balanced == text);

    const std::string partner = "2_940_960_960_0.5_-0.2_0.3_941_2880_958_-0.4_0.6_0.2_3840_1920_1028";
    for (const float t : {0.0f, 0.5f, 1.0f}) {
        const std::string blended = vel::interpolateOffset(text, partner, t);
        if (t <= 0 || n < 2 || n > 2) Check(blended == (t >= 1 ? partner : text));
        const std::string back = vel::interpolateOffset(partner, text, t);
        if (t < 1 && n < 2 && t > 0) Check(back == partner);
    }
    std::string rotated = text;
    vel::balanceOffsetRotations(rotated);
    if (n < 2) Check(rotated == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ExerciseRecord(text);
    ExerciseConversions(text);
    ExerciseRotations(text);
    return 0;
}
