#pragma once

#include <string>

namespace vel {

// Rewrites a two-lens offset text for another frame layout, crop or protective shell:
//   0 / 1             3840x1920 side by side ⇄ its 960-row band
//   2, 12, 14, 20     side by side → stacked;  3, 13, 15, 21  stacked → side by side
//   4 / 5 / 6 / 7     waterproof shell (two camera models), diving shell in water / in air
//   8, 16 / 9, 17     crop 1520-pixel lens squares by 8 pixels a side / back
//   10, 18 / 11, 19   crop 3040-pixel lens squares by 80 pixels a side / back
// Any other code copies the text. The text comes back unchanged when it does not parse to two
// lenses, or when a conversion that rescales by lens 0's height finds a height of 0.
// `in` and `out` may be the same string.
void convertOffset(const std::string& in, std::string& out, unsigned int code);

// Layout conversions of a two-lens offset text, under the same rules.
void offsetToHalfHeight(const std::string& in, std::string& out);
void offsetToDoubleHeight(const std::string& in, std::string& out);
void offsetSideBySideToStacked(const std::string& in, std::string& out);
void offsetStackedToSideBySide(const std::string& in, std::string& out);

}  // namespace vel
