/*
 * Defines the reader's virtual destructor and converts a decoded frame's pts into milliseconds,
 * rounded to nearest.
 */
#include "exporter/video/VideoReader.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace vel {

VideoReader::~VideoReader() = default;

int64_t FrameTimeMs(const MediaSample& sample, AVRational timeBase) {
    return av_rescale_q(sample.GetFrame()->pts, timeBase, AVRational{1, 1000});
}

}  // namespace vel
