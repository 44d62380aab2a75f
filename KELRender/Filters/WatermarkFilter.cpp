/*
 * Blends a stored image into a rectangle of the output by handing the shader the rectangle as
 * texture coordinates. Setup and SetWatermark both lead to UploadWatermark, so the image may be
 * given before or after binding. Draw works out params_ before it calls the base Draw, because
 * ApplyUniforms sends whatever params_ holds.
 */
#include "Filters/WatermarkFilter.h"

#include "Filters/FilterPrograms.h"
#include "Gfx/Gfx.h"
#include "Source/ImageAsset.h"

namespace kelrender {
namespace {
const std::string kName = "WatermarkFilter";
const std::string kShort = "Watermark";
// Left of every texture coordinate: the program passes the input everywhere.
const glm::vec4 kNowhere(-1.0f, -2.0f, 2.0f, 3.0f);
}  // namespace

const std::string& WatermarkFilter::GetClassName() const { return kName; }
const std::string& WatermarkFilter::GetShortName() const { return kShort; }
Oryol::ShaderSetup WatermarkFilter::GetShaderSetup() { return WatermarkProgram(); }

void WatermarkFilter::SetInputTextures(const std::vector<Oryol::Id>& textures) {
    if (!textures.empty()) SetInputTexture(textures[0]);
}

void WatermarkFilter::SetWatermark(std::shared_ptr<ImageAsset> image, const glm::vec4& rectangle) {
    image_ = std::move(image);
    rectangle_ = rectangle;
    // Before binding the image is just kept, and Setup uploads it later. A null image leaves the
    // old texture in its slot, but Draw then passes the input.
    if (IsReady()) UploadWatermark();
}

void WatermarkFilter::Setup() {
    FilterObject::Setup();
    UploadWatermark();
}

void WatermarkFilter::UploadWatermark() {
    if (!image_) return;
    drawState_.FSTexture[1] =
        watermark_.Replace(gfx(), [this] { return CreateImageTexture(GetAppContext(), *image_); });
}

void WatermarkFilter::Draw(const glm::vec4& viewport) {
    const float width = viewport.z;
    const float height = viewport.w;
    // The program divides by the rectangle's size.
    if (rectangle_.z > 0.0f && rectangle_.w > 0.0f && width > 0.0f && height > 0.0f && image_) {
        // In a 48 by 32 viewport, rectangle (0, 0, 16, 8) gives top 0.25, bottom 0, left 0 and
        // right 0.333.
        params_ = glm::vec4((rectangle_.y + rectangle_.w) / height, rectangle_.y / height, rectangle_.x / width,
                            (rectangle_.x + rectangle_.z) / width);
    } else {
        params_ = kNowhere;
    }
    FilterObject::Draw(viewport);
}

void WatermarkFilter::ApplyUniforms() {
    gfx()->ApplyUniformBlock(Oryol::ShaderStage::FS, 0, kFilterFSParam.hash, &params_, kFilterFSParam.byteSize);
}

}  // namespace kelrender
