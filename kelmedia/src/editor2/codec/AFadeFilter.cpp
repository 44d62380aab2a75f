/*
 * Turns a fade window in milliseconds into FFmpeg filter text, computed from the stored values
 * whenever GenFilterDesc is called.
 */
#include "editor2/codec/AFadeFilter.h"

#include <algorithm>
#include <sstream>

#include "llog/llog.h"

namespace vel {

AFadeFilter::AFadeFilter(int64_t fadeInMs, int64_t fadeOutMs, int64_t startMs, int64_t endMs, AVRational timeBase)
    : SisoFilter(timeBase), fadeInMs_(fadeInMs), fadeOutMs_(fadeOutMs), startMs_(startMs), endMs_(endMs) {}

std::string AFadeFilter::GenFilterDesc() {
    LLOG(INFO) << "input start time: " << startMs_;
    const int64_t length = endMs_ - startMs_;
    // Fade-in takes its share first: for a window from 1000 to 4000 with two 2000 ms fades, in is
    // 2000 and out shrinks to 1000, starting at second 3.
    const int64_t in = std::min(length, fadeInMs_);
    const int64_t out = std::min(length - in, fadeOutMs_);
    std::ostringstream desc;
    if (in > 0) desc << "afade=t=in:st=" << startMs_ / 1000.0 << ":d=" << in / 1000.0;
    if (out > 0) {
        if (in > 0) desc << ",";
        desc << "afade=t=out:st=" << (endMs_ - out) / 1000.0 << ":d=" << out / 1000.0;
    }
    if (in <= 0 && out <= 0) {
        LLOG(WARNING) << "both fade in and fade out duration are zero, fallback to acopy filter";
        return "acopy";
    }
    return desc.str();
}

}  // namespace vel
