/*
 * Holds one FFmpeg bitstream filter context: Open creates and initialises it for a stream, then
 * packets go in through SendPacket and come out through ReceivePacket, with FFmpeg's codes passed
 * back unchanged.
 */
#include "av_toolbox/bsf_filter.h"

#include "av_toolbox/ffmpeg_util.h"
#include "av_toolbox/filter_util.h"
#include "llog/llog.h"

namespace vel {
namespace {
constexpr const char* kTag = "bsf_filter";
}

int BSFFilter::Open(const std::string& name, AVStream* stream) {
    ctx_ = NewAVBSFContext(name, stream);
    if (!ctx_) return -1;
    const int ret = av_bsf_init(ctx_.get());
    if (ret < 0) STLOGE(kTag, "bsf_init failed:%d%s", ret, AVErrorString(ret).c_str());
    STLOGI(kTag, "bsf_init ret:%d", ret);
    return ret;
}

// On success the filter takes over the contents and leaves the caller's packet blank.
int BSFFilter::SendPacket(const std::shared_ptr<AVPacket>& packet) {
    return av_bsf_send_packet(ctx_.get(), packet.get());
}

int BSFFilter::ReceivePacket(const std::shared_ptr<AVPacket>& packet) {
    return av_bsf_receive_packet(ctx_.get(), packet.get());
}

int BSFFilter::Init() { return av_bsf_init(ctx_.get()); }

}  // namespace vel
