/*
 * Wraps FFmpeg's send and receive calls for encoding. Open must come first, since it also
 * allocates the packet that ReceivePacket fills. Callers alternate SendFrame and ReceivePacket,
 * then call SendEOF and keep receiving until the end is reported.
 */
#include "editor2/codec/Encoder.h"

#include "av_toolbox/frame_util.h"
#include "editor2/utils/Error.h"
#include "llog/llog.h"

namespace vel {

Encoder::Encoder(const std::shared_ptr<AVCodecContext>& codecContext) : codecContext_(codecContext) {}

Encoder::~Encoder() {
    av_packet_free(&bufferPkt_);
    codecContext_.reset();
}

int Encoder::Open() {
    const int ret = avcodec_open2(codecContext_.get(), codecContext_->codec, nullptr);
    if (ret < 0) {
        LLOG(ERROR) << "avcodec open encoder:" << avcodec_get_name(codecContext_->codec_id)
                    << " failed:" << AVErrorStr(ret);
    }
    // Allocated even when opening failed, and kept if Open is called again.
    if (!bufferPkt_) bufferPkt_ = av_packet_alloc();
    CHECK_MSG(bufferPkt_ != nullptr, "");
    return ret;
}

int Encoder::SendFrame(const std::shared_ptr<AVFrame>& in_frame) {
    CHECK_MSG(in_frame != nullptr, "");
    std::shared_ptr<AVFrame> frame = CloneAVFrame(in_frame);
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    const int ret = avcodec_send_frame(codecContext_.get(), frame.get());
    // The codec did not take this frame; the caller has to receive packets and send the same frame
    // again, or it is lost.
    if (ret == AVERROR(EAGAIN)) {
        LLOG(WARNING) << "send frame err EAGAIN, you should receive pkt first";
    } else if (ret < 0) {
        LLOG(WARNING) << "send frame err:" << AVErrorStr(ret);
    }
    return ret;
}

int Encoder::SendEOF() { return avcodec_send_frame(codecContext_.get(), nullptr); }

int Encoder::ReceivePacket(std::shared_ptr<KELPacket>& out) {
    std::shared_ptr<KELPacket> packet = NewPacket();
    int ret = avcodec_receive_packet(codecContext_.get(), bufferPkt_);
    if (ret == 0) {
        // The new packet takes over the codec's data reference; bufferPkt_ is left blank for reuse.
        av_packet_move_ref(packet.get(), bufferPkt_);
        out = packet;
        return 0;
    }
    out.reset();
    // EAGAIN only means that the codec wants more frames, so it is not logged. Other codes are,
    // including the end of stream after draining.
    if (ret != AVERROR(EAGAIN)) LLOG(WARNING) << "receive pkt warning:" << AVErrorStr(ret);
    return ret;
}

std::shared_ptr<AVCodecContext> Encoder::GetCodecContext() { return codecContext_; }

}  // namespace vel
