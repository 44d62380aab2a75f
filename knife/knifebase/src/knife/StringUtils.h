// Byte-wise text tests; an empty prefix or suffix always matches.
#pragma once

#include <string>

namespace knife {

std::string ToLower(const std::string& text);
std::string ToUpper(const std::string& text);
bool StartsWith(const std::string& text, const std::string& prefix);
bool StartsWithIgnoreCase(const std::string& text, const std::string& prefix);
bool EndsWith(const std::string& text, const std::string& suffix);
bool EndsWithIgnoreCase(const std::string& text, const std::string& suffix);

}  // namespace knife
