/*
 * Picks the render object for a flat picture, tells whether that picture fills a viewport exactly,
 * and hands out the stitch grid for drawing on the CPU. The base class calls CreateObject on the
 * first Init and on every rebuild; the type and the stabilisation flag decide the class, and a
 * lens model without the needed lenses yields a plain plane. FillsViewportOnce and
 * TakeCpuStitchGrid share the test in CoversViewport but differ over children: the first refuses
 * any, the second takes stickers as passes.
 */
#include "RenderModel/PlaneStitchingRenderModel.h"

#include "RenderObject/DoubleFishEyeStitchObject.h"
#include "RenderObject/DynamicVertexDoubleFisheyeStitchObject.h"
#include "RenderObject/DynamicVertexSingleFisheyeStitchObject.h"
#include "RenderObject/PlaneRenderObject.h"
#include "RenderObject/SingleFisheyeStitchObject.h"
#include "RenderObject/StickerRenderObject.h"
#include "llog/llog.h"

namespace kelrender {

PlaneStitchingRenderModel::PlaneStitchingRenderModel(const RenderModelType& type) : FeatureRenderModel(type, false) {
    // The picture lies at z = 0; one unit back keeps it inside the camera's depth range.
    camera_.SetPosition(glm::vec3(0.0f, 0.0f, 1.0f));
    LLOG_CHECK(SupportModel(type));
}

bool PlaneStitchingRenderModel::SupportModel(const RenderModelType& type) {
    const int32_t t = type.GetType();
    return t == RenderModelType::PLANE_STITCHING || t == RenderModelType::PLANE_FISHEYE_DEWARP ||
           t == RenderModelType::PLANE_EQUIRECTANGULAR;
}

int PlaneStitchingRenderModel::GetTextureCount() {
    // Until the object exists the count is foretold from the type: two textures only for a stitch
    // whose lenses come as separate images.
    if (object_) return object_->GetTextureCount();
    return renderModelType_.GetImageLayout() == ImageLayout::RESPECTIVE_2_IMAGES &&
                   renderModelType_.GetType() == RenderModelType::PLANE_STITCHING
               ? 2
               : 1;
}

float PlaneStitchingRenderModel::GetAspectRatio() {
    // Equirectangular input has a half-panorama flag of its own. For a dewarp the other flag also
    // sets the span in CreateObject: at 1 it covers pi and is square, otherwise it covers 2 pi and
    // is 2:1.
    const int32_t half = renderModelType_.GetType() == RenderModelType::PLANE_EQUIRECTANGULAR
                             ? renderModelType_.GetPanorama180()
                             : renderModelType_.GetStitch180();
    return half == 1 ? 1.0f : 2.0f;
}

bool PlaneStitchingRenderModel::FillsViewportOnce(const glm::vec4& viewport) {
    return object_ && object_->Children().empty() && CoversViewport(viewport);
}

bool PlaneStitchingRenderModel::CoversViewport(const glm::vec4& viewport) {
    if (!object_ || !GetFilters().empty() || scene_.Children().size() != 1) return false;
    const int32_t mode = renderModelType_.GetViewportMode();
    // The kind is chosen as in Draw, or the answer would not fit what is drawn. At 2:1 a 1920 x
    // 960 viewport comes back unchanged and passes, while 1920 x 1080 gives a height of 960 and
    // fails.
    return DrawRect(viewport, mode != 0 ? mode : GetKind(), GetAspectRatio()) == viewport;
}

bool PlaneStitchingRenderModel::TakeCpuStitchGrid(const glm::vec4& viewport, CpuStitchGrid& grid) {
    auto* stitch = dynamic_cast<DynamicVertexDoubleFisheyeStitchObject*>(object_.get());
    if (stitch == nullptr || stitch->GetImageLayout() == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES) ||
        !CoversViewport(viewport)) {
        return false;
    }
    // The logo and the stickers are drawn over the stitch in the order the object draws its children.
    std::vector<FlatStickerPass> stickers;
    for (const std::shared_ptr<Oryol::Object3D>& child : object_->Children()) {
        auto* sticker = dynamic_cast<StickerRenderObject*>(child.get());
        FlatStickerPass pass;
        // One child that gives no flat pass refuses the whole grid. The passes are gathered in a
        // local list, so grid is untouched on every false return.
        if (sticker == nullptr || !sticker->TakeFlatPass(&camera_, pass)) return false;
        if (pass.image) stickers.push_back(std::move(pass));
    }
    // Must come before the copies below, which would otherwise hold the vertices and parameters of
    // an earlier frame.
    stitch->UpdateForFrame();
    grid.stickers = std::move(stickers);
    grid.columns = stitch->GetColumns();
    grid.rows = stitch->GetRows();
    grid.vertices = stitch->GetVertices();
    grid.fsParams = stitch->GetFSParams();
    return true;
}

std::shared_ptr<TextureRenderObject> PlaneStitchingRenderModel::CreateObject(const RenderModelType& type) {
    const bool dynamic = DynamicVertices(type);
    const std::shared_ptr<FisheyeModel> model = type.GetFisheyeModel();
    const auto unstitched = [&type](const char* why) -> std::shared_ptr<TextureRenderObject> {
        ReportFallback(type, why);
        return std::make_shared<PlaneRenderObject>(1.0f, 1.0f, uint8_t(type.GetImageLayout()), "PlaneRenderObject");
    };
    switch (type.GetType()) {
        case RenderModelType::PLANE_EQUIRECTANGULAR:
            return std::make_shared<PlaneRenderObject>(1.0f, 1.0f, uint8_t(type.GetImageLayout()), "PlaneRenderObject");
        case RenderModelType::PLANE_FISHEYE_DEWARP: {
            glm::mat4 input;
            const std::optional<FisheyeImageModel> lens = OneLensOf(type, &input);
            if (!lens) return unstitched("the lens model has no such lens");
            const bool half = type.GetStitch180() == 1;
            const float span = half ? 3.14159265f : 6.28318531f;
            // Both spans get the same column width: 2 pi / 100 and pi / 50 are each about 0.063
            // rad.
            const int columns = half ? 50 : 100;
            if (dynamic) {
                return std::make_shared<DynamicVertexSingleFisheyeStitchObject>(
                    span, columns, 50, *lens, input, "DynamicVertexSingleFisheyeStitchObject");
            }
            return std::make_shared<SingleFisheyeStitchObject>(span, columns, 50, *lens, input,
                                                               "SingleFisheyeStitchObject");
        }
        default:
            // Only PLANE_STITCHING gets here, as the constructor and UpdateModel let no other type
            // through SupportModel.
            if (!model || model->lenses.size() < 2) return unstitched("the lens model has fewer than two lenses");
            if (dynamic) {
                return WithLayout(std::make_shared<DynamicVertexDoubleFisheyeStitchObject>(
                                      100, 50, model, "DynamicVertexDoubleFisheyeStitchObject"),
                                  type.GetImageLayout());
            }
            return WithLayout(std::make_shared<DoubleFishEyeStitchObject>(100, 50, model, "DoubleFishEyeStitchObject"),
                              type.GetImageLayout());
    }
}

bool PlaneStitchingRenderModel::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) {
    FeatureRenderModel::UpdateFrame(frames, time);
    return false;
}

}  // namespace kelrender
