// The AbstractEncoder over one FFmpeg codec context; logs FFmpeg's failures.
#pragma once

#include <memory>

#include "editor2/codec/AbstractEncoder.h"

namespace vel {

class Encoder : public AbstractEncoder {
public:
    explicit Encoder(const std::shared_ptr<AVCodecContext>& codecContext);
    ~Encoder() override;
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    int Open() override;
    // Sends a new reference of the frame (no pixel copy) with its picture type cleared, so that the
    // codec chooses the frame type; the caller's frame is not changed.
    int SendFrame(const std::shared_ptr<AVFrame>& frame) override;
    int SendEOF() override;
    // On success `packet` is a new reference to the codec's packet; on failure it is null.
    int ReceivePacket(std::shared_ptr<KELPacket>& packet) override;
    std::shared_ptr<AVCodecContext> GetCodecContext() override;

private:
    std::shared_ptr<AVCodecContext> codecContext_;
    AVPacket* bufferPkt_ = nullptr;  // reused by every receive
};

}  // namespace vel
