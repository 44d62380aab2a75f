//------------------------------------------------------------------------------
//  RenderObjectGroup.cc
//------------------------------------------------------------------------------
#include "Engine/Render/RenderObjectGroup.h"

namespace Oryol {

//------------------------------------------------------------------------------
RenderObjectGroup::RenderObjectGroup(const std::string& name, const glm::vec3& upAxis) : RenderObject(name, upAxis) {
}

//------------------------------------------------------------------------------
template<class FUNC> int
RenderObjectGroup::forEachRenderObject(FUNC&& func) {
    // Zero never overwrites an earlier failure: child results 4 then 0 give 4, while 2 then 5 give
    // 5.
    int result = 0;
    // by index: a child may add nodes to this group while it is visited
    for (size_t i = 0; i < this->children_.size(); i++) {
        // The pointer goes to the node, not to the list element, so it stays usable when a child
        // added during func makes the list move its elements.
        Object3D* child = this->children_[i].get();
        // The cast below is unchecked, so a class that answers true here must derive from
        // RenderObject.
        if (child->IsRenderObject()) {
            const int r = func(static_cast<RenderObject*>(child));
            if (0 != r) {
                result = r;
            }
        }
    }
    return result;
}

//------------------------------------------------------------------------------
int
RenderObjectGroup::Init(AppContext* context) {
    // The group goes first: if Setup of a derived group fails, no child is initialised.
    const int r = RenderObject::Init(context);
    if (0 != r) {
        return r;
    }
    return this->forEachRenderObject([context](RenderObject* child) { return child->Init(context); });
}

//------------------------------------------------------------------------------
void
RenderObjectGroup::OnBeforeRenderPass(Camera* camera) {
    // RenderObject's own hook is not run for the group, only the hooks of its children. The lambda
    // returns 0 because the helper needs a result, which is then dropped.
    this->forEachRenderObject([camera](RenderObject* child) {
        child->OnBeforeRenderPass(camera);
        return 0;
    });
}

//------------------------------------------------------------------------------
void
RenderObjectGroup::OnAfterRenderPass(Camera* camera) {
    this->forEachRenderObject([camera](RenderObject* child) {
        child->OnAfterRenderPass(camera);
        return 0;
    });
}

//------------------------------------------------------------------------------
int
RenderObjectGroup::Render(Camera* camera) {
    // A nested group hands up its own combined result, so a failure deep in the tree reaches the
    // outermost caller.
    return this->forEachRenderObject([camera](RenderObject* child) { return child->Render(camera); });
}

//------------------------------------------------------------------------------
int
RenderObjectGroup::Setup() {
    // Returning 0 lets Init go on to the children.
    return 0;
}

} // namespace Oryol
