/*
 * Rewrites lens offset texts and compares firmware versions. Convert parses the text, lets one of
 * two helpers change the lenses in place, and prints a new model built from them.
 */
#include "Source/OffsetConverter.h"

#include <cctype>
#include <vector>

#include "CameraModel/FisheyeModel.h"

namespace kelrender {
namespace {

std::string ConvertBulletTime(FisheyeModel& model) {
    for (FisheyeImageModel& lens : model.lenses) {
        const int32_t height = lens.height / 2;
        lens.height = height;
        // Uses the height halved above. With width 1152, height 1000 and centerY 500, the height
        // becomes 500 and centerY 24 + 0.5 - 500 + 500 = 24.5.
        lens.centerY = static_cast<float>(lens.width * 24) / 1152.0f + 0.5f - static_cast<float>(height) + lens.centerY;
    }
    return FisheyeModel(model.lenses, model.seamBlendAngle, model.LensCode()).ToOffsetString();
}

std::string ConvertCropWindow(FisheyeModel& model) {
    if (model.lenses.empty() || model.lenses[0].height <= 0) return {};
    // The first lens sets the scale for both. At height 3040 it is 0.5, so a centerX of 1504
    // becomes 744 in the first lens and 728 in the second.
    const double s = 1520.0 / static_cast<double>(model.lenses[0].height);
    const float shiftX[2] = {8.0f, 24.0f};
    for (size_t i = 0; i < model.lenses.size() && i < 2; ++i) {
        FisheyeImageModel& lens = model.lenses[i];
        lens.centerX = static_cast<float>(s * lens.centerX - shiftX[i]);
        lens.centerY = static_cast<float>(s * lens.centerY - 8.0);
        lens.radius = static_cast<float>(s * lens.radius);
        lens.width = 3008;
        lens.height = 1504;
    }
    return FisheyeModel(model.lenses, model.seamBlendAngle, model.LensCode()).ToOffsetString();
}

// The numbers of a version text, or nothing when it holds no number.
std::vector<long> VersionNumbers(const std::string& text) {
    std::vector<long> parts;
    size_t i = 0;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    while (i < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) break;
        long value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // Digits after the ninth significant one are dropped, which keeps the value below
            // 1000000000 and within a 32-bit long.
            if (value < 100000000) value = value * 10 + (text[i] - '0');
            ++i;
        }
        parts.push_back(value);
        if (i < text.size() && text[i] == '.') {
            ++i;
        } else {
            break;
        }
    }
    return parts;
}

}  // namespace

std::string BasicOffsetConverter::Convert(const std::string& offset, int mode) {
    // Tested before parsing, so other modes pass even unreadable text through unchanged.
    if (mode != 0 && mode != 8) return offset;
    FisheyeModel model;
    if (!model.ParseOffset(offset)) return {};
    return mode == 0 ? ConvertBulletTime(model) : ConvertCropWindow(model);
}

BasicOffsetConverter& BasicOffsetConverter::Default() {
    static BasicOffsetConverter converter;
    return converter;
}

int CompareFirmwareVersions(const std::string& a, const std::string& b) {
    const std::vector<long> x = VersionNumbers(a);
    const std::vector<long> y = VersionNumbers(b);
    if (x.empty() || y.empty()) return x.empty() == y.empty() ? 0 : (x.empty() ? -1 : 1);
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        // Missing parts count as 0, so "v1.2" equals "v1.2.0".
        const long p = i < x.size() ? x[i] : 0;
        const long q = i < y.size() ? y[i] : 0;
        if (p != q) return p < q ? -1 : 1;
    }
    return 0;
}

}  // namespace kelrender
