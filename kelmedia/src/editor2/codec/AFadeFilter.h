// A filter that fades in at the start and out at the end of a time window, or copies the audio
// when neither fade fits.
#pragma once

#include <cstdint>

#include "editor2/codec/SisoFilter.h"

namespace vel {

class AFadeFilter : public SisoFilter {
public:
    // All four values are milliseconds on the clock of the frames' timestamps.
    AFadeFilter(int64_t fadeInMs, int64_t fadeOutMs, int64_t startMs, int64_t endMs, AVRational timeBase);
    std::string GenFilterDesc() override;

private:
    int64_t fadeInMs_;
    int64_t fadeOutMs_;
    int64_t startMs_;
    int64_t endMs_;
};

}  // namespace vel
