/*
 * Keeps the two lists behind one mutex, so each call sees or changes them whole. The getters
 * return copies of the lists, but the entries stay shared. Keyframes have to be added before an
 * animation that joins them.
 */
#include "project/ProjectRender.h"

namespace studio {

void ProjectRender::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    keyFrames_.clear();
    animations_.clear();
}

void ProjectRender::AddKeyFrame(const std::shared_ptr<KeyFrame>& keyFrame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!keyFrames_.contains(keyFrame)) keyFrames_.append(keyFrame);
}

bool ProjectRender::AddAnimation(const std::shared_ptr<KeyFrameAnimation>& animation) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (animations_.contains(animation)) return false;
    const int first = keyFrames_.indexOf(animation->first());
    // With keyframes A, B, C listed, A to B is accepted; A to C and B to A are refused.
    if (first < 0 || first + 1 >= keyFrames_.size() || keyFrames_[first + 1] != animation->second()) return false;
    animations_.append(animation);
    return true;
}

QList<std::shared_ptr<KeyFrame>> ProjectRender::keyFrames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return keyFrames_;
}

QList<std::shared_ptr<KeyFrameAnimation>> ProjectRender::animations() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return animations_;
}

}  // namespace studio
