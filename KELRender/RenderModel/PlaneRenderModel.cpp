#include "RenderModel/PlaneRenderModel.h"

#include <cmath>

#include "llog/llog.h"

namespace kelrender {

PlaneRenderModel::PlaneRenderModel(RenderModelType type) : RenderModel(type) {
    // The plane lies at z = 0 and the camera looks along -Z; standing one unit back keeps the plane
    // inside the camera's depth range (0.1 to 2000), which it would miss from the origin.
    camera_.SetPosition(glm::vec3(0.0f, 0.0f, 1.0f));
}

PlaneRenderModel::~PlaneRenderModel() {
    if (object_) scene_.RemoveChild(object_);
}

bool PlaneRenderModel::SupportModel(const RenderModelType& type) { return type.GetType() == RenderModelType::PLANE; }

void PlaneRenderModel::UpdateModel(const RenderModelType& model) { LLOG_CHECK(SupportModel(model)); }

int PlaneRenderModel::GetTextureCount() { return object_ ? object_->GetTextureCount() : 1; }

bool PlaneRenderModel::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) {
    lastFrames_ = frames;
    if (frames.empty() || !object_) return false;
    return object_->UpdateTexture(frames.front(), time);
}

float PlaneRenderModel::GetAspectRatio() {
    if (!lastFrames_ || lastFrames_->empty() || !lastFrames_->front()) return 0.0f;
    const RgbTextureFrame& frame = *lastFrames_->front();
    if (frame.GetWidth() == 0 || frame.GetHeight() == 0) return 0.0f;
    const float aspect = static_cast<float>(frame.GetWidth()) / static_cast<float>(frame.GetHeight());
    const double rotation = frame.GetRotation();
    if (std::fabs(rotation - 90.0) < 0.0001 || std::fabs(rotation - 270.0) < 0.0001) {
        return static_cast<float>(1.0 / aspect);
    }
    return aspect;
}

void PlaneRenderModel::CreateObjects() {
    // On a later Init the scene has already set the existing object up in the new context.
    if (object_) return;
    object_ = std::make_shared<PlaneRenderObject>(1.0f, 1.0f, 0, "PlaneRenderObject");
    scene_.AddChild(object_);
}

}  // namespace kelrender
