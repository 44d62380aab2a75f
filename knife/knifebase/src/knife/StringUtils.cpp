/*
 * Changes letter case and compares the start or end of strings, byte by byte. The variants that
 * ignore case lower both arguments into copies and pass those to the exact tests, so the length
 * rules live in one place.
 */
#include "knife/StringUtils.h"

#include <algorithm>
#include <cctype>

namespace knife {

std::string ToLower(const std::string& text) {
    std::string out(text);
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char above 0x7f can be.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string ToUpper(const std::string& text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool StartsWithIgnoreCase(const std::string& text, const std::string& prefix) {
    return StartsWith(ToLower(text), ToLower(prefix));
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    // The size test must come first: with a longer suffix the subtraction would wrap around and
    // compare would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool EndsWithIgnoreCase(const std::string& text, const std::string& suffix) {
    return EndsWith(ToLower(text), ToLower(suffix));
}

}  // namespace knife
