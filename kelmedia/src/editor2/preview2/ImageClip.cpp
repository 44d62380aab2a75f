#include "editor2/preview2/ImageClip.h"

#include <limits>

#include "llog/llog.h"

namespace vel {

namespace {
constexpr double kRoundToEdgeMs = 100;
}

ImageClip::ImageClip(const std::string& uri, int64_t durationMs, double fps, int64_t endCutscenesMs)
    : uri_(uri), fps_(fps), fromFrame_(false) {
    duration_ = static_cast<double>(durationMs);
    AddCutscenesAtEnd(static_cast<double>(endCutscenesMs));
}

ImageClip::ImageClip(const std::shared_ptr<AVFrame>& frame, int64_t durationMs, double fps, int64_t endCutscenesMs)
    : fps_(fps), frame_(frame), fromFrame_(true) {
    duration_ = static_cast<double>(durationMs);
    AddCutscenesAtEnd(static_cast<double>(endCutscenesMs));
}

std::string ImageClip::DumpDesc() const {
    return DumpBaseDesc() + FixedMediaRange() + "{media excluded end cutscenes: " + FixedText(mediaStart_) + "~" +
           FixedText(mediaStart_ + duration_ - endCutscenes_) + "}," +
           "{end cutscenes duration: " + FixedText(endCutscenes_) + "}," + "{fps: " + FixedText(fps_) + "}";
}

bool ImageClip::AccurateMapMediaTimeToSrcTime(double x, double* srcTimeMs) const {
    CheckPlaced();
    const double start = mediaStart_;
    const double end = start + duration_;
    if (x < start - kRoundToEdgeMs || x > end + kRoundToEdgeMs) {
        LLOG(ERROR) << "ImageClip: map media time " << FixedText(x)
                    << " failed, clip media time range: " << FixedText(start) << "~" << FixedText(end);
        return false;
    }
    if (x < start) {
        *srcTimeMs = 0;
        LLOG(INFO) << "ImageClip: map media time, round input media time " << FixedText(x)
                   << " to media start time: " << FixedText(start) << ", mapped src time: 0";
        return true;
    }
    if (x > end) {
        *srcTimeMs = end - start;
        LLOG(INFO) << "ImageClip: map media time, round input media time " << FixedText(x)
                   << " to media end time: " << FixedText(end) << ", mapped src time: " << FixedText(*srcTimeMs);
        return true;
    }
    *srcTimeMs = x - start;
    return true;
}

bool ImageClip::AccurateMapSrcTimeToMediaTime(double s, double* mediaTimeMs) const {
    if (s < -kRoundToEdgeMs || s > duration_ + kRoundToEdgeMs) {
        LLOG(ERROR) << "ImageClip: map src time" << FixedText(s) << " to media time failed";
        return false;
    }
    if (s < 0)
        *mediaTimeMs = mediaStart_;
    else if (s > duration_)
        *mediaTimeMs = mediaStart_ + duration_;
    else
        *mediaTimeMs = s + mediaStart_;
    return true;
}

int64_t ImageClip::MapMediaTimeToSrcTimeMs(int64_t mediaTimeMs) const {
    double src = 0;
    if (!AccurateMapMediaTimeToSrcTime(static_cast<double>(mediaTimeMs), &src))
        return std::numeric_limits<int64_t>::min();
    return RoundMs(src);
}

int64_t ImageClip::MapSrcTimeToMediaTimeMs(int64_t srcTimeMs) const {
    double media = 0;
    if (!AccurateMapSrcTimeToMediaTime(static_cast<double>(srcTimeMs), &media))
        return std::numeric_limits<int64_t>::min();
    return RoundMs(media);
}

}  // namespace vel
