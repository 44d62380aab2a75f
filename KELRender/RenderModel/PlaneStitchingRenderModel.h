// Camera footage as a flat picture: both lenses stitched into an equirectangular panorama, one
// lens dewarped, or an equirectangular input drawn flat; with the logo patch and stickers laid
// over it and the view stabilised from the gyroscope.
#pragma once

#include <memory>
#include <vector>

#include "Engine/Base/OrthographicCamera.h"
#include "RenderModel/FeatureRenderModel.h"

namespace kelrender {

class PlaneStitchingRenderModel : public FeatureRenderModel {
public:
    // PLANE_STITCHING, PLANE_EQUIRECTANGULAR or PLANE_FISHEYE_DEWARP; any other type ends the process.
    explicit PlaneStitchingRenderModel(const RenderModelType& type);

    bool SupportModel(const RenderModelType& type) override;
    int GetTextureCount() override;
    // Always false.
    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) override;
    Oryol::Camera* GetCamera() override { return &camera_; }
    float GetAspectRatio() override;
    // The picture's one grid, without logo or stickers over it, filling the viewport unletterboxed.
    bool FillsViewportOnce(const glm::vec4& viewport) override;
    // With the flat logo and stickers over the stitch as passes of the grid.
    bool TakeCpuStitchGrid(const glm::vec4& viewport, CpuStitchGrid& grid) override;
    // The flat view has no picking.
    bool PickSticker(const glm::vec2& point, Sticker& out) override { return false; }

protected:
    std::shared_ptr<TextureRenderObject> CreateObject(const RenderModelType& type) override;

private:
    // One picture filling the viewport unletterboxed, whatever is drawn over it.
    bool CoversViewport(const glm::vec4& viewport);

    Oryol::OrthographicCamera camera_;
};

}  // namespace kelrender
