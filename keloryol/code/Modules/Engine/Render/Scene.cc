//------------------------------------------------------------------------------
//  Scene.cc
//------------------------------------------------------------------------------
#include "Engine/Render/Scene.h"

namespace Oryol {

// Hands name and up axis to the group, whose behaviour a scene uses without adding any.
Scene::Scene(const std::string& name, const glm::vec3& upAxis) : RenderObjectGroup(name, upAxis) {
}

} // namespace Oryol
