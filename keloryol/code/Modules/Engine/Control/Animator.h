#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Animator
    @brief keyframe animation of a value over time

    Keyframes are (fraction, value, interpolator) with rising fractions; the
    first one comes from BeginWith. While running, the progress is the time
    since Start over the duration; the value at a progress is the evaluator
    applied between the two keyframes around it, eased by the later
    keyframe's interpolator.

    @class Oryol::DefaultEvaluator
    @brief linear interpolation, element by element for tuples and pairs
*/
#include "Core/Assertion.h"
#include "Core/Containers/Array.h"
#include "Core/Log.h"
#include "Core/Ptr.h"
#include "Core/Time/Clock.h"
#include "Engine/Control/TimeInterpolator.h"
#include <functional>
#include <tuple>
#include <utility>

namespace Oryol {

template<typename T> struct DefaultEvaluator {
    T operator()(float t, const T& from, const T& to) const { return lerp(t, from, to); }

private:
    template<typename V> static V lerp(float t, const V& from, const V& to) { return from + t * (to - from); }
    template<typename A, typename B>
    static std::pair<A, B> lerp(float t, const std::pair<A, B>& from, const std::pair<A, B>& to) {
        return std::pair<A, B>(lerp(t, from.first, to.first), lerp(t, from.second, to.second));
    }
    template<typename... E> static std::tuple<E...> lerp(float t, const std::tuple<E...>& from, const std::tuple<E...>& to) {
        return lerpTuple(t, from, to, std::index_sequence_for<E...>());
    }
    template<typename... E, std::size_t... I> static std::tuple<E...>
    lerpTuple(float t, const std::tuple<E...>& from, const std::tuple<E...>& to, std::index_sequence<I...>) {
        return std::tuple<E...>(lerp(t, std::get<I>(from), std::get<I>(to))...);
    }
};

template<typename T> class Animator {
public:
    using Evaluator = std::function<T(float, const T&, const T&)>;
    using NowFunc = int64_t (*)();

    struct KeyframeInfo {
        float fraction = 0.0f;
        T value{};
        Ptr<TimeInterpolator> interpolator;
    };

    /// 300 ms by default
    static constexpr int64_t DefaultDurationUs = 300000;

    Animator() : evaluator(DefaultEvaluator<T>()) {}
    explicit Animator(Evaluator eval) : evaluator(std::move(eval)) {}
    Animator(const Animator& rhs) { *this = rhs; }
    Animator& operator=(const Animator& rhs) {
        if (this != &rhs) {
            this->evaluator = rhs.evaluator;
            this->keyframes = rhs.keyframes;
            this->duration = rhs.duration;
            this->startTime = rhs.startTime;
            this->progress = rhs.progress;
            this->running = rhs.running;
            this->finished = rhs.finished;
            this->manualProgress = rhs.manualProgress;
            this->now = rhs.now;
        }
        return *this;
    }

    /// clear the keyframes and set the first one; stops the animation
    Animator& BeginWith(float fraction, const T& value) {
        this->keyframes.Clear();
        KeyframeInfo info;
        info.fraction = fraction;
        info.value = value;
        this->keyframes.Add(std::move(info));
        this->running = false;
        this->finished = false;
        return *this;
    }
    /// append a keyframe after the previous one
    Animator& Keyframe(float fraction, const T& value, Ptr<TimeInterpolator> interpolator = Ptr<TimeInterpolator>()) {
        if (this->keyframes.Empty()) {
            o_error("Animator: must call BeginWith before @method Keyframe\n");
        }
        const float prev = this->keyframes.Back().fraction;
        if (!(fraction > prev)) {
            o_error("Animator: Keyframe fraction small than the previous one, current: %.2f, prev: %.2f\n", fraction, prev);
        }
        KeyframeInfo info;
        info.fraction = fraction;
        info.value = value;
        info.interpolator = std::move(interpolator);
        this->keyframes.Add(std::move(info));
        return *this;
    }
    /// start (or restart) the animation now
    void Start() {
        if (this->running) {
            Log::Info("Animator: start again\n");
        }
        this->running = true;
        this->finished = false;
        this->manualProgress = false;
        this->progress = 0.0f;
        this->startTime = this->now();
    }
    /// bring the progress up to now; at 1 or more the animation is finished
    float Update() {
        if (this->running && !this->finished && !this->manualProgress) {
            const double p = this->duration > 0 ? double(this->now() - this->startTime) / double(this->duration) : 1.0;
            this->progress = float(p);
            if (p >= 1.0) {
                this->finished = true;
                this->progress = 1.0f;
            }
        }
        return this->progress;
    }
    /// set the progress by hand; the clock no longer drives it until Start
    void SetProgress(float p) {
        this->manualProgress = true;
        this->progress = p;
    }
    /// the value at the current progress
    T GetValue() const { return this->Evaluate(this->progress); }
    /// the value at a progress
    T Evaluate(float p) const {
        const int num = this->keyframes.Size();
        if (num < 2) {
            o_error("Animator: must set at least one keyframe with @method Keyframe\n");
        }
        int index = num - 1;
        for (int i = 1; i < num; i++) {
            if (this->keyframes[i].fraction > p) {
                index = i;
                break;
            }
        }
        const KeyframeInfo& prev = this->keyframes[index - 1];
        const KeyframeInfo& next = this->keyframes[index];
        const float local = (p - prev.fraction) / (next.fraction - prev.fraction);
        const float t = next.interpolator ? next.interpolator->Interpolate(local) : local;
        return this->evaluator(t, prev.value, next.value);
    }

    void SetDuration(int64_t us) { this->duration = us; }
    int64_t GetDuration() const { return this->duration; }
    int64_t GetStartTime() const { return this->startTime; }
    float GetProgress() const { return this->progress; }
    bool IsRunning() const { return this->running; }
    bool IsFinished() const { return this->finished; }
    bool IsManualProgress() const { return this->manualProgress; }
    const Array<KeyframeInfo>& Keyframes() const { return this->keyframes; }

    /// replace the clock (microseconds)
    void SetTimeSource(NowFunc func) { this->now = func; }

private:
    Evaluator evaluator;
    Array<KeyframeInfo> keyframes;
    int64_t duration = DefaultDurationUs;
    int64_t startTime = 0;
    float progress = 0.0f;
    bool running = false;
    bool finished = false;
    bool manualProgress = false;
    NowFunc now = &Clock::NowMicroseconds;
};

} // namespace Oryol
