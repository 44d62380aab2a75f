// Arbitrary text through the offset record and every offset conversion. Beyond the sanitizers'
// checks it traps when a conversion changes a text it cannot convert, or when a parsed record
// holds more lenses than its text has tokens.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calibration/LensOffset.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ExerciseRecord(text);
    ExerciseConversions(text);
    return 0;
}
