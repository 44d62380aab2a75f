// Counts events and logs their rate once per interval: "FPSCounter:<name> fps:<rate>". Time with
// no calls counts into the next report. Safe to share between threads (the transition encoders
// count into one process-wide logger).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "llog/llog.h"

namespace vel {

class FPSLogger {
public:
    // Monotonic time in nanoseconds.
    using NowNs = std::function<int64_t()>;

    static int64_t SteadyNowNs() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    explicit FPSLogger(const std::string& name, NowNs now = SteadyNowNs)
        : name_(name), now_(std::move(now)), start_(now_()) {}

    void Inc() {
        int32_t n = 0;
        int64_t elapsedMs = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++count_;
            elapsedMs = (now_() - start_) / 1000000;
            if (static_cast<double>(elapsedMs) < interval_ * 1000) return;
            n = count_;
            start_ = now_();
            count_ = 0;
        }
        LLOG(INFO) << "FPSCounter:" + name_ + " fps:" << static_cast<double>(n) * 1000 / static_cast<double>(elapsedMs);
    }

private:
    std::mutex mutex_;
    int32_t count_ = 0;
    double interval_ = 1.0;
    const std::string name_;
    const NowNs now_;
    int64_t start_;
};

}  // namespace vel
