/*
 * Checks the requested layouts, then assembles a composite of two dewarping plane models, one per
 * lens. The composite's texture count and each child's input list must agree with how the
 * recording is stored, so they derive from the same flag.
 */
#include "RenderModel/RenderModelFactory.h"

#include <utility>

#include "RenderModel/CompositeRenderModel.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "llog/llog.h"

namespace kelrender {

std::shared_ptr<RenderModel> RenderModelFactory::CreateFisheye3DVRPanorama(
    const std::shared_ptr<FisheyeModel>& lensModel, ImageLayout fisheyeLayout, bool dynamicVertex, int stitch180,
    ImageLayout outputLayout, bool swapEyes) {
    LLOG_CHECK(fisheyeLayout == ImageLayout::HORIZONTAL_MERGED || fisheyeLayout == ImageLayout::RESPECTIVE_2_IMAGES);
    LLOG_CHECK(outputLayout == ImageLayout::LEFT_RIGHT || outputLayout == ImageLayout::TOP_BOTTOM);
    const bool merged = fisheyeLayout == ImageLayout::HORIZONTAL_MERGED;

    // In a merged picture each lens samples its half of the shared texture; with separate images
    // each lens has a texture to itself, so no half is passed.
    auto eye = [&](int32_t lens, ImageLayout half) {
        return std::make_shared<PlaneStitchingRenderModel>(RenderModelType::PlaneFisheyeDewarp(
            lensModel, lens, dynamicVertex, stitch180, merged ? half : ImageLayout::HORIZONTAL_MERGED, 0));
    };

    ViewportLayout left, right;
    if (outputLayout == ImageLayout::LEFT_RIGHT) {
        left = ViewportLayout(0, 0, 0.5f, 1.0f);
        right = ViewportLayout(0.5f, 0.0f, 0.5f, 1.0f);
    } else {
        left = ViewportLayout(0, 0, 1.0f, 0.5f);
        right = ViewportLayout(0.0f, 0.5f, 1.0f, 0.5f);
    }
    // Only the rectangles are exchanged: plane_l keeps lens 0 and its input.
    if (swapEyes) std::swap(left, right);

    CompositeRenderModel::Setup setup;
    setup.mode = 0;
    setup.textureCount = merged ? 1 : 2;
    // Input lists index the incoming textures: merged gives {0} and {0}, two images give {0} and
    // {1}.
    setup.children = {
        {eye(0, ImageLayout::LEFT_HALF), left, "plane_l", {0}},
        {eye(1, ImageLayout::RIGHT_HALF), right, "plane_r", {merged ? 0 : 1}},
    };
    return std::make_shared<CompositeRenderModel>(setup);
}

}  // namespace kelrender
