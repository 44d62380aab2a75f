/*
 * Seeks to the key frame at or before a time and decodes a single packet into a frame. Open must
 * come first, because it creates the demuxer that ScreenshotAt uses. Each screenshot gets its own
 * decoder, so no decoding state carries over.
 */
#include "av_toolbox/video_parser.h"

#include "av_toolbox/codec_util.h"
#include "av_toolbox/decoder.h"
#include "av_toolbox/demuxer.h"
#include "llog/llog.h"

namespace vel {

VideoParser::VideoParser(const std::string& url) : url_(url) {}

VideoParser::~VideoParser() = default;

bool VideoParser::Open() {
    demuxer_ = std::make_shared<Demuxer>(url_);
    return demuxer_->Open(nullptr, nullptr) == 0;
}

int VideoParser::ScreenshotAt(int64_t timeMs, std::shared_ptr<AVFrame>& frame) {
    AVStream* video_stream = demuxer_->GetVideoStream();
    if (!video_stream) return -1;
    // Milliseconds become stream ticks: 1500 ms at a time base of 1/15360 is 23040.
    const int64_t ts = av_rescale_q(timeMs, AVRational{1, 1000}, video_stream->time_base);
    if (demuxer_->Seek(video_stream->index, ts, AVSEEK_FLAG_BACKWARD) < 0) return -2;

    auto decode_ctx = NewAVDecodeContextFromID(video_stream->codecpar->codec_id);
    if (!decode_ctx) return -3;
    CHECK_MSG(avcodec_parameters_to_context(decode_ctx.get(), video_stream->codecpar) == 0,
              "avcodec_parameters_to_context(decode_ctx.get(), video_stream->codecpar) == 0");
    Decoder decoder(decode_ctx);
    decode_ctx.reset();
    if (decoder.Open() != 0) return -3;

    std::shared_ptr<AVPacket> packet;
    // Packets of other streams, such as audio, are passed over.
    for (;;) {
        if (demuxer_->NextPacket(packet) != 0) return -3;
        if (packet && packet->stream_index == video_stream->index) break;
    }
    decoder.SendPacket(packet);
    // Ending the input makes the decoder give out the frame it would otherwise hold back while
    // waiting for more packets.
    decoder.SendEOF();
    std::shared_ptr<AVFrame> decoded;
    if (decoder.ReceiveFrame(decoded) != 0) return -3;
    decoded->pts = av_rescale_q(decoded->pts, video_stream->time_base, AVRational{1, 1000});
    // Written only on success, so the caller's frame stays untouched on errors.
    frame = decoded;
    return 0;
}

}  // namespace vel
