// Bounds the units one stage of an export holds, queued or in work: pictures and sound count
// apart, so that the small audio units read between two pictures never hold the next picture
// back, while the pictures in flight, which are what costs memory, stay bounded.
#pragma once

#include <condition_variable>
#include <mutex>

namespace vel {

class UnitBudget {
public:
    // At least one of each.
    UnitBudget(int videoUnits, int otherUnits);

    // Blocks while the kind's budget is spent (video: MediaUnit::kVideo), then spends one.
    void Take(bool video);
    // Gives one back; wakes a waiting Take.
    void Give(bool video);

private:
    const int videoLimit_;
    const int otherLimit_;
    int video_ = 0;
    int other_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace vel
