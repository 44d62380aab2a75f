// The render-side copy of a recording: the keyframes' shared poses and the animations between
// neighbours, asked once per frame by the preview and export render threads which pose applies.
#pragma once

#include <QObject>
#include <QRecursiveMutex>
#include <QVector>
#include <cstdint>

#include "models/KeyFrame.h"
#include "project/model/KeyFrameAnimation.h"

namespace studio {

struct RenderPose {
    int32_t renderType = 0;
    SphericalRenderInfo info;
};

class ProjectRender : public QObject {
    Q_OBJECT
public:
    ProjectRender();

    // Keeps the keyframes sorted by time; a pointer already listed is kept once.
    bool AddKeyFrame(const sp<KeyFrame>& keyFrame);
    // Only between keyframes that are listed and neighbours, from the earlier to the later.
    bool AddTransition(const sp<KeyFrameAnimation>& animation);
    int IndexOfKeyFrame(const sp<KeyFrame>& keyFrame) const;
    bool HasTransition(const sp<KeyFrameAnimation>& animation) const;
    // Removing a keyframe removes the animations that use it.
    void RemoveKeyFrame(const sp<KeyFrame>& keyFrame);
    // Keyframes with start <= time <= end.
    void RemoveKeyFramesInRange(int64_t startMs, int64_t endMs);
    void Clear();
    // Drops, without a signal, every transition whose keyframes are out of time order or no
    // longer neighbours in the keyframe list.
    void PruneTransitions();
    // The eased pose inside an animation, else the latest keyframe's at or before the time, else
    // the default pose.
    RenderPose PoseAt(int64_t timeMs) const;

    QVector<sp<KeyFrame>> keyFrames() const;
    QVector<sp<KeyFrameAnimation>> animations() const;

signals:
    void KeyFrameRemoved(sp<KeyFrame> frame);

private slots:
    void OnKeyFrameRemoved(sp<KeyFrame>);

private:
    mutable QRecursiveMutex mutex_;
    QVector<sp<KeyFrame>> keyFrames_;
    QVector<sp<KeyFrameAnimation>> animations_;
};

}  // namespace studio
