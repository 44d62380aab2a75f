#include "Base/ImageLayout.h"

#include <glm/gtx/matrix_transform_2d.hpp>

namespace kelrender {

glm::mat3 BuildLayoutTexMatrix(ImageLayout layout) {
    const glm::mat3 identity(1.0f);
    switch (layout) {
        case ImageLayout::LEFT_HALF: return glm::scale(identity, glm::vec2(0.5f, 1.0f));
        case ImageLayout::RIGHT_HALF:
            return glm::scale(glm::translate(identity, glm::vec2(0.5f, 0.0f)), glm::vec2(0.5f, 1.0f));
        case ImageLayout::TOP_HALF: return glm::scale(identity, glm::vec2(1.0f, 0.5f));
        case ImageLayout::BOTTOM_HALF:
            return glm::scale(glm::translate(identity, glm::vec2(0.0f, 0.5f)), glm::vec2(1.0f, 0.5f));
        default: return identity;
    }
}

glm::mat3 BuildLensTexMatrix(ImageLayout layout, int lensIndex, bool mirror) {
    glm::mat3 m(1.0f);
    if (layout == ImageLayout::RESPECTIVE_2_IMAGES) {
        if (lensIndex == 1) m = glm::translate(m, glm::vec2(-1.0f, 0.0f));
        m = glm::scale(m, glm::vec2(2.0f, 1.0f));
    }
    if (mirror) {
        if (lensIndex == 0 || lensIndex == 1) m = glm::translate(m, glm::vec2(lensIndex == 0 ? 0.5f : 1.5f, 0.0f));
        m = glm::scale(m, glm::vec2(-1.0f, 1.0f));
    }
    return m;
}

}  // namespace kelrender
