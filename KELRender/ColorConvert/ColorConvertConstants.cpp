#include "ColorConvert/ColorConvertConstants.h"

namespace kelrender {

// Column by column.
const glm::mat4 kYuvToRgbBt601Full(1.0f, 1.0f, 1.0f, 0.0f,     //
                                   0.0f, -0.344f, 1.772f, 0.0f,  //
                                   1.402f, -0.714f, 0.0f, 0.0f,  //
                                   0.0f, 0.0f, 0.0f, 1.0f);

const std::array<float, 16> kQuadStripVertices = {
    -1.0f, -1.0f, 0.0f, 0.0f,  //
    -1.0f, 1.0f,  0.0f, 1.0f,  //
    1.0f,  -1.0f, 1.0f, 0.0f,  //
    1.0f,  1.0f,  1.0f, 1.0f,  //
};

}  // namespace kelrender
