/*
 * Reads offset text strictly from left to right with a string stream, and hands all writing to the
 * shared template in the header.
 */
#include "extra_info/serializer/offset_text.h"

#include "knife/Base64.h"

namespace extra_info {

bool ParseOffsetText(const std::string& text, OffsetParams* params) {
    std::istringstream in(text);
    unsigned int count = 0;
    char separator = 0;
    if (!(in >> count) || !(in >> separator) || separator != '_' || count == 0) return false;
    // Each lens needs at least twelve characters; this also keeps a wild count from allocating.
    if (text.size() < 12ull * count) return false;

    // One digit and one separator for each of six values make the twelve characters per lens, so a
    // count of 2 gets here only with at least 24 characters of text.
    params->lenses.resize(count);
    for (auto& lens : params->lenses) {
        for (float& value : lens) {
            // The sixth value needs its separator too, because the image width follows it.
            if (!(in >> value) || !(in >> separator) || separator != '_') return false;
        }
    }
    if (!(in >> params->imageWidth) || !(in >> separator) || separator != '_') return false;
    if (!(in >> params->imageHeight)) return false;
    // The lens code is optional.
    if (!(in >> separator) || separator != '_') return true;
    // A separator with no number after it fails the parse, although lenses and image size are
    // already stored.
    uint32_t code = 0;
    if (!(in >> code)) return false;
    params->lensCode = code;
    return true;
}

bool ParseBase64OffsetText(const std::string& text, OffsetParams* params) {
    return ParseOffsetText(knife::Base64Decode(text), params);
}

std::string FormatOffsetText(const OffsetParams& params, int precision) {
    return FormatOffsetLenses(params.lenses, params.imageWidth, params.imageHeight, params.lensCode, precision);
}

bool IsValidOffsetText(const std::string& text) {
    OffsetParams scratch;
    return ParseOffsetText(text, &scratch);
}

}  // namespace extra_info
