#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::RenderObjectGroup
    @brief a render object that passes its life cycle on to its render-object
           children, in child order

    Children that are not render objects take no part. Results of Init and
    Render are the last non-zero child result, or 0; every child is visited
    whatever an earlier one returned.
*/
#include "Engine/Render/RenderObject.h"

namespace Oryol {

class RenderObjectGroup : public RenderObject {
public:
    RenderObjectGroup(const std::string& name, const glm::vec3& upAxis);

    int Init(AppContext* context) override;
    void OnBeforeRenderPass(Camera* camera) override;
    void OnAfterRenderPass(Camera* camera) override;
    int Render(Camera* camera) override;
    /// a group has no resources of its own
    int Setup() override;

private:
    /// call func on every render-object child; the last non-zero result, or 0
    template<class FUNC> int forEachRenderObject(FUNC&& func);
};

} // namespace Oryol
