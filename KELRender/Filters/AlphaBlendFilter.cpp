/*
 * Draws the input from fragment slot 0 over a background in slot 1, with the alpha passed as a
 * uniform. The background is a caller's texture or an uploaded image, and a later Setup() puts a
 * held image back into the slot.
 */
#include "Filters/AlphaBlendFilter.h"

#include "Filters/FilterPrograms.h"
#include "Gfx/Gfx.h"
#include "Source/ImageAsset.h"

namespace kelrender {
namespace {
const std::string kAlphaBlendName = "AlphaBlendFilter";
const std::string kAlphaBlendShort = "AlphaBlend";
}  // namespace

const std::string& AlphaBlendFilter::GetClassName() const { return kAlphaBlendName; }
const std::string& AlphaBlendFilter::GetShortName() const { return kAlphaBlendShort; }
Oryol::ShaderSetup AlphaBlendFilter::GetShaderSetup() { return AlphaBlendProgram(); }

void AlphaBlendFilter::SetInputTextures(const std::vector<Oryol::Id>& textures) {
    if (!textures.empty()) SetInputTexture(textures[0]);
    if (textures.size() > 1) {
        background_.Release();
        drawState_.FSTexture[1] = textures[1];
    }
}

void AlphaBlendFilter::SetBackgroundImage(std::shared_ptr<ImageAsset> image) {
    backgroundImage_ = std::move(image);
    // Before binding the image is only stored, and Setup() uploads it.
    if (IsReady()) UploadBackground();
}

void AlphaBlendFilter::Setup() {
    FilterObject::Setup();
    UploadBackground();
}

void AlphaBlendFilter::UploadBackground() {
    // A null image leaves slot 1 and any earlier upload as they were.
    if (!backgroundImage_) return;
    drawState_.FSTexture[1] =
        background_.Replace(gfx(), [this] { return CreateImageTexture(GetAppContext(), *backgroundImage_); });
}

void AlphaBlendFilter::ApplyUniforms() {
    gfx()->ApplyUniformBlock(Oryol::ShaderStage::FS, 0, kFilterFSParam.hash, &params_, kFilterFSParam.byteSize);
}

}  // namespace kelrender
