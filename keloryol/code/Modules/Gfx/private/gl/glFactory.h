#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::glFactory
    @brief makes and releases the GL objects of pooled resources

    Creation answers Valid or Failed; a failed resource keeps cleared GL
    members (whatever GL objects were made on the way are released again).
    The renderer's binding caches are invalidated around the factory's own
    GL calls. Render thread only.
*/
#include "Gfx/private/gfxFactory.h"

namespace Oryol {
namespace _priv {

class glFactory : public gfxFactory {
public:
    ~glFactory() override;

    void setup(const gfxPointers& ptrs) override;
    void discard() override;
    bool isValid() const override { return this->valid; }

    ResourceState::Code initMesh(mesh& msh, const void* data, int size) override { return this->createMesh(msh, data, size); }
    ResourceState::Code initTexture(texture& tex, const void* data, int size) override {
        return this->createTexture(tex, data, size);
    }
    ResourceState::Code initShader(shader& shd) override { return this->createShader(shd); }
    ResourceState::Code initPipeline(pipeline& pip) override { return this->createPipeline(pip); }
    ResourceState::Code initRenderPass(renderPass& rp) override { return this->createRenderPass(rp); }

    ResourceState::Code createMesh(mesh& msh, const void* data, int size);
    void destroyMesh(mesh& msh) override;
    ResourceState::Code createTexture(texture& tex, const void* data, int size);
    void destroyTexture(texture& tex) override;
    ResourceState::Code createShader(shader& shd);
    void destroyShader(shader& shd) override;
    ResourceState::Code createPipeline(pipeline& pip);
    void destroyPipeline(pipeline& pip) override;
    ResourceState::Code createRenderPass(renderPass& rp);
    void destroyRenderPass(renderPass& rp) override;

    static bool IsTextureFormatSupported(PixelFormat::Code fmt);

private:
    ResourceState::Code createFullscreenQuad(mesh& msh);
    ResourceState::Code createMeshFromData(mesh& msh, const void* data, int size);
    /// one GL buffer per slot of a buffer record; false when GL could not make them
    bool createBuffers(mesh& msh, int bufIndex, uint32_t glTarget, Usage::Code usage, const void* data, int64_t numBytes);
    /// release the mesh's buffers and clear its GL part (keeps the setup)
    void releaseMesh(mesh& msh);
    void releaseTexture(texture& tex);
    /// attach a texture's slot-0 GL texture at a colour attachment of the bound framebuffer
    void attachTexture(const texture& tex, int attachment, int mipLevel, int slice);
    /// completeness check of the bound framebuffer (reports only)
    void checkFramebuffer();

    gfxPointers pointers;
    bool valid = false;
};

} // namespace _priv
} // namespace Oryol
