// Constants shared by the GPU colour converters (YUV 4:2:0 and NV12 to RGB).
#pragma once

#include <array>

#include <glm/glm.hpp>

namespace kelrender {

// Full-range (JPEG) BT.601 Y'CbCr -> R'G'B', applied as matrix * (Y, Cb, Cr, 1) with Cb and Cr
// centred on zero; coefficients rounded to three decimals.
extern const glm::mat4 kYuvToRgbBt601Full;

// A screen-filling triangle strip, four vertices of (x, y, u, v): bottom-left, top-left,
// bottom-right, top-right, with v = 0 at the bottom edge.
extern const std::array<float, 16> kQuadStripVertices;

}  // namespace kelrender
