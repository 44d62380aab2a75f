#pragma once

#include <opencv2/core/utility.hpp>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#endif

namespace vel {

// cv::parallel_for_ that the race detector can follow. OpenCV hands the stripes to TBB threads
// inside uninstrumented libraries, so the detector sees neither the hand-off nor the join and
// takes every access of a stripe for a race with the calling thread (and matching those reports
// against the suppressions slowed the flows a hundredfold). Under the detector both are told to
// it; the stripes stay unordered among themselves, so a race between two stripes is still found.
template <typename Body>
void parallelFor(const cv::Range& range, const Body& body) {
#if defined(__SANITIZE_THREAD__)
    char handOff = 0, join = 0;
    __tsan_release(&handOff);
    cv::parallel_for_(range, [&](const cv::Range& stripe) {
        __tsan_acquire(&handOff);
        body(stripe);
        __tsan_release(&join);
    });
    __tsan_acquire(&join);
#else
    cv::parallel_for_(range, body);
#endif
}

}  // namespace vel
