#include "project/model/ProjectRender.h"

#include <QMutexLocker>
#include <algorithm>

namespace studio {

namespace {

// Appends and sorts by key. A list still in order (times change only when a keyframe is moved)
// takes the element after its equals, as a stable sort would, without sorting it all again.
template <typename T, typename Key>
void insertSorted(QVector<T>& list, const T& element, Key key) {
    auto less = [&](const T& a, const T& b) { return key(a) < key(b); };
    if (std::is_sorted(list.begin(), list.end(), less)) {
        list.insert(std::upper_bound(list.begin(), list.end(), element, less), element);
    } else {
        list.append(element);
        std::stable_sort(list.begin(), list.end(), less);
    }
}

}  // namespace

ProjectRender::ProjectRender() {
    connect(this, &ProjectRender::KeyFrameRemoved, this, &ProjectRender::OnKeyFrameRemoved);
}

bool ProjectRender::AddKeyFrame(const sp<KeyFrame>& keyFrame) {
    QMutexLocker lock(&mutex_);
    if (!keyFrame || IndexOfKeyFrame(keyFrame) >= 0) return true;
    insertSorted(keyFrames_, keyFrame, [](const sp<KeyFrame>& k) { return k->time; });
    return true;
}

bool ProjectRender::AddTransition(const sp<KeyFrameAnimation>& animation) {
    QMutexLocker lock(&mutex_);
    if (!animation) return false;
    if (HasTransition(animation)) return true;
    const int from = IndexOfKeyFrame(animation->from());
    const int to = IndexOfKeyFrame(animation->to());
    if (from < 0 || to < 0 || to != from + 1) return false;
    insertSorted(animations_, animation, [](const sp<KeyFrameAnimation>& a) { return a->from()->time; });
    return true;
}

int ProjectRender::IndexOfKeyFrame(const sp<KeyFrame>& keyFrame) const {
    QMutexLocker lock(&mutex_);
    return keyFrames_.indexOf(keyFrame);
}

bool ProjectRender::HasTransition(const sp<KeyFrameAnimation>& animation) const {
    QMutexLocker lock(&mutex_);
    return animations_.contains(animation);
}

void ProjectRender::RemoveKeyFrame(const sp<KeyFrame>& keyFrame) {
    QMutexLocker lock(&mutex_);
    keyFrames_.removeAll(keyFrame);
    emit KeyFrameRemoved(keyFrame);
}

void ProjectRender::RemoveKeyFramesInRange(int64_t startMs, int64_t endMs) {
    QMutexLocker lock(&mutex_);
    QVector<sp<KeyFrame>> removed;
    QVector<sp<KeyFrame>> kept;
    for (const sp<KeyFrame>& keyFrame : keyFrames_) {
        (keyFrame->time >= startMs && keyFrame->time <= endMs ? removed : kept).append(keyFrame);
    }
    keyFrames_ = kept;
    for (const sp<KeyFrame>& keyFrame : removed) emit KeyFrameRemoved(keyFrame);
}

void ProjectRender::OnKeyFrameRemoved(sp<KeyFrame> keyFrame) {
    QMutexLocker lock(&mutex_);
    animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                     [&](const sp<KeyFrameAnimation>& animation) {
                                         return animation->from() == keyFrame || animation->to() == keyFrame;
                                     }),
                      animations_.end());
}

void ProjectRender::PruneTransitions() {
    QMutexLocker lock(&mutex_);
    animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                     [&](const sp<KeyFrameAnimation>& animation) {
                                         const int from = keyFrames_.indexOf(animation->from());
                                         const int to = keyFrames_.indexOf(animation->to());
                                         return animation->from()->time > animation->to()->time || from < 0 ||
                                                to != from + 1;
                                     }),
                      animations_.end());
}

void ProjectRender::Clear() {
    QMutexLocker lock(&mutex_);
    keyFrames_.clear();
    animations_.clear();
}

RenderPose ProjectRender::PoseAt(int64_t timeMs) const {
    QMutexLocker lock(&mutex_);
    std::lock_guard<std::mutex> values(KeyFrame::valuesMutex());
    RenderPose pose;
    for (const sp<KeyFrameAnimation>& animation : animations_) {
        const int64_t from = animation->from()->time;
        if (from <= timeMs && timeMs < animation->to()->time) {
            pose.renderType = animation->from()->renderType;
            // Times read from a file may lie far apart: subtracted without signed overflow.
            pose.info = animation->Evaluate(int64_t(uint64_t(timeMs) - uint64_t(from)))->info;
            return pose;
        }
    }
    const KeyFrame* latest = nullptr;
    for (const sp<KeyFrame>& keyFrame : keyFrames_) {
        if (keyFrame->time > timeMs) break;
        latest = keyFrame.get();
    }
    if (latest) {
        pose.renderType = latest->renderType;
        pose.info = latest->info;
    }
    return pose;
}

QVector<sp<KeyFrame>> ProjectRender::keyFrames() const {
    QMutexLocker lock(&mutex_);
    return keyFrames_;
}

QVector<sp<KeyFrameAnimation>> ProjectRender::animations() const {
    QMutexLocker lock(&mutex_);
    return animations_;
}

}  // namespace studio
