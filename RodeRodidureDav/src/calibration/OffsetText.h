#pragma once

// Reading and writing the numbers of an offset text; shared by the record and the conversions.
#include <string>
#include <string_view>
#include <vector>

namespace vel::offset_text {

// Token views into `text`, cut at every delimiter character; empty tokens are kept.
std::vector<std::string_view> splitViews(std::string_view text, std::string_view delimiters);

// As atoi reads: leading space and sign, then digits; no digits read 0. Out-of-range values
// saturate instead of being undefined.
int readInt(std::string_view token);
// As atof reads, narrowed to float (values beyond float's range become infinite).
float readFloat(std::string_view token);

// printf-style append.
void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace vel::offset_text
