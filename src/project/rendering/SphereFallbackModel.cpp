/*
 * Draws sphere types with the flat stitching model by translating each incoming type through
 * FlatType before the base class sees it. The view kept beside it is not passed to the base class
 * here; it is stored under one mutex, while the listener has a second mutex of its own.
 */
#include "project/rendering/SphereFallbackModel.h"

#include "CameraModel/SphereViewMode.h"

namespace studio {

using kelrender::RenderModelType;

RenderModelType SphereFallbackModel::FlatType(const RenderModelType& type) {
    // Works on a copy, so everything but the kind carries over. SPHERE_STITCHING becomes
    // PLANE_STITCHING; a kind not listed, such as one already flat, comes back unchanged.
    RenderModelType flat = type;
    switch (type.GetType()) {
        case RenderModelType::SPHERE_STITCHING:
            flat.SetType(RenderModelType::PLANE_STITCHING);
            break;
        case RenderModelType::SPHERE_EQUIRECTANGULAR:
            flat.SetType(RenderModelType::PLANE_EQUIRECTANGULAR);
            break;
        case RenderModelType::SPHERE_FISHEYE_DEWARP:
            flat.SetType(RenderModelType::PLANE_FISHEYE_DEWARP);
            break;
        default:
            break;
    }
    return flat;
}

SphereFallbackModel::SphereFallbackModel(const RenderModelType& type)
    : kelrender::PlaneStitchingRenderModel(FlatType(type)) {}

void SphereFallbackModel::UpdateModel(const RenderModelType& type) {
    kelrender::PlaneStitchingRenderModel::UpdateModel(FlatType(type));
}

bool SphereFallbackModel::SupportModel(const RenderModelType& type) {
    // Asks about the flat type, the one UpdateModel would really apply.
    return kelrender::PlaneStitchingRenderModel::SupportModel(FlatType(type));
}

void SphereFallbackModel::ApplyViewMode(const kelrender::SphereViewMode& mode) {
    // The mutex is recursive, so a caller already between Lock and Unlock can apply a preset
    // without blocking itself. The listener is not told.
    std::lock_guard<std::recursive_mutex> lock(viewMutex_);
    view_.fov = mode.GetFov();
    view_.distance = mode.GetOrientation().distance;
    view_.tilt = mode.GetOrientation().pitch;
    view_.pan = mode.GetOrientation().yaw;
    viewModeType_ = mode.GetType();
}

void SphereFallbackModel::SetTransformListener(std::function<void(const SphereCameraView&)> listener) {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listener_ = std::move(listener);
}

void SphereFallbackModel::Transform(const SphereCameraView& view) {
    {
        std::lock_guard<std::recursive_mutex> lock(viewMutex_);
        view_ = view;
    }
    // The listener is copied under its mutex and called with both of this function's locks
    // released, so it may take the view lock or replace itself without a deadlock. An empty
    // listener is skipped.
    std::function<void(const SphereCameraView&)> listener;
    {
        std::lock_guard<std::mutex> lock(listenerMutex_);
        listener = listener_;
    }
    if (listener) listener(view);
}

}  // namespace studio
