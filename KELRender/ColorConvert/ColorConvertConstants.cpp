/*
 * Defines the colour matrices and quad vertices that the converters share, and derives the
 * video-range matrices from the full-range ones.
 */
#include "ColorConvert/ColorConvertConstants.h"

#include <glm/gtc/matrix_transform.hpp>

namespace kelrender {

// Column by column.
const glm::mat4 kYuvToRgbBt601Full(1.0f, 1.0f, 1.0f, 0.0f,       //
                                   0.0f, -0.344f, 1.772f, 0.0f,  //
                                   1.402f, -0.714f, 0.0f, 0.0f,  //
                                   0.0f, 0.0f, 0.0f, 1.0f);

// Read across the columns, this gives R = Y + 1.575 Cr, G = Y - 0.187 Cb - 0.469 Cr and B = Y +
// 1.858 Cb.
const glm::mat4 kYuvToRgbBt709Full(1.0f, 1.0f, 1.0f, 0.0f,       //
                                   0.0f, -0.187f, 1.858f, 0.0f,  //
                                   1.575f, -0.469f, 0.0f, 0.0f,  //
                                   0.0f, 0.0f, 0.0f, 1.0f);

const std::array<float, 16> kQuadStripVertices = {
    -1.0f, -1.0f, 0.0f, 0.0f,  //
    -1.0f, 1.0f,  0.0f, 1.0f,  //
    1.0f,  -1.0f, 1.0f, 0.0f,  //
    1.0f,  1.0f,  1.0f, 1.0f,  //
};

glm::mat4 YuvToRgbMatrix(int32_t colorSpace, bool videoRange) {
    const glm::mat4& base = colorSpace == kColorSpaceBt709 ? kYuvToRgbBt709Full : kYuvToRgbBt601Full;
    if (!videoRange) return base;
    // Subtract the black level from Y, then stretch Y and both chroma differences to full swing.
    const glm::mat4 scale = glm::scale(glm::mat4(1.0f), glm::vec3(255.0f / 219.0f, 255.0f / 224.0f, 255.0f / 224.0f));
    const glm::mat4 shift = glm::translate(glm::mat4(1.0f), glm::vec3(-16.0f / 255.0f, 0.0f, 0.0f));
    // The rightmost factor acts first, so the shift must stay last in the product. Y = 16/255
    // becomes 0 and 235/255 becomes 1, while chroma differences of ±112/255 become ±0.5.
    return base * scale * shift;
}

}  // namespace kelrender
