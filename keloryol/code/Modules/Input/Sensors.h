#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Sensors
    @brief motion sensor state (no back end of this system writes it)
*/
#include <glm/vec3.hpp>

namespace Oryol {

class Sensors {
public:
    bool attached = false;
    glm::vec3 acceleration{0.0f, -9.80665f, 0.0f};
    glm::vec3 yawPitchRoll{0.0f};
};

} // namespace Oryol
