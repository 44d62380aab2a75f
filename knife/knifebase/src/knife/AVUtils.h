// Shared-pointer wrappers and error texts for FFmpeg frames and packets.
#pragma once

#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace kelmedia {

// A packet with two more time stamps that travel with it through the media layer.
struct ExtAVPacket : AVPacket {
    int64_t extraPts = AV_NOPTS_VALUE;
    int64_t extraDts = AV_NOPTS_VALUE;
};

}  // namespace kelmedia

// av_strerror into a buffer of the calling thread; valid until the same thread calls again.
const char* AVErr2Str(int errnum);

namespace knife {

// Holds null when the allocation fails.
std::shared_ptr<AVFrame> MakeSharedAVFrame();
std::shared_ptr<kelmedia::ExtAVPacket> MakeSharedExtAVPacket();
// A new packet referencing the source's buffer, with the source's extra time stamps; empty when
// the reference cannot be taken.
std::shared_ptr<kelmedia::ExtAVPacket> CloneExtAVPacket(const std::shared_ptr<kelmedia::ExtAVPacket>& source);

}  // namespace knife
