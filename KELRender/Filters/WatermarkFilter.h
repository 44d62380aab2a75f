// Stamps the caller's image into a rectangle of the output; outside it the input passes as it is.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "Filters/FilterObject.h"
#include "Filters/LabelledTexture.h"

namespace kelrender {

class ImageAsset;

class WatermarkFilter : public FilterObject {
public:
    const std::string& GetClassName() const override;
    const std::string& GetShortName() const override;
    void SetInputTexture(const Oryol::Id& texture) override { drawState_.FSTexture[0] = texture; }
    // The input only; further textures are ignored.
    void SetInputTextures(const std::vector<Oryol::Id>& textures) override;
    // The image and its rectangle (x, y, width, height) in output pixels, y from the bottom edge;
    // the image is uploaded at once when bound.
    void SetWatermark(std::shared_ptr<ImageAsset> image, const glm::vec4& rectangle);
    // Places the rectangle in the viewport; an empty rectangle or viewport passes the input.
    void Draw(const glm::vec4& viewport) override;
    void Setup() override;
    void ApplyUniforms() override;
    Oryol::ShaderSetup GetShaderSetup() override;

private:
    void UploadWatermark();

    // Top, bottom, left, right in texture coordinates.
    glm::vec4 params_{0.0f};
    LabelledTexture watermark_;
    std::shared_ptr<ImageAsset> image_;
    glm::vec4 rectangle_{0.0f};
};

}  // namespace kelrender
