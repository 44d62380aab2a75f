#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Scene
    @brief the render-object group at the root of a scene
*/
#include "Engine/Render/RenderObjectGroup.h"

namespace Oryol {

class Scene : public RenderObjectGroup {
public:
    Scene(const std::string& name, const glm::vec3& upAxis);
};

} // namespace Oryol
