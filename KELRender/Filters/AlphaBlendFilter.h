// Blending the filter's input over a background by a constant alpha. The background comes as a
// texture of an earlier stage or as the caller's image, which is uploaded under a label of its own
// so it can be replaced without touching the pipeline.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "Filters/FilterObject.h"
#include "Filters/LabelledTexture.h"

namespace kelrender {

class ImageAsset;

class AlphaBlendFilter : public FilterObject {
public:
    const std::string& GetClassName() const override;
    const std::string& GetShortName() const override;
    // Fragment slot 0.
    void SetInputTexture(const Oryol::Id& texture) override { drawState_.FSTexture[0] = texture; }
    // Input, then the background texture (which replaces an uploaded background; the image
    // stays held for a later binding).
    void SetInputTextures(const std::vector<Oryol::Id>& textures) override;
    // Kept, and uploaded at once when bound.
    void SetBackgroundImage(std::shared_ptr<ImageAsset> image);
    // 0 shows the background only, 1 the input only.
    void SetAlpha(float alpha) { params_.x = alpha; }
    float GetAlpha() const { return params_.x; }
    void Setup() override;
    void ApplyUniforms() override;
    Oryol::ShaderSetup GetShaderSetup() override;

private:
    void UploadBackground();

    glm::vec4 params_{0.0f};
    LabelledTexture background_;
    std::shared_ptr<ImageAsset> backgroundImage_;
};

}  // namespace kelrender
