// The keyframes and animations a project renders with, under the render state's lock.
#pragma once

#include <QList>
#include <memory>
#include <mutex>

namespace studio {

struct KeyFrame {
    float distance = 0;
    float fov = 0;
    float tilt = 0;
    float pan = 0;
    int64_t timeMs = 0;
};

class KeyFrameAnimation {
public:
    KeyFrameAnimation(std::shared_ptr<KeyFrame> first, std::shared_ptr<KeyFrame> second, int easing)
        : first_(std::move(first)), second_(std::move(second)), easing_(easing) {}

    void setEasingFunction(int easing) { easing_ = easing; }
    int easingFunction() const { return easing_; }
    const std::shared_ptr<KeyFrame>& first() const { return first_; }
    const std::shared_ptr<KeyFrame>& second() const { return second_; }

private:
    std::shared_ptr<KeyFrame> first_;
    std::shared_ptr<KeyFrame> second_;
    int easing_;
};

class ProjectRender {
public:
    void Clear();
    void AddKeyFrame(const std::shared_ptr<KeyFrame>& keyFrame);
    // Added when not yet listed and its keyframes are listed next to each other, in order.
    bool AddAnimation(const std::shared_ptr<KeyFrameAnimation>& animation);

    QList<std::shared_ptr<KeyFrame>> keyFrames() const;
    QList<std::shared_ptr<KeyFrameAnimation>> animations() const;

private:
    mutable std::mutex mutex_;
    QList<std::shared_ptr<KeyFrame>> keyFrames_;
    QList<std::shared_ptr<KeyFrameAnimation>> animations_;
};

}  // namespace studio
