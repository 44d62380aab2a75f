// The keyframes and transitions of a project's recording, as plain values that the project file
// stores. A keyframe's pose is shared: copies of a keyframe and the render state hold the same
// pose object, so a change of its values shows in the preview and the exports at once.
#pragma once

#include <QMetaType>
#include <QString>
#include <QVector>
#include <cstdint>

#include "models/KeyFrame.h"
#include "models/Serializable.h"

namespace studio {

class TransitionKeyFrame : public Serializable {
public:
    TransitionKeyFrame();
    // A missing pose is replaced by a new one.
    TransitionKeyFrame(const QString& name, sp<KeyFrame> frame);
    // Shares the pose.
    TransitionKeyFrame(const TransitionKeyFrame& other) = default;
    // Copies the values into this keyframe's own pose: all but the orientation.
    TransitionKeyFrame& operator=(const TransitionKeyFrame& other);

    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    int32_t panoMode() const { return panoMode_; }
    void setPanoMode(int32_t mode) { panoMode_ = mode; }
    sp<KeyFrame> keyFrame() const { return frame_; }

    void serialize(QDomDocument& document, QDomNode& parent) const override;
    bool deserialize(const QDomElement& element) override;

private:
    sp<KeyFrame> frame_;
    int32_t panoMode_ = 0;
    QString name_;
};

class Transition : public Serializable {
public:
    Transition() = default;
    Transition(const QString& connection, int32_t easing) : connection_(connection), easing_(easing) {}

    // The earlier and the later keyframe's names joined by "-".
    QString connection() const { return connection_; }
    void setConnection(const QString& connection) { connection_ = connection; }
    int32_t easing() const { return easing_; }
    void setEasing(int32_t easing) { easing_ = easing; }

    void serialize(QDomDocument& document, QDomNode& parent) const override;
    bool deserialize(const QDomElement& element) override;

private:
    QString connection_;
    int32_t easing_ = 0;
};

// Names are compared exactly; "first" is the first in the order of addition.
class RecordingModel : public Serializable {
public:
    const QVector<TransitionKeyFrame>& keyframes() const { return keyframes_; }
    const QVector<Transition>& transitions() const { return transitions_; }
    void addKeyframe(const TransitionKeyFrame& keyframe) { keyframes_.append(keyframe); }
    void addTransition(const Transition& transition) { transitions_.append(transition); }

    // The first keyframe of that name, sharing its pose; a new unnamed one when there is none.
    TransitionKeyFrame keyframe(const QString& name) const;
    // Copies the values of the first keyframe of that name into `out`.
    bool findKeyframe(const QString& name, TransitionKeyFrame& out) const;
    // Writes the values into the stored pose of the first keyframe of the same name.
    void updateKeyframe(const TransitionKeyFrame& keyframe);
    bool hasKeyframeAt(int64_t timeMs) const;
    // The time of the keyframe before (after) the named one; -1 at the edge, for an empty name
    // or fewer than two keyframes; the last (first) keyframe's time for an unknown name.
    int64_t getPrecedingTime(const QString& name) const;
    int64_t getSuccessorTime(const QString& name) const;

    Transition transition(const QString& connection) const;
    void updateTransition(const Transition& transition);
    bool takeTransition(const QString& connection, Transition& out);

    // The frame rate of the media the keyframes belong to, which a reading spaces them by; 0 for
    // none known.
    void setFrameRate(double frameRate) { frameRate_ = frameRate; }
    // The media's duration: a reading keeps the keyframes that lie on the clip, on frames 0 to the
    // one at its end. Negative for none known, when a reading keeps them wherever they lie.
    void setMediaDuration(int64_t durationMs) { durationMs_ = durationMs; }
    // The most keyframes a reading keeps: one a frame of the clip, and never more than
    // kMaxKeyframes, whatever a file claims.
    static constexpr int kMaxKeyframes = 1 << 16;
    int capacity() const;
    // What the last reading changed: keyframes moved to a frame of their own, and keyframes left
    // out for lying outside the clip (before its start or past its end, also once moved).
    int movedKeyframes() const { return movedKeyframes_; }
    int keyframesOutside() const { return keyframesOutside_; }
    // Keyframes a reading of the file's text left out before this model saw them.
    void setKeyframesLeftOut(int count) { leftOut_ = count; }

    void setContent(const QVector<Transition>& transitions, const QVector<TransitionKeyFrame>& keyframes);
    void clear();

    void serialize(QDomDocument& document, QDomNode& parent) const override;
    bool deserialize(const QDomElement& element) override;

private:
    int indexOfKeyframe(const QString& name) const;
    int indexOfTransition(const QString& connection) const;
    // Names a file may carry that the program never writes, logged once per reading.
    void warnAboutNames() const;
    // A file may list its keyframes out of time order, on one frame or outside the clip: sorted,
    // each moved to a frame of its own, those outside the clip left out, and the transitions
    // joined between the new neighbours. Each change counts as a replaced value.
    void putInTimeOrder();

    QVector<Transition> transitions_;
    QVector<TransitionKeyFrame> keyframes_;
    double frameRate_ = 0;
    int64_t durationMs_ = -1;
    int movedKeyframes_ = 0;
    int keyframesOutside_ = 0;
    int leftOut_ = 0;
};

}  // namespace studio

Q_DECLARE_METATYPE(studio::TransitionKeyFrame)
Q_DECLARE_METATYPE(studio::Transition)
