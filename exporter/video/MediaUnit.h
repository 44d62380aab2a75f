// One moment of an export clip as a reader hands it out.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editor2/MediaSample.h"

namespace vel {

struct MediaUnit {
    static constexpr int kAudio = 0;
    static constexpr int kVideo = 1;

    MediaUnit(int type, int64_t time) : type(type), time(time) {}

    int type;
    int64_t time;  // ms on the source file's timeline; from 0 for still images
    // One per lens file for video of a lens pair (first file first), otherwise one; none for stills.
    std::vector<std::shared_ptr<MediaSample>> samples;
};

}  // namespace vel
