#include "RenderObject/StabilizerObjectFeature.h"

namespace kelrender {

BaseStabilizerObjectFeature::~BaseStabilizerObjectFeature() = default;

std::optional<glm::mat4> BaseStabilizerObjectFeature::ActiveRotation(double frameTime) const {
    if (!StabilizationOn() || !stabilizer_) return std::nullopt;
    return stabilizer_->GetRotationMatrix(stabilizer_->MapTime(frameTime));
}

void VertexStabilizerObjectFeature::RefreshVertices(double frameTime) {
    // Once per bound frame or stabiliser change: the engine takes one vertex update per mesh and
    // frame, and a second draw of the same frame (a snapshot beside the preview) must not repeat it.
    SequenceStabilizer* q = ActiveSequence();
    if (q == nullptr || !stale_) return;
    UpdateDynamicVertices(*q, frameTime);
    stale_ = false;
}

}  // namespace kelrender
