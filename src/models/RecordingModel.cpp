#include "models/RecordingModel.h"

namespace studio {

TransitionKeyFrame RecordingModel::keyframe(const QString& name) const {
    if (name.isEmpty()) return TransitionKeyFrame();
    for (const TransitionKeyFrame& keyframe : keyframes_) {
        if (keyframe.name() == name) return keyframe;
    }
    return TransitionKeyFrame();
}

}  // namespace studio
