// How the lens images sit in a decoded picture, and the texture-coordinate matrices that carry
// coordinates of the whole (merged) picture into the texture that really holds a picture or lens.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace kelrender {

enum class ImageLayout : uint8_t {
    HORIZONTAL_MERGED = 0,    // both lens images side by side in one picture
    RESPECTIVE_2_IMAGES = 2,  // each lens in a picture of its own
    LEFT_HALF = 3,            // one half of the picture is shown
    RIGHT_HALF = 4,
    TOP_HALF = 5,
    BOTTOM_HALF = 6,
    LEFT_RIGHT = 7,  // two eyes side by side
    TOP_BOTTOM = 8,  // two eyes stacked
};

// Acts on (u, v, 1) columns with u, v in [0, 1]: the half of the picture a half layout shows,
// the identity for every other layout.
glm::mat3 BuildLayoutTexMatrix(ImageLayout layout);

// Lens `lensIndex`'s coordinates in the merged picture (lens 0 in the left half, lens 1 in the
// right) -> coordinates in the texture holding it; `mirror` flips the lens within its own half.
glm::mat3 BuildLensTexMatrix(ImageLayout layout, int lensIndex, bool mirror);

}  // namespace kelrender
