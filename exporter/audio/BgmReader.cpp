/*
 * Hands out the units of one clip's AudioReader after another and replaces their timestamps with a
 * running sample count, position_. Music and silence advance the same count, so the stream has no
 * gap where clips meet or where the list ends. Init must come before Read, since it opens the
 * first reader and fixes the format and the time base.
 */
#include "exporter/audio/BgmReader.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include "av_toolbox/frame_util.h"
#include "editor2/codec/ChannelLayoutUtil.h"

namespace vel {

namespace {
constexpr AVRational kMs{1, 1000};
}  // namespace

BgmReader::BgmReader(const std::vector<std::shared_ptr<ExporterFileClip>>& clips) : clips_(clips) {}

std::shared_ptr<Error> BgmReader::OpenCurrent() {
    currentReader_ = std::make_shared<AudioReader>(clips_[currentClip_]);
    return currentReader_->Init();
}

std::shared_ptr<Error> BgmReader::Init() {
    currentClip_ = 0;
    // With no clip currentReader_ stays null, so Read goes straight to silence in the default
    // format.
    if (clips_.empty()) return nullptr;
    std::shared_ptr<Error> error = OpenCurrent();
    if (error) return error;
    auto track = currentReader_->GetTrack();
    sampleRate_ = track->sampleRate != 0 ? track->sampleRate : 48000;
    const int frameSize = track->codecParameters ? track->codecParameters->frame_size : 0;
    samplesPerFrame_ = frameSize != 0 ? frameSize : 1024;
    sampleFormat_ = track->format;
    channelLayout_ = track->channelLayout;
    if (channelLayout_ == 0 && track->codecParameters) {
        // A stream that gives only its channel count gets the usual layout for it.
        AVChannelLayout layout{};
        // Two channels become the stereo mask, for example. A count without a usual layout does
        // not give native order and leaves the mask at 0.
        av_channel_layout_default(&layout, track->codecParameters->ch_layout.nb_channels);
        channelLayout_ = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
        av_channel_layout_uninit(&layout);
    }
    timeBase_ = AVRational{1, sampleRate_};
    return nullptr;
}

std::shared_ptr<Error> BgmReader::Read(std::shared_ptr<MediaUnit>& unit) {
    while (currentReader_) {
        std::shared_ptr<Error> error = currentReader_->Read(unit);
        if (error) return error;
        if (unit) {
            // Count what was really handed out, so a short or long frame moves the clock by its
            // own length and the music's own stamps never show.
            const int64_t position = position_;
            const AVFrame* frame = unit->samples.front()->GetFrame().get();
            const int rate = frame->sample_rate > 0 ? frame->sample_rate : sampleRate_;
            // The clock ticks at the first clip's rate, so a later clip's frames are converted:
            // 1024 samples at 44100 Hz move a 48000 Hz clock by 1115 ticks.
            position_ += av_rescale(frame->nb_samples, sampleRate_, rate);
            unit->time = av_rescale_q(position, timeBase_, kMs);
            unit->samples.front()->GetFrame()->pts = position;
            return nullptr;
        }
        // An empty unit means this clip is over, and the loop tries the next one, so a clip that
        // yields nothing is passed over. After the last clip the reader is dropped, and later
        // calls skip the loop.
        if (++currentClip_ >= clips_.size()) {
            currentReader_.reset();
            break;
        }
        error = OpenCurrent();
        if (error) return error;
    }
    MakeSilence(unit);
    return nullptr;
}

int64_t BgmReader::NextPts() {
    const int64_t position = position_;
    position_ += samplesPerFrame_;
    return position;
}

void BgmReader::MakeSilence(std::shared_ptr<MediaUnit>& unit) {
    // Advances the shared clock too: at position 48000 of a 48000 Hz stream with 1024-sample
    // frames, the silence is stamped 48000, or 1000 ms, and the next frame 49024.
    const int64_t position = NextPts();
    std::shared_ptr<AVFrame> frame =
        NewSilentAudioAVFrame(channelLayout_, sampleRate_, samplesPerFrame_, sampleFormat_);
    frame->pts = position;
    auto sample = std::make_shared<MediaSample>(frame);
    unit = std::make_shared<MediaUnit>(MediaUnit::kAudio, av_rescale_q(position, timeBase_, kMs));
    unit->samples.push_back(sample);
}

}  // namespace vel
