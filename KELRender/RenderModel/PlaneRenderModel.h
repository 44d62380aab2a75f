// An ordinary picture as it was recorded: one frame on one flat plane, letterboxed to the frame's
// aspect ratio and turned by its rotation.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Engine/Base/OrthographicCamera.h"
#include "RenderModel/RenderModel.h"
#include "RenderObject/PlaneRenderObject.h"

namespace kelrender {

class PlaneRenderModel : public RenderModel {
public:
    explicit PlaneRenderModel(RenderModelType type);
    ~PlaneRenderModel() override;

    // Only PLANE; any other type ends the process.
    void UpdateModel(const RenderModelType& type) override;
    bool SupportModel(const RenderModelType& type) override;
    int GetTextureCount() override;
    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) override;
    Oryol::Camera* GetCamera() override { return &camera_; }
    // The first frame's width / height, inverted for a frame turned by 90 or 270 degrees.
    float GetAspectRatio() override;

protected:
    void CreateObjects() override;

private:
    std::shared_ptr<PlaneRenderObject> object_;
    Oryol::OrthographicCamera camera_;
    std::optional<std::vector<std::shared_ptr<RgbTextureFrame>>> lastFrames_;
};

}  // namespace kelrender
