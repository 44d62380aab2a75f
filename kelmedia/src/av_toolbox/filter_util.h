// Bitstream-filter context factory.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

namespace vel {

// An uninitialised filter context with the stream's parameters and time base as its input; empty
// for an unknown filter name or a failed allocation.
std::shared_ptr<AVBSFContext> NewAVBSFContext(const std::string& name, const AVStream* stream);

}  // namespace vel
