/*
 * Splits offset text into tokens, reads numbers from them and appends formatted ones. Malformed
 * numbers raise no error: they read as their leading valid part, or 0.
 */
#include "calibration/OffsetText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vel::offset_text {

// N delimiters give N + 1 tokens: "a__b" cut at "_" yields "a", "" and "b", and an empty text
// yields one empty token. The views are valid only while the text they point into lives.
std::vector<std::string_view> splitViews(std::string_view text, std::string_view delimiters) {
    std::vector<std::string_view> tokens;
    size_t start = 0;
    for (size_t p = text.find_first_of(delimiters); p != std::string_view::npos;
         p = text.find_first_of(delimiters, start)) {
        tokens.push_back(text.substr(start, p - start));
        start = p + 1;
    }
    tokens.push_back(text.substr(start));
    return tokens;
}

int readInt(std::string_view token) {
    // strtol needs a terminated text; the copy also keeps it from reading past the token.
    const std::string s(token);
    errno = 0;
    // strtoll itself clamps at the 64-bit limits, so the comparisons below also hold for longer
    // digit strings; "3000000000" reads as INT_MAX.
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

float readFloat(std::string_view token) {
    const std::string s(token);
    const double d = std::strtod(s.c_str(), nullptr);
    // Converting a finite double beyond float's range, such as 1e39, is undefined in C++, so
    // infinity is chosen explicitly. Infinity and NaN convert as they are.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
        return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

// Arguments must not point into out, because growing it can move its buffer before the second
// formatting pass.
void appendf(std::string& out, const char* format, ...) {
    char small[128];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf consumes args, so a second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        out.append(small, static_cast<size_t>(n));
    } else {
        const size_t at = out.size();
        // vsnprintf also writes a terminator, so one extra character is reserved and then trimmed.
        // A 127-character result still fits the small buffer; 128 comes here.
        out.resize(at + static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[at], static_cast<size_t>(n) + 1, format, again);
        out.resize(at + static_cast<size_t>(n));
    }
    va_end(again);
}

}  // namespace vel::offset_text
