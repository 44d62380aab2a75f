#include "Base/RenderModelType.h"

#include "CameraModel/VelmoCamera.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

RenderModelType LensModelType(int32_t type, std::shared_ptr<FisheyeModel> model, bool dynamicVertex, ImageLayout layout,
                              int32_t viewportMode) {
    RenderModelType t(type);
    t.SetFisheyeModel(std::move(model));
    t.SetDynamicVertex(dynamicVertex);
    t.SetImageLayout(layout);
    t.SetViewportMode(viewportMode);
    return t;
}

RenderModelType PanoramaType(int32_t type, int32_t panorama180, ImageLayout layout, int32_t viewportMode) {
    RenderModelType t(type);
    t.SetPanorama180(panorama180);
    t.SetImageLayout(layout);
    t.SetViewportMode(viewportMode);
    return t;
}

const char* TypeName(int32_t type) {
    switch (type) {
        case RenderModelType::AUTO: return "AUTO";
        case RenderModelType::SPHERE_AUTO: return "SPHERE_AUTO";
        case RenderModelType::SPHERE_STITCHING: return "SPHERE_STITCHING";
        case RenderModelType::SPHERE_EQUIRECTANGULAR: return "SPHERE_EQUIRECTANGULAR";
        case RenderModelType::SPHERE_FISHEYE_DEWARP: return "SPHERE_FISHEYE_DEWARP";
        case RenderModelType::PLANE_AUTO: return "PLANE_AUTO";
        case RenderModelType::PLANE_STITCHING: return "PLANE_STITCHING";
        case RenderModelType::PLANE_EQUIRECTANGULAR: return "PLANE_EQUIRECTANGULAR";
        case RenderModelType::PLANE_FISHEYE_DEWARP: return "PLANE_FISHEYE_DEWARP";
        case RenderModelType::PLANE: return "PLANE";
        default: return nullptr;
    }
}

}  // namespace

RenderModelType::RenderModelType(int32_t type) : type_(type) {}

RenderModelType RenderModelType::SphereStitching(std::shared_ptr<FisheyeModel> model, bool dynamicVertex,
                                                 ImageLayout layout, int32_t viewportMode) {
    return LensModelType(SPHERE_STITCHING, std::move(model), dynamicVertex, layout, viewportMode);
}

RenderModelType RenderModelType::PlaneStitching(std::shared_ptr<FisheyeModel> model, bool dynamicVertex,
                                                ImageLayout layout, int32_t viewportMode) {
    return LensModelType(PLANE_STITCHING, std::move(model), dynamicVertex, layout, viewportMode);
}

RenderModelType RenderModelType::SphereFisheyeDewarp(std::shared_ptr<FisheyeModel> model, int32_t lensIndex,
                                                     bool dynamicVertex, ImageLayout layout, int32_t viewportMode) {
    RenderModelType t = LensModelType(SPHERE_FISHEYE_DEWARP, std::move(model), dynamicVertex, layout, viewportMode);
    t.SetLensIndex(lensIndex);
    return t;
}

RenderModelType RenderModelType::PlaneFisheyeDewarp(std::shared_ptr<FisheyeModel> model, int32_t lensIndex,
                                                    bool dynamicVertex, int32_t stitch180, ImageLayout layout,
                                                    int32_t viewportMode) {
    RenderModelType t = LensModelType(PLANE_FISHEYE_DEWARP, std::move(model), dynamicVertex, layout, viewportMode);
    t.SetLensIndex(lensIndex);
    t.SetStitch180(stitch180);
    return t;
}

RenderModelType RenderModelType::SphereEquirectangular(int32_t panorama180, ImageLayout layout, int32_t viewportMode) {
    return PanoramaType(SPHERE_EQUIRECTANGULAR, panorama180, layout, viewportMode);
}

RenderModelType RenderModelType::PlaneEquirectangular(int32_t panorama180, ImageLayout layout, int32_t viewportMode) {
    return PanoramaType(PLANE_EQUIRECTANGULAR, panorama180, layout, viewportMode);
}

bool RenderModelType::NeedsFisheyeModel(int32_t type) {
    return type == SPHERE_STITCHING || type == SPHERE_FISHEYE_DEWARP || type == PLANE_STITCHING ||
           type == PLANE_FISHEYE_DEWARP;
}

int RenderModelType::GetCategory() const {
    int category = 0;
    if (type_ >= SPHERE_STITCHING && type_ <= SPHERE_FISHEYE_DEWARP) {
        category = CATEGORY_SPHERE;
    } else if (type_ >= PLANE_STITCHING && type_ <= PLANE_FISHEYE_DEWARP) {
        category = CATEGORY_STITCHED_PLANE;
    } else if (type_ == PLANE) {
        category = CATEGORY_PLANE;
    }
    LLOG_CHECK(category != 0) << "RenderModelType::GetCategory with an unsupport type orwith an auto type: "
                              << ToString();
    return category;
}

std::string RenderModelType::ToString() const {
    const char* name = TypeName(type_);
    if (name == nullptr) return "Unknown: " + std::to_string(type_);
    if (!NeedsFisheyeModel(type_)) return name;
    return std::string(name) + "(offset: " + GetOffsetString() + " )";
}

std::string RenderModelType::GetOffsetString() const {
    return fisheyeModel_ ? fisheyeModel_->ToOffsetString() : std::string();
}

void RenderModelType::SetOffset(const std::string& offset) {
    if (offset.empty()) {
        fisheyeModel_.reset();
        return;
    }
    fisheyeModel_ = std::make_shared<FisheyeModel>();
    if (!fisheyeModel_->ParseOffset(offset)) {
        LLOG(WARNING) << "Set offet, offset invalid: " << offset;
        fisheyeModel_.reset();
    }
}

int RenderModelType::GetCameraOrientationKind() const {
    if (!fisheyeModel_) return 0;
    const VelmoCamera* camera = VelmoCamera::CameraByLensType(fisheyeModel_->LensCode());
    return camera ? camera->GetOrientationKind() : 0;
}

bool RenderModelType::operator==(const RenderModelType& o) const {
    if (type_ != o.type_ || imageLayout_ != o.imageLayout_ || viewportMode_ != o.viewportMode_) return false;
    if (NeedsFisheyeModel(type_)) {
        const bool sameModel = fisheyeModel_ == o.fisheyeModel_ ||
                               (fisheyeModel_ && o.fisheyeModel_ && *fisheyeModel_ == *o.fisheyeModel_);
        if (!sameModel || dynamicVertex_ != o.dynamicVertex_) return false;
        return type_ != PLANE_STITCHING || stitch180_ == o.stitch180_;
    }
    if (type_ == SPHERE_EQUIRECTANGULAR) return panorama180_ == o.panorama180_;
    return true;
}

}  // namespace kelrender
