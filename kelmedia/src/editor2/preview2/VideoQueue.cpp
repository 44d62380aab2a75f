/*
 * Paces video against a play clock. Callers queue groups from their own thread; each one is
 * presented on the dispatch queue's thread, which waits in short steps until the clock reaches the
 * group's due time and then calls the render callback. The flags under wait_mutex_ (stopped,
 * flushing, first delivered) steer those waits, and the record of the last delivery has a mutex of
 * its own. Stop or BeginFlush has to come before waiting for the queue to empty, or the wait lasts
 * until the held group falls due.
 */
#include "editor2/preview2/VideoQueue.h"

#include <algorithm>

#include "llog/llog.h"

namespace vel {

namespace {

// A group counts as due once the clock is within 5 ms of its time, so a group for 1000 is shown
// from 995 on.
constexpr int64_t kEarlyToleranceMs = 5;
constexpr int64_t kPausePollMs = 10;
constexpr int64_t kCorrectionMs = 10;
constexpr int64_t kLateLogMs = 200;
constexpr int64_t kEarlyLogMs = 5000;
constexpr int64_t kNsPerMs = 1000000;

// The first sample stands for the whole group; a group without samples reads as time 0.
int64_t GroupTime(const VideoSampleGroup& group) {
    if (group.samples.empty()) return 0;
    return group.samples.front()->GetMeta()->mediaTimeMs;
}

}  // namespace

VideoQueue::VideoQueue(const RenderCallback& render, int64_t startMs, double rate, int32_t pacingMode,
                       std::shared_ptr<MonotonicClock> clock)
    : PlayClock(std::move(clock)), render_(render), dispatch_queue_(1) {
    // Rate and pacing mode are set before Start, so the running clock has both from its first
    // moment. The pacing mode is kept as the clock's state and read back with GetState.
    SetRate(rate);
    SetState(pacingMode);
    Start(startMs);
}

VideoQueue::~VideoQueue() {
    // The wait is needed because wait_cond_ and wait_mutex_ are declared after dispatch_queue_ and
    // so are destroyed before it, while a held group may still be using them.
    Stop();
    WaitEmpty();
}

void VideoQueue::QueueSampleGroup(const std::shared_ptr<VideoSampleGroup>& group, bool immediate) {
    {
        std::lock_guard<std::mutex> lock(wait_mutex_);
        if (stopped_) return;
    }
    dispatch_queue_.Dispatch([this, group, immediate] { PresentSampleGroup(group, immediate); });
}

void VideoQueue::WaitEmpty() { dispatch_queue_.WaitEmpty(); }

void VideoQueue::Stop() {
    std::lock_guard<std::mutex> lock(wait_mutex_);
    stopped_ = true;
    wait_cond_.notify_all();
}

void VideoQueue::BeginFlush() {
    std::lock_guard<std::mutex> lock(wait_mutex_);
    flushing_ = true;
    wait_cond_.notify_all();
}

void VideoQueue::EndFlush() {
    std::unique_lock<std::mutex> lock(wait_mutex_);
    if (flushing_) {
        // The lock is released while waiting because the queue thread takes wait_mutex_ to look at
        // the flags; holding it here would deadlock. flushing_ stays true until the queue is
        // empty, so what was queued before still sees the flush.
        lock.unlock();
        WaitEmpty();
        lock.lock();
    }
    flushing_ = false;
    wait_cond_.notify_all();
}

void VideoQueue::ResetQueue() {
    Stop();
    WaitEmpty();
    {
        std::lock_guard<std::mutex> lock(wait_mutex_);
        stopped_ = false;
        flushing_ = false;
        first_delivered_ = false;
    }
    {
        std::lock_guard<std::mutex> lock(record_mutex_);
        last_presented_ = PresentedRecord{};
    }
    // Written without a lock, which holds only because the queue was emptied above.
    next_due_ms_ = AV_NOPTS_VALUE;
    Reset();
}

PresentedRecord VideoQueue::GetLastPresented() {
    std::lock_guard<std::mutex> lock(record_mutex_);
    return last_presented_;
}

bool VideoQueue::IsFlushing() { return Flushing(); }

bool VideoQueue::Flushing() {
    std::lock_guard<std::mutex> lock(wait_mutex_);
    return flushing_;
}

bool VideoQueue::WaitFor(int64_t ms) {
    const int64_t deadline = Clock().NowNs() + ms * kNsPerMs;
    std::unique_lock<std::mutex> lock(wait_mutex_);
    if (stopped_) return false;
    // A flush ends the wait early but still answers true, so the caller's loop goes round again
    // and decides what to do with the group.
    Clock().WaitUntil(wait_cond_, lock, deadline, [this] { return flushing_ || stopped_; });
    return !stopped_;
}

void VideoQueue::PresentSampleGroup(const std::shared_ptr<VideoSampleGroup>& group, bool immediate) {
    {
        std::unique_lock<std::mutex> lock(wait_mutex_);
        // The first group skips the clock and is shown at once. It leaves next_due_ms_ unset, so
        // the second group is timed by its own media time.
        if (!first_delivered_) {
            first_delivered_ = true;
            lock.unlock();
            DeliverSampleGroup(group);
            return;
        }
    }
    const int32_t mode = GetState();
    const int64_t t0 = GroupTime(*group);
    int64_t t = t0;
    // Pacing by the clock spaces groups by the previous one's duration: one finished at media time
    // 1000 with a duration of 33 makes this one due at 1033, whatever its own time says.
    if (mode == kPaceByClock && next_due_ms_ != AV_NOPTS_VALUE) t = next_due_ms_;
    t += picture_delay_ms_.load();

    bool late = false;
    for (;;) {
        const bool flushing = Flushing();
        if (!IsRunning() && !flushing) {
            if (!WaitFor(kPausePollMs)) return;
            continue;
        }
        if (mode == kPaceByVideo) {
            // From here on late means that the group is presented in the normal way and may
            // correct the clock; a flushed group must not move it.
            late = !flushing;
            break;
        }
        if (flushing) break;
        if (immediate) {
            late = true;
            break;
        }
        const int64_t media = GetMediaTime();
        if (media >= t - kEarlyToleranceMs) {
            late = true;
            break;
        }
        const int64_t wait = t - media - kEarlyToleranceMs;
        if (wait > kEarlyLogMs) {
            LLOG(WARNING) << "VideoQueue queue sample, sample too early: " << wait << "ms"
                          << ", sample time: " << t << "ms, media time: " << media << "ms";
        }
        // The wait is in media time and is divided by the rate to get real time: 28 ms at rate 2
        // sleeps 14 ms. The minimum of 1 ms keeps a remainder that rounds to 0 from spinning.
        if (!WaitFor(std::max<int64_t>(1, static_cast<int64_t>(static_cast<double>(wait) / GetRate())))) return;
        // Judged again: a master that leads the clock may not have reached the time yet.
    }

    if (late) {
        const int64_t media = GetMediaTime();
        if (media > t + kLateLogMs) {
            LLOG(INFO) << "VideoQueue queue sample, sample too late: " << (media - t) << "ms"
                       << ", sample time: " << t << "ms, media time: " << media << "ms";
        }
        if (mode == kPaceByClock) {
            // Late groups are never skipped: the clock waits for the video instead, unless the
            // sound leads it, which a late picture never pulls back.
            if (media > t0 + kCorrectionMs && !IsLed()) SetMediaTime(t0);
        } else if (mode == kPaceByVideo) {
            SetMediaTime(t);
        }
    }

    const int64_t interval =
        group->samples.empty() ? AV_NOPTS_VALUE : group->samples.front()->GetMeta()->scaledFrameDurationMs;
    // Taken after the clock correction above, so the next due time follows the corrected clock.
    next_due_ms_ = interval != AV_NOPTS_VALUE ? GetMediaTime() + interval : AV_NOPTS_VALUE;
    if (!Flushing() || immediate) DeliverSampleGroup(group);
}

void VideoQueue::DeliverSampleGroup(const std::shared_ptr<VideoSampleGroup>& group) {
    // The callback runs without record_mutex_ held, so it may call GetLastPresented, which still
    // answers the previous group until the callback returns.
    render_(group);
    PresentedRecord record;
    record.time = GroupTime(*group);
    if (!group->samples.empty()) {
        const auto& meta = *group->samples.front()->GetMeta();
        record.trackName = meta.trackName;
        record.clipIndex = meta.clipIndex;
        record.sourceTimeMs = meta.sourceTimeMs;
        record.mediaTimeDeltaMs = meta.mediaTimeDeltaMs;
    }
    std::lock_guard<std::mutex> lock(record_mutex_);
    last_presented_ = record;
}

}  // namespace vel
