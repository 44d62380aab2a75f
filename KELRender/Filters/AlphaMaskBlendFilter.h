// Blending the filter's input over a background by the alpha channel of a mask. Background and
// mask come as textures of an earlier stage or as the caller's images, each uploaded under a label
// of its own.
#pragma once

#include <memory>

#include "Filters/FilterObject.h"
#include "Filters/LabelledTexture.h"

namespace kelrender {

class ImageAsset;

class AlphaMaskBlendFilter : public FilterObject {
public:
    const std::string& GetClassName() const override;
    const std::string& GetShortName() const override;
    // Fragment slot 1 (slot 0 is the mask, slot 2 the background).
    void SetInputTexture(const Oryol::Id& texture) override { drawState_.FSTexture[1] = texture; }
    // Input, background, mask; a texture given here releases the image held for its slot.
    void SetInputTextures(const std::vector<Oryol::Id>& textures) override;
    void SetBackgroundImage(std::shared_ptr<ImageAsset> image);
    void SetMaskImage(std::shared_ptr<ImageAsset> image);
    void Setup() override;
    Oryol::ShaderSetup GetShaderSetup() override;

private:
    void Upload(LabelledTexture& texture, const std::shared_ptr<ImageAsset>& image, int slot);

    LabelledTexture background_;
    LabelledTexture mask_;
    std::shared_ptr<ImageAsset> backgroundImage_;
    std::shared_ptr<ImageAsset> maskImage_;
};

}  // namespace kelrender
