/*
 * Describes a fixed gain as libavfilter filter text; a gain of 0.5 gives "volume=volume=0.5".
 */
#include "editor2/codec/AudioVolume.h"

#include <sstream>

namespace vel {

AudioVolume::AudioVolume(double gain, AVRational timeBase) : SisoFilter(timeBase), gain_(gain) {}

std::string AudioVolume::GenFilterDesc() {
    std::ostringstream desc;
    desc << "volume="
         << "volume=" << gain_;
    return desc.str();
}

}  // namespace vel
