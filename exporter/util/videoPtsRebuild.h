// Decides for every video unit of a clip how many output frames it becomes (none, one or several)
// and stamps them on the clip's output timeline, following the clip's speed segments and the
// frame step between footage and export rate.
#pragma once

#include "exporter/util/PtsRebuildBase.h"

namespace vel {

class VideoPtsRebuild : public PtsRebuildBase {
public:
    VideoPtsRebuild();

    void SetTimeBase(const AVRational* timeBase);
    void SetFps(float fps);
    // An exact rate: the frame duration is the rate's period in the time base, rounded.
    void SetFrameRate(AVRational rate);
    // Source frame rate over export frame rate.
    void SetRate(double frameStep);
    int32_t UpdateFrameDuration();
    // Null when no segment holds the time.
    std::shared_ptr<RebuildTime> RebuildPtsTime(int64_t timeMs);

private:
    float frameRate_ = 30.0f;
    double frameStep_ = 1.0;
};

}  // namespace vel
