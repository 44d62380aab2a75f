//------------------------------------------------------------------------------
//  RenderObject.cc
//------------------------------------------------------------------------------
#include "Engine/Render/RenderObject.h"
#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Core/Log.h"
#include "Gfx/Gfx.h"

namespace Oryol {

// An operation reached an object whose resources its destructor already
// destroyed; the usual cause is an object destroyed while a group still lists it.
#define o_check_destructed(op) \
    do { \
        if (this->destructed_) { \
            o_error("FATAL ERROR: RenderObject " op \
                    ": after destructing. " \
                    "Maybe object destruct without removing from object group?\n"); \
        } \
    } while (0)

//------------------------------------------------------------------------------
RenderObject::RenderObject(const std::string& name, const glm::vec3& upAxis) : Object3D(name, upAxis) {
}

//------------------------------------------------------------------------------
RenderObject::~RenderObject() {
    // Without a completed Init there is no label and thus nothing to destroy.
    if (this->inited_ && this->resourceLabel_.IsValid()) {
        if (this->destroyResources(this->resourceLabel_)) {
            this->resourceLabel_ = ResourceLabel();
            this->inited_ = false;
            this->destructed_ = true;
        } else {
            // Reached when there is no usable Gfx, so nothing could be destroyed through it; the
            // object's flags stay as they were.
            Log::Warn("RenderObject destruct after gfx discarded! (RenderObject: %p, name: %s)\n", (void*) this,
                      this->name_.c_str());
        }
    }
}

//------------------------------------------------------------------------------
bool
RenderObject::destroyResources(const ResourceLabel& label) {
    // Tolerates a missing context or a discarded Gfx and reports it through the result, unlike
    // gfx(), which asserts on the context.
    Gfx* g = this->appContext_ ? this->appContext_->GetGfx() : nullptr;
    if (!g || !g->IsValid()) {
        return false;
    }
    g->DestroyResources(label);
    return true;
}

//------------------------------------------------------------------------------
Gfx*
RenderObject::gfx() const {
    o_assert(this->appContext_);
    return this->appContext_->GetGfx();
}

//------------------------------------------------------------------------------
int
RenderObject::Init(AppContext* context) {
    o_check_destructed("Init");
    // A repeated call with the same context returns the stored result without running Setup again.
    // This includes the result of a failed Setup, which is not retried.
    if (this->inited_ && context == this->appContext_) {
        return this->initResult_;
    }
    this->inited_ = true;
    // Has to be set before gfx() is called, which asserts on it and reads Gfx from it.
    this->appContext_ = context;
    Gfx* g = this->gfx();
    // Push and pop enclose Setup so that the resources it creates carry one label, with which the
    // destructor later destroys them together. The pop must therefore happen whatever Setup
    // returns.
    g->PushResourceLabel();
    this->initResult_ = this->Setup();
    this->resourceLabel_ = g->PopResourceLabel();
    return this->initResult_;
}

//------------------------------------------------------------------------------
void
RenderObject::OnObjectAdded() {
    o_check_destructed("OnObjectAdded");
    o_assert(Parent() != nullptr);
    // Climbs to the nearest ancestor that is an initialized render object and takes over its
    // context, passing over plain nodes and uninitialized ones. If there is none, the object stays
    // uninitialized until someone calls Init.
    for (Object3D* node = this->Parent(); node; node = node->Parent()) {
        // Must come before the cast, because a parent may be a plain Object3D.
        if (node->IsRenderObject()) {
            RenderObject* ancestor = static_cast<RenderObject*>(node);
            if (ancestor->inited_) {
                Log::Info("RenderObject(%s) OnObjectAdded: Init\n", this->name_.c_str());
                // Costs little when the object is added again under the same context, since Init
                // then returns early.
                this->Init(ancestor->appContext_);
                return;
            }
        }
    }
}

//------------------------------------------------------------------------------
void
RenderObject::OnBeforeRenderPass(Camera* camera) {
    o_check_destructed("OnBeforeRenderPass");
    // Only warns and does not stop the pass, so a subclass cannot take this call as proof that its
    // resources exist.
    if (!this->inited_) {
        Log::Warn(
            "RenderObject not init, can't render RenderObject: %p, name: %s). "
            "You must call Init() after Render Object constructed\n",
            (void*) this, this->name_.c_str());
    }
}

//------------------------------------------------------------------------------
void
RenderObject::OnAfterRenderPass(Camera* camera) {
    // The base class has no work to do after a pass and only checks that the object is still
    // usable.
    o_check_destructed("OnAfterRenderPass");
}

//------------------------------------------------------------------------------
bool
RenderObject::IsCamera() {
    o_check_destructed("IsCamera");
    return false;
}

//------------------------------------------------------------------------------
bool
RenderObject::IsRenderObject() {
    o_check_destructed("IsRenderObject");
    // OnObjectAdded relies on this answer when it casts a parent to RenderObject, so only classes
    // derived from RenderObject may return true.
    return true;
}

} // namespace Oryol
