// One FFmpeg codec context behind the send/receive decoding calls.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vel {

class Decoder {
public:
    explicit Decoder(const std::shared_ptr<AVCodecContext>& ctx);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    int Open();
    // The packet must not be empty; the end of the stream goes through SendEOF.
    int SendPacket(const std::shared_ptr<AVPacket>& in_pkt);
    int SendEOF();
    // 0 with a new frame in `frame`; EAGAIN, EOF and errors leave `frame` as it was.
    int ReceiveFrame(std::shared_ptr<AVFrame>& frame);
    void Flush();
    void Close();

private:
    std::shared_ptr<AVCodecContext> dec_ctx_;
};

}  // namespace vel
