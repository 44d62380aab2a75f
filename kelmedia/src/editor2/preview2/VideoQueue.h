// Holds each video sample group on its own thread until the play clock reaches the group's media
// time, then hands it to the render callback on that thread. One group is held at a time; a
// flush drops what is queued (unless immediate) and ends every wait at once; a stop refuses new
// groups until ResetQueue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "editor2/MediaSample.h"
#include "editor2/preview2/PlayClock.h"
#include "knife/DispatchQueue.h"

namespace vel {

// What the queue delivered last.
struct PresentedRecord {
    int64_t time = AV_NOPTS_VALUE;
    std::string trackName;
    int32_t clipIndex = 0;
    int64_t sourceTimeMs = 0;
    int64_t mediaTimeDeltaMs = 0;
};

class VideoQueue : public PlayClock {
public:
    using RenderCallback = std::function<void(const std::shared_ptr<VideoSampleGroup>&)>;

    // The clock runs from construction, at startMs.
    VideoQueue(const RenderCallback& render, int64_t startMs, double rate, int32_t pacingMode,
               std::shared_ptr<MonotonicClock> clock = SteadyClock());
    ~VideoQueue() override;

    // Returns once the previous group was delivered or dropped; at once, queuing nothing, when stopped.
    // The group holds at least one sample.
    void QueueSampleGroup(const std::shared_ptr<VideoSampleGroup>& group, bool immediate);
    // Returns once no group is queued or being presented. Never call it from the render callback.
    void WaitEmpty();
    void Stop();
    void BeginFlush();
    // Returns after the group being presented was delivered or dropped.
    void EndFlush();
    // Back to the constructed state with a clock that is not started.
    void ResetQueue();
    PresentedRecord GetLastPresented();
    bool IsFlushing();
    // Test seam: every group after the first is due this much later on the clock.
    void DelayPicturesForTesting(int64_t ms) { picture_delay_ms_ = ms; }

private:
    // False only when stopped.
    bool WaitFor(int64_t ms);
    void PresentSampleGroup(const std::shared_ptr<VideoSampleGroup>& group, bool immediate);
    void DeliverSampleGroup(const std::shared_ptr<VideoSampleGroup>& group);
    bool Flushing();

    const RenderCallback render_;
    knife::DispatchQueue dispatch_queue_;
    std::mutex wait_mutex_;
    std::condition_variable wait_cond_;
    bool stopped_ = false;
    bool flushing_ = false;
    bool first_delivered_ = false;
    std::mutex record_mutex_;
    PresentedRecord last_presented_;
    std::atomic<int64_t> picture_delay_ms_{0};
    // Only touched on the queue thread, or while the queue is empty.
    int64_t next_due_ms_ = AV_NOPTS_VALUE;
};

}  // namespace vel
