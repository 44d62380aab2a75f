/*
 * Turns the decoded units of one clip into output units with rebuilt timestamps, following the
 * clip's speed segments. The rebuilds have to be set up before Init, which feeds them the
 * segments; after that ActionUnit takes units in order and EndClip closes the clip. Pictures go
 * through the renderer, either in one call or submitted now and collected when the next picture
 * arrives. In the second case submitted_ holds the one picture still being drawn, together with
 * the sound that came after it, so that the output order stays the same. Sound passes through
 * unchanged at normal speed and becomes silence otherwise.
 */
#include "exporter/component/RenderComponent.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include "av_toolbox/frame_util.h"
#include "llog/llog.h"

namespace vel {

const char kRenderComponentErrorDomain[] = "RenderComponent";

namespace {

constexpr AVRational kMs{1, 1000};
constexpr int kUpdateFailed = 225;
constexpr int kNoPicture = 227;

// Only a native-order layout stores a channel mask in this field. For other orders the default
// layout for the channel count stands in, so two channels give the stereo mask.
uint64_t ChannelMask(const AVFrame& frame) {
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_NATIVE) return frame.ch_layout.u.mask;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
    return layout.u.mask;
}

}  // namespace

// Inserts nothing; the repeated pictures of stretched units come from AddVideoOutputs.
std::vector<std::shared_ptr<MediaSample>> VideoFrameInsert::Insert(const std::shared_ptr<MediaSample>&, int) {
    return {};
}

RenderComponent::RenderComponent(const std::shared_ptr<ExporterFileClip>& clip,
                                 const std::shared_ptr<FrameRender>& render, const std::shared_ptr<ExporterInfo>& info)
    : info_(info), clip_(clip), render_(render) {}

RenderComponent::~RenderComponent() = default;

// Needed before the first video unit, since ActionVideoUnit uses videoRebuild_ without a check.
void RenderComponent::InitVideoRebuild(const AVRational* timeBase, double frameStep, AVRational frameRate) {
    videoTimeBase_ = *timeBase;
    videoRebuild_ = std::make_shared<VideoPtsRebuild>();
    videoRebuild_->SetTimeBase(timeBase);
    // On the writer's own grid (60000/1001, not 60) the clip's frames keep pace with its sound.
    if (frameRate.num > 0 && frameRate.den > 0) {
        videoRebuild_->SetFrameRate(frameRate);
    } else {
        videoRebuild_->SetFps(static_cast<float>(info_->fps));
    }
    videoRebuild_->SetRate(frameStep);
}

// Without this call the clip's audio units are dropped. With silence set, silent frames replace
// the sound even at normal speed.
void RenderComponent::InitAudioRebuild(int samplesPerFrame, int sampleRate, const AVRational* timeBase, bool silence) {
    silenceAudio_ = silence;
    audioTimeBase_ = *timeBase;
    audioRebuild_ = std::make_shared<AudioPtsRebuild>();
    audioRebuild_->SetTimeBase(timeBase);
    audioRebuild_->SetFormat(samplesPerFrame, sampleRate);
}

// Both rebuilds get the same segments, which keeps picture and sound on one speed curve. A rebuild
// created after this call would have no segments.
std::shared_ptr<Error> RenderComponent::Init() {
    for (const SpeedSegment& segment : clip_->getSpeedSegments()) {
        const auto factor = static_cast<float>(segment.factor);
        if (videoRebuild_) videoRebuild_->AddSegment(factor, segment.start, segment.end);
        if (audioRebuild_) audioRebuild_->AddSegment(factor, segment.start, segment.end);
    }
    render_->Prepare();
    frameInsert_ = std::make_shared<VideoFrameInsert>();
    return nullptr;
}

// Units of other types give no output and no error.
std::shared_ptr<Error> RenderComponent::ActionUnit(std::shared_ptr<MediaUnit>& unit,
                                                   std::vector<std::shared_ptr<MediaUnit>>& outputs) {
    if (unit->type == MediaUnit::kVideo) return ActionVideoUnit(unit, outputs);
    if (unit->type == MediaUnit::kAudio) return ActionAudioUnit(unit, outputs);
    return nullptr;
}

// The rebuild decides whether a unit is dropped, shown once or repeated. A dropped unit still
// reaches the renderer through UpdateDiscardUnit, while a null result from the rebuild skips the
// renderer altogether.
std::shared_ptr<Error> RenderComponent::ActionVideoUnit(std::shared_ptr<MediaUnit>& unit,
                                                        std::vector<std::shared_ptr<MediaUnit>>& outputs) {
    const std::shared_ptr<RebuildTime> rebuilt = videoRebuild_->RebuildPtsTime(unit->time);
    if (!rebuilt) return nullptr;
    // The rebuild rounds a dropped-frame run up from 0.7 of a frame, which can hand the clip one
    // frame more than its span holds: a frame starting at or after the clip's end is dropped.
    const int64_t spanMs = clip_->getDuration();
    if (spanMs > 0) {
        auto& stamps = rebuilt->timestamps;
        // Compares by cross-multiplying, so no rounding can move a frame over the edge. With a
        // time base of 1/60000 and a span of 1000 ms, pts 59059 stays and pts 60060 goes.
        stamps.erase(
            std::remove_if(stamps.begin(), stamps.end(),
                           [&](int64_t pts) { return pts * videoTimeBase_.num * 1000 >= spanMs * videoTimeBase_.den; }),
            stamps.end());
    }
    if (rebuilt->timestamps.empty()) {
        if (render_->UpdateDiscardUnit(unit, rebuilt->speed, rebuilt->ratio)) return nullptr;
        LLOG(INFO) << "update discard unit failed ~~~~";
        return NewError(kUpdateFailed, kRenderComponentErrorDomain, "update discard unit");
    }
    const int64_t last = rebuilt->timestamps.back();
    if (!unit->samples.empty()) {
        // The metadata gets the time in the whole output, with the clip's start added; the units
        // handed on carry times relative to the clip.
        const int64_t outputMs = startTimeMs_ + av_rescale_q(last, videoTimeBase_, kMs);
        for (const auto& sample : unit->samples) {
            if (auto meta = sample->GetMeta()) meta->mediaTimeMs = outputMs;
        }
        if (!render_->UpdateUnit(unit)) {
            LLOG(INFO) << "update unit failed ~~~~";
            return NewError(kUpdateFailed, kRenderComponentErrorDomain, "update unit");
        }
    }
    // A stretched unit shows its one rendered picture at every output time it spans.
    std::vector<int64_t> timestamps{last};
    if (rebuilt->ratio > 1.0f) timestamps = rebuilt->timestamps;
    lastRatio_ = rebuilt->ratio;
    const AVFrame* decoded =
        !unit->samples.empty() && unit->samples.front()->GetFrame() ? unit->samples.front()->GetFrame().get() : nullptr;

    if (!render_->RendersInTwoSteps()) {
        std::shared_ptr<MediaSample> rendered;
        if (auto error = render_->RenderUnit(unit->time, rendered)) return error;
        return AddVideoOutputs(rendered, decoded, timestamps, outputs);
    }
    // The unit before this one has drawn while this one loaded.
    if (auto error = Flush(outputs)) return error;
    auto submitted = std::make_unique<Submitted>();
    submitted->timestamps = std::move(timestamps);
    if (decoded != nullptr) {
        submitted->props.reset(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
        // The unit is not kept, so its frame properties are copied for Flush. If that fails the
        // picture still goes out, just without them.
        if (!submitted->props || av_frame_copy_props(submitted->props.get(), decoded) < 0) submitted->props.reset();
    }
    if (auto error = render_->SubmitUnit(unit->time)) return error;
    // Stored only after a successful submit, so that Flush never asks for a picture whose drawing
    // did not start.
    submitted_ = std::move(submitted);
    return nullptr;
}

// Collects the picture being drawn, then hands on the sound that waited behind it. The record is
// moved out first, so a failure does not leave it to be collected twice. With nothing submitted it
// does nothing.
std::shared_ptr<Error> RenderComponent::Flush(std::vector<std::shared_ptr<MediaUnit>>& outputs) {
    if (!submitted_) return nullptr;
    const std::unique_ptr<Submitted> submitted = std::move(submitted_);
    std::shared_ptr<MediaSample> rendered;
    if (auto error = render_->TakeSubmitted(rendered)) return error;
    if (auto error = AddVideoOutputs(rendered, submitted->props.get(), submitted->timestamps, outputs)) return error;
    outputs.insert(outputs.end(), submitted->sound.begin(), submitted->sound.end());
    return nullptr;
}

std::shared_ptr<Error> RenderComponent::AddVideoOutputs(const std::shared_ptr<MediaSample>& rendered,
                                                        const AVFrame* props, const std::vector<int64_t>& timestamps,
                                                        std::vector<std::shared_ptr<MediaUnit>>& outputs) {
    // A picture that went missing would leave the output short of frames and still "finished".
    if (!rendered || !rendered->GetFrame() || (!rendered->GetFrame()->buf[0] && !rendered->GetFrame()->data[0])) {
        return NewError(kNoPicture, kRenderComponentErrorDomain, "the renderer gave no picture");
    }
    // This copies the decoded frame's pts as well, so it has to happen before the loop below sets
    // the output pts.
    if (props != nullptr) av_frame_copy_props(rendered->GetFrame().get(), props);
    // Kept only while pictures are repeated, taken before the writer's thread stamps the records.
    lastPicture_.reset();
    if (lastRatio_ > 1.0f) {
        lastPicture_ = std::make_shared<MediaSample>(CloneAVFrame(rendered->GetFrame()));
        lastPicture_->SetMeta(rendered->GetMeta());
    }
    // Each output gets a frame record of its own (same pixels) because the writer stamps it on its thread.
    for (size_t i = 0; i < timestamps.size(); ++i) {
        // The first output uses the rendered frame itself; only the repeats need a clone.
        std::shared_ptr<MediaSample> frame = rendered;
        if (i > 0) {
            frame = std::make_shared<MediaSample>(CloneAVFrame(rendered->GetFrame()));
            frame->SetMeta(rendered->GetMeta());
        }
        frame->GetFrame()->pts = timestamps[i];
        auto out = std::make_shared<MediaUnit>(MediaUnit::kVideo, av_rescale_q(timestamps[i], videoTimeBase_, kMs));
        out->samples.push_back(frame);
        outputs.push_back(out);
    }
    return nullptr;
}

// Flush runs first because the clip's last picture, and with it lastPicture_, may only arrive
// there.
std::shared_ptr<Error> RenderComponent::EndClip(std::vector<std::shared_ptr<MediaUnit>>& outputs) {
    if (auto error = Flush(outputs)) return error;
    if (!lastPicture_ || lastRatio_ <= 1.0f || !videoRebuild_) return nullptr;
    // A stretched unit gets the output times up to its own time; the last one also owes those
    // up to where its source frame ends, about one ratio's worth, or the clip ends short.
    const int64_t spanMs = clip_->getDuration();
    // A ratio of 2.5 owes 2 more pictures and a ratio of 1.2 owes 1; the loop stops earlier when
    // the clip's span is full.
    const int owed = static_cast<int>(std::ceil(lastRatio_)) - 1;
    std::vector<int64_t> timestamps;
    for (int i = 0; i < owed; ++i) {
        const int64_t pts = videoRebuild_->NextPts();
        if (pts * videoTimeBase_.num * 1000 >= spanMs * videoTimeBase_.den) break;
        timestamps.push_back(pts);
    }
    // Moved into a local because AddVideoOutputs takes the picture by reference and resets
    // lastPicture_, which would empty its own argument.
    const std::shared_ptr<MediaSample> picture = std::move(lastPicture_);
    // No properties are passed, since the kept clone was made after they had been copied in.
    return AddVideoOutputs(picture, nullptr, timestamps, outputs);
}

std::shared_ptr<Error> RenderComponent::ActionAudioUnit(std::shared_ptr<MediaUnit>& unit,
                                                        std::vector<std::shared_ptr<MediaUnit>>& outputs) {
    if (!audioRebuild_) return nullptr;
    const std::shared_ptr<RebuildTime> rebuilt = audioRebuild_->RebuildPtsTime(unit->time);
    if (!rebuilt) return nullptr;
    std::vector<std::shared_ptr<MediaSample>> samples;
    // At a ratio of exactly 1 the samples keep their own pts, and the rebuilt timestamps are not
    // used. At other ratios the sound is not stretched: each rebuilt timestamp gets one silent
    // frame, and none at all drops the unit.
    if (rebuilt->ratio == 1.0f && !silenceAudio_) {
        samples = unit->samples;
    } else {
        // The silent frame takes its rate, length, format and channels from the decoded one, so
        // without a frame there is nothing to build.
        if (unit->samples.empty() || !unit->samples.front()->GetFrame()) return nullptr;
        const AVFrame& shape = *unit->samples.front()->GetFrame();
        for (int64_t pts : rebuilt->timestamps) {
            auto silent = NewSilentAudioAVFrame(ChannelMask(shape), shape.sample_rate, shape.nb_samples, shape.format);
            silent->pts = pts;
            samples.push_back(std::make_shared<MediaSample>(silent));
        }
    }
    // Sound that comes after a picture still being drawn waits behind it, so that the order holds.
    std::vector<std::shared_ptr<MediaUnit>>& to = submitted_ ? submitted_->sound : outputs;
    for (const auto& sample : samples) {
        // The unit's time comes from the frame's pts, which therefore has to be in audioTimeBase_
        // for samples passed through as well.
        auto out =
            std::make_shared<MediaUnit>(MediaUnit::kAudio, av_rescale_q(sample->GetFrame()->pts, audioTimeBase_, kMs));
        out->samples.push_back(sample);
        to.push_back(out);
    }
    return nullptr;
}

}  // namespace vel
