/*
 * Draws the input from slot 1 over the background in slot 2, weighted by the mask in slot 0.
 * Images set before binding wait for Setup(); later ones are uploaded at once, through one helper
 * that serves both slots.
 */
#include "Filters/AlphaMaskBlendFilter.h"

#include "Filters/FilterPrograms.h"
#include "Gfx/Gfx.h"
#include "Source/ImageAsset.h"

namespace kelrender {
namespace {
const std::string kAlphaMaskBlendName = "AlphaMaskBlendFilter";
const std::string kAlphaMaskBlendShort = "AlphaMaskBlend";
}  // namespace

const std::string& AlphaMaskBlendFilter::GetClassName() const { return kAlphaMaskBlendName; }
const std::string& AlphaMaskBlendFilter::GetShortName() const { return kAlphaMaskBlendShort; }
Oryol::ShaderSetup AlphaMaskBlendFilter::GetShaderSetup() { return AlphaMaskBlendProgram(); }

void AlphaMaskBlendFilter::SetInputTextures(const std::vector<Oryol::Id>& textures) {
    if (!textures.empty()) SetInputTexture(textures[0]);
    if (textures.size() > 1) {
        background_.Release();
        // Dropping the image as well keeps a later Setup() from uploading it over the caller's
        // texture.
        backgroundImage_.reset();
        drawState_.FSTexture[2] = textures[1];
    }
    if (textures.size() > 2) {
        mask_.Release();
        maskImage_.reset();
        drawState_.FSTexture[0] = textures[2];
    }
}

void AlphaMaskBlendFilter::SetBackgroundImage(std::shared_ptr<ImageAsset> image) {
    backgroundImage_ = std::move(image);
    if (IsReady()) Upload(background_, backgroundImage_, 2);
}

void AlphaMaskBlendFilter::SetMaskImage(std::shared_ptr<ImageAsset> image) {
    maskImage_ = std::move(image);
    if (IsReady()) Upload(mask_, maskImage_, 0);
}

void AlphaMaskBlendFilter::Setup() {
    FilterObject::Setup();
    Upload(background_, backgroundImage_, 2);
    Upload(mask_, maskImage_, 0);
}

void AlphaMaskBlendFilter::Upload(LabelledTexture& texture, const std::shared_ptr<ImageAsset>& image, int slot) {
    // With no image the slot keeps its texture, so Setup() doesn't disturb textures given through
    // SetInputTextures().
    if (!image) return;
    drawState_.FSTexture[slot] = texture.Replace(gfx(), [&] { return CreateImageTexture(GetAppContext(), *image); });
}

}  // namespace kelrender
