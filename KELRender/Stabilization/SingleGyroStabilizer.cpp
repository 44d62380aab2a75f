/*
 * Turns one accelerometer reading into a fixed rotation that carries its direction onto -Y,
 * whatever time is asked for. The pose stays the identity until LoadData or SetMode has run.
 */
#include "Stabilization/SingleGyroStabilizer.h"

#include <glm/gtx/quaternion.hpp>

#include "CameraModel/VelmoCamera.h"

namespace kelrender {

SingleGyroStabilizer::SingleGyroStabilizer(const RawGyroItem& item, const VelmoCamera* camera)
    : item_(item), camera_(camera) {
    smoother_ = std::make_unique<FootageSmoother>(camera_ ? camera_->GetGyroCode() : 0, 0, 1.0);
}

void SingleGyroStabilizer::LoadData() {
    const glm::vec3 raw(static_cast<float>(item_.accel[0]), static_cast<float>(item_.accel[1]),
                        static_cast<float>(item_.accel[2]));
    const glm::mat3 m = camera_ ? camera_->GetGyroMatrix() : glm::mat3(1.0f);
    const glm::vec3 v = glm::normalize(m * raw);
    // The shortest turn between two unit vectors, hence the normalising above. matrix_ is derived
    // from pose_, so both must change together.
    pose_ = glm::rotation(v, glm::vec3(0.0f, -1.0f, 0.0f));
    matrix_ = glm::mat4_cast(pose_);
}

void SingleGyroStabilizer::SetMode(int mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
    smoother_ =
        std::make_unique<FootageSmoother>(camera_ ? camera_->GetGyroCode() : 0, static_cast<uint32_t>(mode), 1.0);
    LoadData();
}

}  // namespace kelrender
