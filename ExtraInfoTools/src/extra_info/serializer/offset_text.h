#pragma once

#include <array>
#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace extra_info {

// A lens offset as the offset text carries it: N lenses of six values, then the image size
// and the lens code, all joined by "_".
struct OffsetParams {
    std::vector<std::array<float, 6>> lenses;
    uint32_t lensCode = 0;
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
};

// False unless the text has the offset shape; the fields read before a failure stay set.
// Without a lens code the record's lensCode is left as it was.
bool ParseOffsetText(const std::string& text, OffsetParams* params);
// The text decoded from base64 first.
bool ParseBase64OffsetText(const std::string& text, OffsetParams* params);
// Fixed notation with `precision` decimals.
std::string FormatOffsetText(const OffsetParams& params, int precision);
bool IsValidOffsetText(const std::string& text);

// The one writer of offset text, for lens values of any number type.
template <class Lens>
std::string FormatOffsetLenses(const std::vector<Lens>& lenses, uint32_t width, uint32_t height, uint32_t lens_code,
                               int precision) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(precision) << lenses.size();
    for (const Lens& lens : lenses) {
        for (const auto& value : lens) out << "_" << value;
    }
    out << "_" << width << "_" << height << "_" << lens_code;
    return out.str();
}

}  // namespace extra_info
