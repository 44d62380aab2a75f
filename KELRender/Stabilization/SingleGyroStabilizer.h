// The stabiliser of a photo: levels the picture from the one accelerometer reading stored with it.
#pragma once

#include <memory>
#include <mutex>

#include "Stabilization/FootageSmoother.h"
#include "Stabilization/RawData.h"
#include "Stabilization/Stabilizer.h"

namespace kelrender {

class VelmoCamera;

struct SingleGyroStabilizerOptions {
    bool skipMode = false;
    int32_t mode = 0;
};

class SingleGyroStabilizer : public Stabilizer {
public:
    // The camera turns the raw reading into camera axes; without one the reading is taken as is.
    SingleGyroStabilizer(const RawGyroItem& item, const VelmoCamera* camera);

    void LoadData() override;
    glm::mat4 GetRotationMatrix(double) override { return matrix_; }
    glm::quat GetRotation(double) override { return pose_; }
    double MapTime(double frameTimeMs) override { return frameTimeMs; }
    void SetMode(int mode) override;
    int GetMode() const override { return mode_; }
    SingleGyroStabilizer* AsSingleGyro() override { return this; }

private:
    RawGyroItem item_;
    const VelmoCamera* camera_ = nullptr;
    std::mutex mutex_;
    int mode_ = 0;
    std::unique_ptr<FootageSmoother> smoother_;
    glm::quat pose_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::mat4 matrix_{1.0f};
};

}  // namespace kelrender
