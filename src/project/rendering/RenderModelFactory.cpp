/*
 * Maps a requested render model type to the class that draws it. Both creation and the reuse check
 * go through ResolveForAsset and switch on the resulting category, so the two switches have to
 * stay in step: a category that creates one class but is checked against another would rebuild the
 * model each time or keep an unfit one.
 */
#include "project/rendering/RenderModelFactory.h"

#include "Base/RenderModelType.h"
#include "CameraModel/CameraController.h"
#include "RenderModel/PlaneRenderModel.h"
#include "RenderModel/PlaneStitchingRenderModel.h"
#include "RenderModel/SphereRenderModel.h"
#include "Source/Asset.h"
#include "Source/Source.h"

namespace studio {

using kelrender::RenderModelType;

RenderModelType ResolveForAsset(const RenderModelType& requested, const std::shared_ptr<kelrender::Asset>& asset) {
    if (!asset) return requested;
    return kelrender::Source::ResolveRenderModelType(*asset, requested);
}

std::shared_ptr<kelrender::RenderModel> RenderModelFactory::CreateRenderModel(
    const RenderModelType& requested, const std::shared_ptr<kelrender::Asset>& asset) {
    // The category is taken from the resolved type, as the asset can turn the request into another
    // kind.
    const RenderModelType resolved = ResolveForAsset(requested, asset);
    switch (resolved.GetCategory()) {
        case RenderModelType::CATEGORY_SPHERE:
            return std::make_shared<kelrender::SphereRenderModel>(resolved,
                                                                  kelrender::CameraControllerFactory::GetDefault());
        case RenderModelType::CATEGORY_STITCHED_PLANE:
            return std::make_shared<kelrender::PlaneStitchingRenderModel>(resolved);
        default:
            // A plain picture: neither the resolved kind nor its lens offset apply.
            return std::make_shared<kelrender::PlaneRenderModel>(RenderModelType(RenderModelType::PLANE));
    }
}

std::shared_ptr<kelrender::RenderModel> OffscreenRenderModelFactory::CreateRenderModel(
    const RenderModelType& requested, const std::shared_ptr<kelrender::Asset>& asset) {
    // The qualified name calls the base version directly; an unqualified call would dispatch back
    // to this override and never end.
    return RenderModelFactory::CreateRenderModel(requested, asset);
}

bool CanReuseRenderModel(const RenderModelFactory&, const std::shared_ptr<kelrender::RenderModel>& current,
                         const RenderModelType& requested, const std::shared_ptr<kelrender::Asset>& asset) {
    // With no model yet, the answer is that one has to be created.
    if (!current) return false;
    const RenderModelType& type = current->GetRenderModelType();
    // Flag and layout are compared with the request itself, before resolving; the asset only
    // decides the class tested below.
    if (type.GetDynamicVertex() != requested.GetDynamicVertex()) return false;
    if (type.GetImageLayout() != requested.GetImageLayout()) return false;
    kelrender::RenderModel* model = current.get();
    // dynamic_cast accepts derived classes too: a SphereFallbackModel passes the stitched-plane
    // test, being a PlaneStitchingRenderModel, but fails the sphere test.
    switch (ResolveForAsset(requested, asset).GetCategory()) {
        case RenderModelType::CATEGORY_SPHERE: return dynamic_cast<kelrender::SphereRenderModel*>(model) != nullptr;
        case RenderModelType::CATEGORY_STITCHED_PLANE:
            return dynamic_cast<kelrender::PlaneStitchingRenderModel*>(model) != nullptr;
        default: return dynamic_cast<kelrender::PlaneRenderModel*>(model) != nullptr;
    }
}

}  // namespace studio
