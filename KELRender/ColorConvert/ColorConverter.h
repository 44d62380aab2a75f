// Draws one YUV texture frame as RGBA into the pass the caller has begun: a full-screen quad through
// a small conversion program whose colour matrix is fixed when the converter is bound to its engine
// context.
#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "Gfx/DrawState.h"
#include "Gfx/GfxTypes.h"
#include "Gfx/ShaderSetup.h"
#include "Resource/ResourceLabel.h"

namespace Oryol {
class AppContext;
class Gfx;
}  // namespace Oryol

namespace kelrender {

class ColorConverter {
public:
    ColorConverter(int32_t srcFormat, int32_t srcColorSpace, int32_t dstFormat, int32_t dstColorSpace,
                   bool flipVertically, int32_t textureRect);
    virtual ~ColorConverter();
    ColorConverter(const ColorConverter&) = delete;
    ColorConverter& operator=(const ColorConverter&) = delete;

    // Builds the quad, program and pipeline under a resource label of the converter's own.
    virtual void SetAppContext(Oryol::AppContext* context);
    // One draw into the current pass.
    virtual void Convert();

    int32_t GetSrcFormat() const { return srcFormat_; }
    int32_t GetSrcColorSpace() const { return srcColorSpace_; }
    int32_t GetDstFormat() const { return dstFormat_; }
    int32_t GetDstColorSpace() const { return dstColorSpace_; }
    bool IsFlipVertically() const { return flipVertically_; }
    int32_t GetTextureRect() const { return textureRect_; }

    // The graphics module of the bound context; an unbound converter is a programming error.
    Oryol::Gfx* GetGfx() const;

protected:
    // Called inside SetAppContext with the label pushed.
    virtual void Setup() = 0;
    // Mesh of the quad strip, program and pipeline into the draw state; matrices from the codes.
    void BuildQuad(const Oryol::ShaderSetup& program, Oryol::Usage::Code usage, bool videoRange);
    void SetFragmentTexture(int slot, const Oryol::Id& texture) { drawState_.FSTexture[slot] = texture; }
    Oryol::Id QuadMesh() const { return drawState_.Mesh[0]; }

    Oryol::AppContext* appContext_ = nullptr;

private:
    int32_t srcFormat_;
    int32_t srcColorSpace_;
    int32_t dstFormat_;
    int32_t dstColorSpace_;
    bool flipVertically_;
    int32_t textureRect_;

    glm::mat4 vertexMatrix_{1.0f};
    glm::mat4 colorMatrix_{1.0f};
    Oryol::DrawState drawState_;
    Oryol::ResourceLabel label_;
};

}  // namespace kelrender
