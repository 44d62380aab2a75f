// The use of one opened encoding codec context: open, send frames, send end of stream, receive
// packets. Results are FFmpeg codes: 0 success, negative failure.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "av_toolbox/packet_util.h"

namespace vel {

class AbstractEncoder {
public:
    virtual ~AbstractEncoder() = default;
    virtual int Open() = 0;
    virtual int SendFrame(const std::shared_ptr<AVFrame>& frame) = 0;
    virtual int SendEOF() = 0;
    virtual int ReceivePacket(std::shared_ptr<KELPacket>& packet) = 0;
    virtual std::shared_ptr<AVCodecContext> GetCodecContext() = 0;
};

}  // namespace vel
