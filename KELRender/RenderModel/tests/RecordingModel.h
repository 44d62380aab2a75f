// A render model for tests of its users: records the frames and time it is handed, where it is
// drawn and how often it is initialised; draws nothing.
#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "Engine/Base/OrthographicCamera.h"
#include "RenderModel/RenderModel.h"

namespace vel_testing {

class RecordingModel : public kelrender::RenderModel {
public:
    explicit RecordingModel(int textureCount = 1)
        : RenderModel(kelrender::RenderModelType(kelrender::RenderModelType::PLANE)), textureCount_(textureCount) {}
    void UpdateModel(const kelrender::RenderModelType&) override {}
    bool SupportModel(const kelrender::RenderModelType&) override { return true; }
    int GetTextureCount() override { return textureCount_; }
    bool UpdateFrame(const std::vector<std::shared_ptr<kelrender::RgbTextureFrame>>& frames, double t) override {
        received = frames;
        time = t;
        ++updates;
        return true;
    }
    void Draw(const glm::vec4& viewport) override { drawnAt.push_back(viewport); }
    Oryol::Camera* GetCamera() override { return &camera; }
    int draws() const { return int(drawnAt.size()); }

    std::vector<std::shared_ptr<kelrender::RgbTextureFrame>> received;
    double time = -1.0;
    int updates = 0;
    std::vector<glm::vec4> drawnAt;
    int inits = 0;
    Oryol::OrthographicCamera camera;

protected:
    void CreateObjects() override { ++inits; }

private:
    int textureCount_;
};

}  // namespace vel_testing
