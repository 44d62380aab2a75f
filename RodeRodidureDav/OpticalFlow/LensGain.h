#pragma once

// Per-lens brightness gains that make the intensity distributions of overlapping lenses agree,
// and the gain curve as a look-up table: shadows and mid-tones scaled by the gain, highlights
// bent by a power curve so that white stays white.

#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace vel {

using GainHistogram = std::array<uint32_t, 256>;

// first[j] (lens j) and second[j] (lens (j + 1) mod N) hold 3 bytes per pixel at the same
// positions of overlap j. `gains` gets one gain per lens of first, geometric mean 1.
void estimateLensGains(const std::vector<std::vector<uint8_t>>& first, const std::vector<std::vector<uint8_t>>& second,
                       std::vector<double>& gains);
// 1 × 256 CV_8UC3 (cv::LUT's table), three equal bytes per entry, saturated to 0 … 255.
cv::Mat makeGainLut(double gain);
void normalizeGains(std::vector<double>& gains);
double solveRollOffExponent(double a, double b, double c);
double gainMatchCost(const GainHistogram& a, const GainHistogram& b, double gainA, double gainB);
// The gain curve C_g(0 … 255).
std::array<double, 256> gainCurve(double gain);

}  // namespace vel
