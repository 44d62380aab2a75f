// A colour filter: one full-screen GPU pass from one or more input textures into render passes.
// Used on the render thread of the engine context it is bound to.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Gfx/ShaderSetup.h"
#include "Resource/Id.h"

namespace Oryol {
class AppContext;
}

namespace kelrender {

class FilterObject {
public:
    virtual ~FilterObject() = default;

    virtual const std::string& GetClassName() const = 0;
    virtual const std::string& GetShortName() const = 0;
    // Draws into the output passes; a one-pass filter uses the first entry.
    virtual void Render(const glm::vec4& viewport, const std::vector<Oryol::Id>& outputPasses) = 0;
    // Draws into the pass the caller has begun.
    virtual void Draw(const glm::vec4& viewport) = 0;
    // How many output passes Render draws into.
    virtual int GetPassCount() const { return 1; }
    virtual void SetInputTexture(Oryol::Id texture) = 0;
    virtual void SetInputTextures(const std::vector<Oryol::Id>& textures) = 0;
    // Builds the filter's GPU resources in the bound context.
    virtual void Setup() = 0;
    virtual void ApplyUniforms() = 0;
    virtual Oryol::ShaderSetup GetShaderSetup() = 0;

    // Binds the filter to a context and sets it up there; binding again to the same context
    // does nothing.
    void SetAppContext(Oryol::AppContext* context);
    Oryol::AppContext* GetAppContext() const { return appContext_; }
    bool IsReady() const { return ready_; }

private:
    Oryol::AppContext* appContext_ = nullptr;
    bool ready_ = false;
};

}  // namespace kelrender
