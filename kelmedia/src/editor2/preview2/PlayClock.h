// The preview's media clock: monotonic time turned into media milliseconds, scaled by a play rate;
// it can be started, paused, resumed, re-based and reset. Every operation takes the clock's mutex.
// A master (the sound device's played position) may lead it while it runs at rate 1.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "editor2/preview2/MonotonicClock.h"

namespace vel {

// How the video queue paces groups; other values pace like kPaceByClock without its next-due
// substitution and clock correction.
constexpr int32_t kPaceByClock = 1;
constexpr int32_t kPaceByVideo = 2;

class ClockMaster {
public:
    virtual ~ClockMaster() = default;
    // The media time the clock must read now; false when the master does not lead.
    virtual bool LeadMs(int64_t* ms) = 0;
};

class PlayClock {
public:
    explicit PlayClock(std::shared_ptr<MonotonicClock> clock = SteadyClock());
    virtual ~PlayClock() = default;

    PlayClock(const PlayClock&) = delete;
    PlayClock& operator=(const PlayClock&) = delete;

    // 0 until started; frozen while paused.
    virtual int64_t GetMediaTime();
    // Re-bases a started clock to ms (a paused clock stays frozen, now showing ms).
    virtual void SetMediaTime(int64_t ms);
    // Back to not started.
    virtual void Reset();
    // The media time does not jump.
    virtual void SetRate(double rate);
    virtual double GetRate();
    virtual void Pause();
    // Not started: starts at ms. Paused: resumes from the frozen time (ms is ignored). Running: nothing.
    virtual void Start(int64_t ms);
    virtual int32_t GetState();
    virtual void SetState(const int32_t& pacingMode);

    bool IsRunning();

    // While the clock runs at rate 1 and the master answers, the clock reads the master's time;
    // otherwise it goes on from the last answer. Returns once no call into the previous master runs.
    void SetMaster(ClockMaster* master);
    // The last reading of the running clock came from the master.
    bool IsLed();

protected:
    int64_t GetMediaTimeLocked();
    // The time source, for waits that must follow the same clock.
    MonotonicClock& Clock() { return *clock_; }

private:
    void RebaseLocked(int64_t ms);
    // Re-bases the running clock to the master's answer, if any; never with mutex_ held.
    void FollowMaster();

    const std::shared_ptr<MonotonicClock> clock_;
    double rate_ = 1.0;
    int32_t pacing_mode_ = 0;
    bool started_ = false;
    bool paused_ = false;
    int64_t start_ns_ = 0;
    int64_t frozen_ns_ = 0;
    int64_t base_ns_ = 0;
    int64_t paused_total_ns_ = 0;
    bool led_ = false;
    std::mutex mutex_;
    // Held around every call into the master (taken before mutex_).
    std::mutex master_mutex_;
    ClockMaster* master_ = nullptr;
};

}  // namespace vel
