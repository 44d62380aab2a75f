// A unit of media moving through the system: a compressed packet or a decoded frame, with a shared
// timeline record. Samples of one moment (one per lens file) travel together as a VideoSampleGroup.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
}

#include "editor2/utils/any.h"
#include "llog/llog.h"

namespace vel {

// Where a sample belongs on the timeline. This is the one definition of a sample's times: the
// "first" time of a sample is sourceTimeMs, the "second" is mediaTimeMs.
struct MediaSampleMeta {
    std::string trackName;  // "vtrack_N" / "atrack_N"
    int32_t clipIndex = -1;
    int32_t fileIndex = -1;  // lens file within a multi-file clip
    int32_t fileCount = 0;
    int64_t sourceTimeMs = AV_NOPTS_VALUE;           // time in the source file
    int64_t mediaTimeMs = AV_NOPTS_VALUE;            // time on the timeline
    int64_t mediaTimeDeltaMs = AV_NOPTS_VALUE;       // mediaTimeMs minus the previous sample's
    int64_t scaledFrameDurationMs = AV_NOPTS_VALUE;  // set inside speed-changed sections only
    double rotation = 0;                             // degrees
    int32_t serialId = 0;                            // the player's prepare/seek serial
    std::map<std::string, any> extras;               // e.g. "asset": std::shared_ptr<kelrender::Asset>
};

class MediaSample {
public:
    explicit MediaSample(const std::shared_ptr<AVFrame>& frame);
    explicit MediaSample(const std::shared_ptr<AVPacket>& packet);

    std::shared_ptr<AVPacket> GetPacket() const { return packet_; }
    std::shared_ptr<AVFrame> GetFrame() const { return frame_; }
    // Shared record: changes through it are seen by every holder of this sample.
    std::shared_ptr<MediaSampleMeta> GetMeta() const { return meta_; }

    // A replacement frame must keep the held frame's data[4] (its hardware surface); a different
    // one is a fatal check.
    void SetFrame(const std::shared_ptr<AVFrame>& frame) {
        if (frame == frame_) return;
        if (frame_ && frame && frame_->data[4] != frame->data[4]) {
            // Spelled out instead of CHECK_EQ: byte pointers must print as addresses, not as text.
            ::llog::internal::CheckEqFailed("frame_->data[4]", "frame->data[4]",
                                            ::llog::internal::ValueText(static_cast<const void*>(frame_->data[4])),
                                            ::llog::internal::ValueText(static_cast<const void*>(frame->data[4])),
                                            LLOG_FILE, __PRETTY_FUNCTION__, __LINE__);
        }
        frame_ = frame;
    }
    void SetMeta(const std::shared_ptr<MediaSampleMeta>& meta) { meta_ = meta; }

private:
    std::shared_ptr<AVPacket> packet_;
    std::shared_ptr<AVFrame> frame_;
    std::shared_ptr<MediaSampleMeta> meta_;
};

using MediaSamplePtr = std::shared_ptr<MediaSample>;

// The decoded video samples of one moment, in file order, plus the transition clip's frames mixed
// into it. Its time is the mediaTimeMs of its first sample.
class VideoSampleGroup {
public:
    explicit VideoSampleGroup(const std::vector<std::shared_ptr<MediaSample>>& samples);
    VideoSampleGroup(const std::vector<std::shared_ptr<MediaSample>>& samples,
                     const std::vector<std::shared_ptr<MediaSample>>& cutsceneSamples);

    std::vector<std::shared_ptr<MediaSample>> GetSamples() const { return samples; }
    std::vector<std::shared_ptr<MediaSample>> GetCutsceneSamples() const { return cutsceneSamples; }
    // samples followed by cutsceneSamples.
    std::vector<std::shared_ptr<MediaSample>> GetAllSamples() const;
    void SetSerialId(int32_t serialId);

    std::vector<std::shared_ptr<MediaSample>> samples;
    std::vector<std::shared_ptr<MediaSample>> cutsceneSamples;
};

}  // namespace vel
