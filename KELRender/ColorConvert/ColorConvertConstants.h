// Constants shared by the GPU colour converters (YUV 4:2:0 and NV12 to RGB).
#pragma once

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

namespace kelrender {

// Full-range (JPEG) BT.601 Y'CbCr -> R'G'B', applied as matrix * (Y, Cb, Cr, 1) with Cb and Cr
// centred on zero; coefficients rounded to three decimals.
extern const glm::mat4 kYuvToRgbBt601Full;
// The same for BT.709.
extern const glm::mat4 kYuvToRgbBt709Full;

// A screen-filling triangle strip, four vertices of (x, y, u, v): bottom-left, top-left,
// bottom-right, top-right, with v = 0 at the bottom edge.
extern const std::array<float, 16> kQuadStripVertices;

// Layout tag of every uniform block that holds one 4 x 4 matrix (four vec4, 64 bytes).
constexpr uint32_t kMatrixBlockLayout = 2635524038u;

// Colour-space codes of YUV texture frames.
constexpr int32_t kColorSpaceBt709 = 1;
constexpr int32_t kColorSpaceOther = 2;

// The matrix that turns (Y, Cb - 128/255, Cr - 128/255, 1) of a picture into RGBA: BT.709 for
// colour-space code 1, else BT.601; video range (16..235, 16..240) is first stretched to full.
glm::mat4 YuvToRgbMatrix(int32_t colorSpace, bool videoRange);

}  // namespace kelrender
