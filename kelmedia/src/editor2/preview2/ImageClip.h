// One still image shown for a fixed time, repeated as frames at a frame rate. Its source time is
// the offset into the clip, 0 to its duration.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

#include "editor2/preview2/Clip.h"

namespace vel {

class ImageClip : public Clip {
public:
    ImageClip(const std::string& uri, int64_t durationMs, double fps, int64_t endCutscenesMs);
    // From an image decoded beforehand (RGB24).
    ImageClip(const std::shared_ptr<AVFrame>& frame, int64_t durationMs, double fps, int64_t endCutscenesMs);
    ImageClip(const ImageClip&) = default;

    ClipType GetClipType() const override { return ClipType::IMAGE; }
    std::string DumpDesc() const override;

    std::string GetUri() const { return uri_; }
    bool IsFromFrame() const { return fromFrame_; }
    std::shared_ptr<AVFrame> GetFrame() const { return frame_; }
    double GetFrameRate() const { return fps_; }

    // Times up to 100 ms outside the clip are clamped to its edge; further out the map fails.
    bool AccurateMapMediaTimeToSrcTime(double mediaTimeMs, double* srcTimeMs) const;
    bool AccurateMapSrcTimeToMediaTime(double srcTimeMs, double* mediaTimeMs) const;
    // Whole-ms forms; failure gives INT64_MIN.
    int64_t MapMediaTimeToSrcTimeMs(int64_t mediaTimeMs) const;
    int64_t MapSrcTimeToMediaTimeMs(int64_t srcTimeMs) const;

private:
    std::string uri_;
    double fps_;
    std::shared_ptr<AVFrame> frame_;
    bool fromFrame_;
};

}  // namespace vel
