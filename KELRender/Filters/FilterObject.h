// A colour filter: one full-screen GPU pass from one or more input textures into render passes.
// The base owns the draw state, builds the quad and the pipeline under one resource label of the
// bound context (so a context change or destruction frees everything in one call) and runs the
// pass. Used on the render thread of the engine context it is bound to.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Gfx/DrawState.h"
#include "Gfx/ShaderSetup.h"
#include "Resource/Id.h"
#include "Resource/ResourceLabel.h"

namespace Oryol {
class AppContext;
class Gfx;
}  // namespace Oryol

namespace kelrender {

class ImageAsset;

class FilterObject {
public:
    FilterObject() = default;
    FilterObject(const FilterObject&) = delete;
    FilterObject& operator=(const FilterObject&) = delete;
    // Destroys the resources made under the filter's label through the bound context.
    virtual ~FilterObject();

    virtual const std::string& GetClassName() const = 0;
    virtual const std::string& GetShortName() const = 0;
    // Draws into the output passes; a one-pass filter uses the first entry, and an invalid first
    // entry means the default framebuffer.
    virtual void Render(const glm::vec4& viewport, const std::vector<Oryol::Id>& outputPasses);
    // Draws into the pass the caller has begun.
    virtual void Draw(const glm::vec4& viewport);
    // How many output passes Render draws into.
    virtual int GetPassCount() const { return 1; }
    virtual void SetInputTexture(const Oryol::Id& texture) = 0;
    // Hands the first texture to SetInputTexture; an empty list keeps the inputs.
    virtual void SetInputTextures(const std::vector<Oryol::Id>& textures);
    // Builds the quad mesh and the pipeline in the bound context.
    virtual void Setup();
    virtual void ApplyUniforms() {}
    virtual Oryol::ShaderSetup GetShaderSetup() = 0;

    // Binds the filter to a context (not null) and sets it up there; binding again to the same
    // context does nothing, binding to another first frees the resources through the old one.
    void SetAppContext(Oryol::AppContext* context);
    Oryol::AppContext* GetAppContext() const { return appContext_; }
    bool IsReady() const { return ready_; }
    Oryol::Gfx* gfx() const;

    // The texture made from the image `name` of the asset folder, under the current resource
    // label; invalid when it cannot be read or decoded.
    static Oryol::Id LoadAssetTexture(Oryol::AppContext* context, const std::string& name);
    // An empty path restores the default folder; the root always ends with "/".
    static void SetAssetRoot(const std::string& path);
    static const std::string& GetAssetRoot();
    // The running binary's folder, from /proc when readProc is set and /proc is there, else from
    // the name the program was started by; empty when neither is known.
    static std::string ProgramFolder(bool readProc);

protected:
    // LoadAssetTexture, or a 1 x 1 transparent placeholder when the image is missing or does not
    // decode (logged with the file's name), so that the sampler reads a defined texture.
    static Oryol::Id LoadAssetTextureOrPlaceholder(Oryol::AppContext* context, const std::string& name);
    // A caller's image as an RGBA8 texture (linear, clamped, rows in file order), or the
    // placeholder when it does not decode.
    static Oryol::Id CreateImageTexture(Oryol::AppContext* context, ImageAsset& image);

    Oryol::DrawState drawState_;

private:
    Oryol::ResourceLabel resourceLabel_;
    bool ready_ = false;
    Oryol::AppContext* appContext_ = nullptr;
};

}  // namespace kelrender
