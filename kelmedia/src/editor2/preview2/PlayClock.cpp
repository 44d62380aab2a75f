/*
 * Turns a monotonic time source into media milliseconds from a start point, a base and the time
 * spent paused, scaled by the rate. Readings first ask the master, whose answer becomes the new
 * base, so the clock runs on from it if the master stops answering. master_mutex_ is taken before
 * mutex_, and mutex_ is free during the call into the master.
 */
#include "editor2/preview2/PlayClock.h"

namespace vel {

namespace {
constexpr int64_t kNsPerMs = 1000000;
}

PlayClock::PlayClock(std::shared_ptr<MonotonicClock> clock) : clock_(std::move(clock)) {}

int64_t PlayClock::GetMediaTimeLocked() {
    if (!started_) return 0;
    const int64_t now = paused_ ? frozen_ns_ : clock_->NowNs();
    // Base 500 ms, rate 2 and 100 ms elapsed give 700 ms.
    const double elapsed = static_cast<double>(now - paused_total_ns_ - start_ns_);
    return static_cast<int64_t>((elapsed * rate_ + static_cast<double>(base_ns_)) / kNsPerMs);
}

void PlayClock::FollowMaster() {
    std::lock_guard<std::mutex> guard(master_mutex_);
    if (!master_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_ || paused_ || rate_ != 1.0) return;
    }
    int64_t ms = 0;
    const bool leads = master_->LeadMs(&ms);
    std::lock_guard<std::mutex> lock(mutex_);
    // The clock may have been paused, reset or given another rate during the call, so the
    // conditions are tested again before the answer is used.
    led_ = leads && started_ && !paused_ && rate_ == 1.0;
    if (led_) RebaseLocked(ms);
}

void PlayClock::SetMaster(ClockMaster* master) {
    std::lock_guard<std::mutex> guard(master_mutex_);
    master_ = master;
    std::lock_guard<std::mutex> lock(mutex_);
    led_ = false;
}

bool PlayClock::IsLed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return led_;
}

int64_t PlayClock::GetMediaTime() {
    FollowMaster();
    std::lock_guard<std::mutex> lock(mutex_);
    return GetMediaTimeLocked();
}

void PlayClock::RebaseLocked(int64_t ms) {
    const int64_t now = clock_->NowNs();
    start_ns_ = now;
    base_ns_ = ms * kNsPerMs;
    paused_total_ns_ = 0;
    // A paused clock measures its pause from here, so the resume adds only the pause time after
    // the re-base.
    if (paused_) frozen_ns_ = now;
}

void PlayClock::SetMediaTime(int64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_) RebaseLocked(ms);
}

void PlayClock::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = false;
    paused_ = false;
    led_ = false;
    paused_total_ns_ = 0;
    start_ns_ = frozen_ns_ = clock_->NowNs();
    base_ns_ = 0;
}

void PlayClock::SetRate(double rate) {
    FollowMaster();
    std::lock_guard<std::mutex> lock(mutex_);
    // Read at the old rate before the new one is stored; 1000 ms elapsed at rate 1 would otherwise
    // turn into 2000 at rate 2.
    const int64_t current = GetMediaTimeLocked();
    rate_ = rate;
    if (rate != 1.0) led_ = false;
    if (started_) RebaseLocked(current);
}

double PlayClock::GetRate() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rate_;
}

void PlayClock::Pause() {
    FollowMaster();
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_ && !paused_) {
        led_ = false;
        frozen_ns_ = clock_->NowNs();
        paused_ = true;
    }
}

void PlayClock::Start(int64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) {
        start_ns_ = clock_->NowNs();
        base_ns_ = ms * kNsPerMs;
        paused_total_ns_ = 0;
        started_ = true;
        paused_ = false;
    } else if (paused_) {
        paused_ = false;
        paused_total_ns_ += clock_->NowNs() - frozen_ns_;
    }
}

int32_t PlayClock::GetState() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pacing_mode_;
}

void PlayClock::SetState(const int32_t& pacingMode) {
    std::lock_guard<std::mutex> lock(mutex_);
    pacing_mode_ = pacingMode;
}

bool PlayClock::IsRunning() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_ && !paused_;
}

}  // namespace vel
