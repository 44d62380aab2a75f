#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::RenderObject
    @brief a scene node that draws with the graphics module of one AppContext

    Init runs Setup once per context under a fresh resource label; the
    destructor destroys everything created under that label while the
    graphics module is still set up. A render object added under an
    initialised render object initialises itself with that ancestor's
    context. Remove objects from their group before destroying them; the
    "after destructing" checks only diagnose that mistake. The context is not
    owned and must outlive the object. Render thread only.
*/
#include "Engine/Base/Object3D.h"
#include "Resource/ResourceLabel.h"

namespace Oryol {

class AppContext;
class Camera;
class Gfx;

class RenderObject : public Object3D {
public:
    RenderObject(const std::string& name, const glm::vec3& upAxis);
    ~RenderObject() override;

    /// initialises the object with the context of its nearest initialised render-object ancestor
    void OnObjectAdded() override;
    bool IsCamera() override;
    bool IsRenderObject() override;

    /// run Setup under a fresh resource label (once per context)
    virtual int Init(AppContext* context);
    virtual void OnBeforeRenderPass(Camera* camera);
    virtual void OnAfterRenderPass(Camera* camera);
    /// draw the object; 0 means success
    virtual int Render(Camera* camera) = 0;
    /// create the object's graphics resources; 0 means success
    virtual int Setup() = 0;

    bool IsInited() const { return this->inited_; }
    AppContext* GetAppContext() const { return this->appContext_; }
    const ResourceLabel& GetResourceLabel() const { return this->resourceLabel_; }

protected:
    /// the graphics module of the stored context (asserts a context is stored)
    Gfx* gfx() const;
    /// destroys the resources of a label, also one the object made besides its own, while the
    /// graphics module is set up; false without a context or once it was discarded, whose
    /// teardown took them already
    bool destroyResources(const ResourceLabel& label);

    AppContext* appContext_ = nullptr;
    bool inited_ = false;
    int initResult_ = 0;
    ResourceLabel resourceLabel_;
    bool destructed_ = false;
};

} // namespace Oryol
