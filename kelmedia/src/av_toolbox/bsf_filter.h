// The demuxer's bitstream filter (mp4-to-Annex-B).
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

namespace vel {

class BSFFilter {
public:
    // 0 on success; -1 when the filter cannot be made; av_bsf_init's negative code otherwise.
    int Open(const std::string& name, AVStream* stream);
    int SendPacket(const std::shared_ptr<AVPacket>& packet);
    int ReceivePacket(const std::shared_ptr<AVPacket>& packet);
    int Init();
    std::shared_ptr<AVBSFContext> GetContext() const { return ctx_; }

private:
    std::shared_ptr<AVBSFContext> ctx_;
};

}  // namespace vel
