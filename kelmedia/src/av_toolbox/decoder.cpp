/*
 * Runs one codec context through FFmpeg's send/receive cycle: Open, then packets in with
 * SendPacket and frames out with ReceiveFrame, and SendEOF to drain what is left. Return codes
 * reach the caller unchanged; only unexpected ones are logged as errors.
 */
#include "av_toolbox/decoder.h"

#include <cstring>

#include "av_toolbox/ffmpeg_util.h"
#include "av_toolbox/frame_util.h"
#include "llog/llog.h"

namespace vel {
namespace {
constexpr const char* kTag = "decoder";
}

Decoder::Decoder(const std::shared_ptr<AVCodecContext>& ctx) : dec_ctx_(ctx) { CHECK_MSG(dec_ctx_ != nullptr, ""); }

Decoder::~Decoder() { Close(); }

int Decoder::Open() {
    const AVPixelFormat pixelFormat = dec_ctx_->pix_fmt;
    const int ret = avcodec_open2(dec_ctx_.get(), dec_ctx_->codec, nullptr);
    if (ret >= 0 && dec_ctx_->codec && std::strcmp(dec_ctx_->codec->name, "hevc") == 0) {
        // Puts back the pixel format chosen before opening, whatever avcodec_open2 wrote there.
        // Only the decoder named "hevc" gets this.
        dec_ctx_->pix_fmt = pixelFormat;
    }
    if (ret < 0) STLOGE(kTag, "avcodec open failed:%s", AVErrorString(ret).c_str());
    return ret;
}

int Decoder::SendPacket(const std::shared_ptr<AVPacket>& in_pkt) {
    CHECK_MSG(in_pkt != nullptr, "");
    const int ret = avcodec_send_packet(dec_ctx_.get(), in_pkt.get());
    // Not a failure: the decoder wants its frames received first, and the same packet must then be
    // sent again.
    if (ret == AVERROR(EAGAIN)) {
        STLOGV(kTag, "send_packet error EAGAIN");
    } else if (ret != 0 && ret != AVERROR_INVALIDDATA) {  // damaged input: the caller decides
        STLOGE(kTag, "send_packet err, code:%d, desc:%s", ret, AVErrorString(ret).c_str());
    }
    return ret;
}

int Decoder::SendEOF() { return avcodec_send_packet(dec_ctx_.get(), nullptr); }

int Decoder::ReceiveFrame(std::shared_ptr<AVFrame>& frame) {
    // A new frame for each call, so frames handed out earlier are not overwritten.
    auto fresh = NewAVFrame();
    const int ret = avcodec_receive_frame(dec_ctx_.get(), fresh.get());
    if (ret == 0) {
        frame = fresh;
    } else if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF && ret != AVERROR_INVALIDDATA) {
        STLOGE(kTag, "receive frame err, code%d , desc:%s", ret, AVErrorString(ret).c_str());
    }
    return ret;
}

void Decoder::Flush() { avcodec_flush_buffers(dec_ctx_.get()); }

// Gives up this object's share of the context, so the other calls must not follow.
void Decoder::Close() { dec_ctx_.reset(); }

}  // namespace vel
