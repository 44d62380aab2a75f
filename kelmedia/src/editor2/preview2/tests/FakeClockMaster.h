// Stands in for the sound device's played position that leads a play clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor2/preview2/PlayClock.h"

namespace vel_testing {

struct FakeClockMaster : vel::ClockMaster {
    bool LeadMs(int64_t* out) override {
        if (leads) *out = ms;
        return leads;
    }
    std::atomic<bool> leads{false};
    std::atomic<int64_t> ms{0};
};

}  // namespace vel_testing
