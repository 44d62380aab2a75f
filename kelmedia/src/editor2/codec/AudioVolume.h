// A filter that applies a gain.
#pragma once

#include "editor2/codec/SisoFilter.h"

namespace vel {

class AudioVolume : public SisoFilter {
public:
    AudioVolume(double gain, AVRational timeBase);
    // "volume=volume=<gain>"
    std::string GenFilterDesc() override;

private:
    double gain_;
};

}  // namespace vel
