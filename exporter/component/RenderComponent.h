// Turns the decoded units of one export clip into output units: video units are rendered by the
// clip's frame renderer and stamped on the clip's output timeline, audio units pass through or
// become silence, as the clip's speed segments and frame step decide.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

#include "editor2/utils/Error.h"
#include "exporter/component/FrameRender.h"
#include "exporter/util/ExporterFileClip.h"
#include "exporter/util/ExporterInfo.h"
#include "exporter/util/audioPtsRebuild.h"
#include "exporter/util/videoPtsRebuild.h"
#include "exporter/video/MediaUnit.h"

namespace vel {

extern const char kRenderComponentErrorDomain[];

// Would make the frames that fill a stretched unit; this one makes none.
class VideoFrameInsert {
public:
    std::vector<std::shared_ptr<MediaSample>> Insert(const std::shared_ptr<MediaSample>& frame, int count);
};

class RenderComponent {
public:
    RenderComponent(const std::shared_ptr<ExporterFileClip>& clip, const std::shared_ptr<FrameRender>& render,
                    const std::shared_ptr<ExporterInfo>& info);
    virtual ~RenderComponent();

    // frameStep: source frames per output frame (below 1 repeats frames). frameRate: the exact
    // output rate the writer stamps; without one the settings' integer fps is taken.
    void InitVideoRebuild(const AVRational* timeBase, double frameStep, AVRational frameRate = AVRational{0, 1});
    // Only for a clip with audio; silence replaces all of its sound.
    void InitAudioRebuild(int samplesPerFrame, int sampleRate, const AVRational* timeBase, bool silence);
    // Where the clip begins on the output timeline, in ms.
    void SetStartTime(int64_t startMs) { startTimeMs_ = startMs; }

    virtual std::shared_ptr<Error> Init();
    // Appends zero or more output units for the unit; units of other types add nothing.
    virtual std::shared_ptr<Error> ActionUnit(std::shared_ptr<MediaUnit>& unit,
                                              std::vector<std::shared_ptr<MediaUnit>>& outputs);
    // Appends what a two-step renderer's last unit still holds back (its frames and the sound
    // after them); called when the clip ends.
    virtual std::shared_ptr<Error> Flush(std::vector<std::shared_ptr<MediaUnit>>& outputs);
    // At the clip's end: Flush, then, when the last picture was repeated (an export faster than
    // its source), the repeats it still owes up to the end of its source frame within the clip.
    std::shared_ptr<Error> EndClip(std::vector<std::shared_ptr<MediaUnit>>& outputs);

private:
    // A unit drawn by a two-step renderer and not read yet, with what its frames need then.
    struct Submitted {
        std::vector<int64_t> timestamps;     // output times of its frames
        std::shared_ptr<AVFrame> props;      // the decoded frame's properties, without pixels
        std::vector<std::shared_ptr<MediaUnit>> sound;  // audio that came after it
    };

    // The output units of one rendered picture, one per output time; an error without a picture.
    std::shared_ptr<Error> AddVideoOutputs(const std::shared_ptr<MediaSample>& rendered, const AVFrame* props,
                                           const std::vector<int64_t>& timestamps,
                                           std::vector<std::shared_ptr<MediaUnit>>& outputs);
    std::shared_ptr<Error> ActionVideoUnit(std::shared_ptr<MediaUnit>& unit,
                                           std::vector<std::shared_ptr<MediaUnit>>& outputs);
    std::shared_ptr<Error> ActionAudioUnit(std::shared_ptr<MediaUnit>& unit,
                                           std::vector<std::shared_ptr<MediaUnit>>& outputs);

    bool silenceAudio_ = false;
    int64_t startTimeMs_ = 0;
    std::shared_ptr<ExporterInfo> info_;
    std::shared_ptr<ExporterFileClip> clip_;
    AVRational videoTimeBase_{1, 30000};
    AVRational audioTimeBase_{1, 48000};
    std::shared_ptr<FrameRender> render_;
    std::shared_ptr<VideoPtsRebuild> videoRebuild_;
    std::shared_ptr<AudioPtsRebuild> audioRebuild_;
    std::shared_ptr<VideoFrameInsert> frameInsert_;
    std::unique_ptr<Submitted> submitted_;
    // The last picture handed out (a record of its own) and the ratio of its unit.
    std::shared_ptr<MediaSample> lastPicture_;
    float lastRatio_ = 0;
};

}  // namespace vel
