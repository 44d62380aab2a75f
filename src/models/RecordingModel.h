// The keyframes and transitions recorded for a project.
#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "project/ProjectRender.h"

namespace studio {

class TransitionKeyFrame {
public:
    TransitionKeyFrame() = default;
    TransitionKeyFrame(const QString& name, std::shared_ptr<KeyFrame> keyFrame)
        : name_(name), keyFrame_(std::move(keyFrame)) {}

    QString name() const { return name_; }
    std::shared_ptr<KeyFrame> keyFrame() const { return keyFrame_; }

private:
    QString name_;
    std::shared_ptr<KeyFrame> keyFrame_;
};

class Transition {
public:
    Transition() = default;
    Transition(const QString& connection, int easingFunction)
        : connection_(connection), easingFunction_(easingFunction) {}

    // The first keyframe's name, "-" and the second keyframe's name.
    QString connection() const { return connection_; }
    int easingFunction() const { return easingFunction_; }
    void setEasingFunction(int code) { easingFunction_ = code; }

private:
    QString connection_;
    int easingFunction_ = 0;
};

class RecordingModel {
public:
    const QList<TransitionKeyFrame>& keyframes() const { return keyframes_; }
    const QList<Transition>& transitions() const { return transitions_; }
    void addKeyframe(const TransitionKeyFrame& keyframe) { keyframes_.append(keyframe); }
    void addTransition(const Transition& transition) { transitions_.append(transition); }
    // A copy of the named keyframe; an unnamed one for an empty or unknown name.
    TransitionKeyFrame keyframe(const QString& name) const;

private:
    QList<TransitionKeyFrame> keyframes_;
    QList<Transition> transitions_;
};

}  // namespace studio
