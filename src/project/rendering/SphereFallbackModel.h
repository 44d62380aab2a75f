// The sphere projection of the preview and export delegates. The render core's sphere model
// joins here: until then sphere types draw through the flat stitching model of the same source
// kind, and the sphere camera's view (field of view, distance, tilt, pan) with its lock, presets
// and transform listener is kept by this class so the delegates can steer it.
#pragma once

#include <functional>
#include <mutex>

#include "RenderModel/PlaneStitchingRenderModel.h"

namespace kelrender {
class SphereViewMode;
}

namespace studio {

struct SphereCameraView {
    float fov = 1.3089969f;
    float distance = 0.6f;
    float tilt = 0;
    float pan = 0;
};

class SphereFallbackModel : public kelrender::PlaneStitchingRenderModel {
public:
    // type: a sphere type (category 1).
    explicit SphereFallbackModel(const kelrender::RenderModelType& type);

    void UpdateModel(const kelrender::RenderModelType& type) override;
    bool SupportModel(const kelrender::RenderModelType& type) override;

    // The view is read and written only between Lock and Unlock.
    void Lock() { viewMutex_.lock(); }
    void Unlock() { viewMutex_.unlock(); }
    SphereCameraView GetView() const { return view_; }
    void SetView(const SphereCameraView& view) { view_ = view; }
    // The preset's field of view and distance; the last preset applied stays readable.
    void ApplyViewMode(const kelrender::SphereViewMode& mode);
    int GetViewModeType() const { return viewModeType_; }

    // Called after each user transform of the view, on the render thread.
    void SetTransformListener(std::function<void(const SphereCameraView&)> listener);
    // A user transform: takes the view and tells the listener.
    void Transform(const SphereCameraView& view);

    // The flat type that draws a sphere type.
    static kelrender::RenderModelType FlatType(const kelrender::RenderModelType& type);

private:
    std::recursive_mutex viewMutex_;
    SphereCameraView view_;
    int viewModeType_ = -1;
    std::mutex listenerMutex_;
    std::function<void(const SphereCameraView&)> listener_;
};

}  // namespace studio
