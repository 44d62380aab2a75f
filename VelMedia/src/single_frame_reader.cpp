#include "single_frame_reader.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

#include "editor2/MediaAsset.h"
#include "editor2/codec/AudioResampler.h"
#include "editor2/codec/ChannelLayoutUtil.h"
#include "editor2/preview2/FileClip.h"
#include "editor2/reader/MediaAssetReader.h"
#include "editor2/reader/MediaAssetReaderOutput.h"
#include "llog/llog.h"

namespace velmedia {
namespace {

constexpr int32_t kVideo = AVMEDIA_TYPE_VIDEO;
constexpr int32_t kAudio = AVMEDIA_TYPE_AUDIO;
constexpr AVRational kMilliseconds{1, 1000};
// Steps forward shorter than this decode on; longer ones seek.
constexpr int64_t kForwardDecodeLimitMs = 1000;

uint64_t LayoutMaskFor(const vel::MediaAssetTrack& track, int channels) {
    if (track.channelLayout != 0 && vel::ChannelCountOfMask(track.channelLayout) == channels) {
        return track.channelLayout;
    }
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    const uint64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    av_channel_layout_uninit(&layout);
    return mask;
}

void WriteSilence(float** channels, int32_t channelCount, int64_t from, int64_t to) {
    for (int32_t c = 0; c < channelCount; ++c) std::fill(channels[c] + from, channels[c] + to, 0.0f);
}

}  // namespace

int64_t SingleFrameReader::AudioChunk::End() const { return position + (frame ? frame->nb_samples : 0); }

SingleFrameReader::SingleFrameReader(std::shared_ptr<vel::FileClip> clip, int32_t mediaType, int32_t trackIndex)
    : clip_(std::move(clip)), mediaType_(mediaType), trackIndex_(trackIndex) {}

SingleFrameReader::~SingleFrameReader() = default;

bool SingleFrameReader::Prepare(vel::OutputSettings settings) {
    const std::string path = clip_ ? clip_->GetUri() : std::string();
    auto asset = std::make_shared<vel::MediaAsset>(path);
    if (asset->Open()) {
        LLOG(ERROR) << "failed to load mediaasset" << path;
        return false;
    }
    const auto tracks = asset->GetTracksOfType(mediaType_);
    if (trackIndex_ < 0 || static_cast<int64_t>(tracks.size()) <= trackIndex_) return false;
    const std::shared_ptr<vel::MediaAssetTrack>& track = tracks[static_cast<size_t>(trackIndex_)];
    int32_t channels = 0;
    if (mediaType_ == kAudio) {
        channels = track->codecParameters ? track->codecParameters->ch_layout.nb_channels : 0;
        // Without a channel count or rate there is nothing to size the caller's buffers by.
        if (channels <= 0 || track->sampleRate <= 0) return false;
    }
    assetReader_ = std::make_shared<vel::MediaAssetReader>(asset);
    track_ = track;
    output_ = std::make_shared<vel::MediaAssetReaderFrameOutput>(track_, settings);
    assetReader_->AddOutput(output_);
    settings_ = settings;
    if (mediaType_ == kAudio) {
        channels_ = channels;
        sampleRate_ = track_->sampleRate;
        // Every frame leaves as float planar at the track's announced channels and rate, so the
        // caller's buffers (one per announced channel) are never read past.
        resampler_ = std::make_unique<vel::AudioResampler>(0);
        resampler_->SetOutputSampleFormat(AV_SAMPLE_FMT_FLTP);
        resampler_->SetOutputChannels(channels_, LayoutMaskFor(*track_, channels_));
        resampler_->SetOutputSampleRate(sampleRate_);
    }
    return true;
}

void SingleFrameReader::StartReadingOnce() {
    // A start error shows again as a missing frame; only frames count.
    if (assetReader_->GetStatus() == vel::MediaAssetReader::kNotStarted) assetReader_->StartReading();
}

bool SingleFrameReader::NeedsSeek(int64_t fileTimeMs) const {
    return (lastTimeMs_ >= fileTimeMs && lastTimeMs_ != 0) || fileTimeMs - lastTimeMs_ >= kForwardDecodeLimitMs;
}

void SingleFrameReader::SeekTo(int64_t target) {
    assetReader_->SeekTo(track_->trackId, target, AVSEEK_FLAG_BACKWARD);
    output_->Flush();
}

int64_t SingleFrameReader::MsToTrack(int64_t ms) const { return av_rescale_q(ms, kMilliseconds, track_->timeBase); }

int64_t SingleFrameReader::TrackToMs(int64_t pts) const { return av_rescale_q(pts, track_->timeBase, kMilliseconds); }

int32_t SingleFrameReader::ReadFrame(std::shared_ptr<vel::MediaSample>& sample, int64_t timeMs) {
    if (mediaType_ != kVideo) return kWrongMediaType;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!output_) {
        sample.reset();
        return kNoFrame;
    }
    StartReadingOnce();
    const int64_t t = clip_->GetReadStartTimeMs() + timeMs;
    if (t == lastTimeMs_ && lastSample_) {
        sample = lastSample_;
        return kOk;
    }
    const int64_t target = MsToTrack(t);
    if (NeedsSeek(t)) SeekTo(target);
    std::shared_ptr<vel::MediaSample> found;
    output_->NextSampleToTime(found, target, vel::kNextOrPrevious);
    if (!found || !found->GetFrame()) {
        sample.reset();
        return kNoFrame;
    }
    const int64_t sourceMs = TrackToMs(found->GetFrame()->pts);
    found->GetMeta()->sourceTimeMs = sourceMs;
    lastTimeMs_ = sourceMs;
    lastSample_ = found;
    sample = found;
    return kOk;
}

bool SingleFrameReader::QueueAudioFrame(const std::shared_ptr<vel::MediaSample>& sample) {
    const std::shared_ptr<AVFrame>& frame = sample->GetFrame();
    int64_t position = nextPosition_;
    if (frame->pts != AV_NOPTS_VALUE) position = av_rescale_q(frame->pts, track_->timeBase, AVRational{1, sampleRate_});
    if (frame->format == AV_SAMPLE_FMT_FLTP && vel::FrameChannelCount(frame.get()) == channels_ &&
        frame->sample_rate == sampleRate_) {
        pendingAudio_.push_back(AudioChunk{frame, position});
        nextPosition_ = pendingAudio_.back().End();
        return true;
    }
    std::vector<std::shared_ptr<AVFrame>> converted;
    if (resampler_->Convert(frame.get(), converted) < 0) return false;
    for (const auto& out : converted) {
        pendingAudio_.push_back(AudioChunk{out, position});
        position = pendingAudio_.back().End();
    }
    nextPosition_ = position;
    return true;
}

bool SingleFrameReader::NextAudioChunk(AudioChunk& chunk) {
    for (;;) {
        if (!pendingAudio_.empty()) {
            chunk = pendingAudio_.front();
            pendingAudio_.pop_front();
            if (chunk.frame->nb_samples <= 0) continue;
            cursor_ = chunk.End();
            return true;
        }
        std::shared_ptr<vel::MediaSample> sample;
        output_->NextSample(sample);
        // The end of the track, or a read error that ends it early.
        if (!sample || !sample->GetFrame()) return false;
        QueueAudioFrame(sample);
    }
}

int64_t SingleFrameReader::PrerollSamples() const {
    const int frameSize = track_->codecParameters != nullptr ? track_->codecParameters->frame_size : 0;
    return 8 * static_cast<int64_t>(std::max(frameSize, 1024));
}

bool SingleFrameReader::RestartAudio() {
    // A new decoder on a newly opened file: nothing of the old one's state (the noise generator of
    // AAC's noise bands is not reset by a flush) carries over.
    auto asset = std::make_shared<vel::MediaAsset>(clip_->GetUri());
    if (asset->Open()) return false;
    std::shared_ptr<vel::MediaAssetTrack> track;
    for (const auto& candidate : asset->GetTracksOfType(mediaType_)) {
        if (candidate->trackId == track_->trackId) track = candidate;
    }
    if (!track) return false;
    auto reader = std::make_shared<vel::MediaAssetReader>(asset);
    auto output = std::make_shared<vel::MediaAssetReaderFrameOutput>(track, settings_);
    reader->AddOutput(output);
    reader->StartReading();
    assetReader_ = reader;
    output_ = output;
    track_ = track;
    return true;
}

void SingleFrameReader::SeekAudio(int64_t position) {
    // A decoder starts cold after a seek: its first frames lack what the packets before them carry
    // over, so it lands well before the position and decodes up to it. Near the start the file is
    // decoded from its beginning by a fresh decoder, exactly as a plain decode of the file goes.
    const int64_t from = position - PrerollSamples();
    if (from > 0 || !RestartAudio()) SeekTo(av_rescale_q(from, AVRational{1, sampleRate_}, track_->timeBase));
    held_ = AudioChunk{};
    pendingAudio_.clear();
    resampler_->Reset();
    cursor_ = kUnknownPosition;
}

bool SingleFrameReader::FindAudioChunk(int64_t position, AudioChunk& chunk) {
    if (held_.frame && held_.position <= position && position < held_.End()) {
        chunk = held_;
        return true;
    }
    // Decoding on from where the decoder stands gives the same samples as a decode from the start;
    // anything behind it, unknown or more than a second ahead is reached by a seek.
    const bool onward = cursor_ != kUnknownPosition && cursor_ <= position && position - cursor_ < sampleRate_;
    if (!onward) SeekAudio(position);
    held_ = AudioChunk{};
    while (NextAudioChunk(chunk)) {
        if (chunk.End() > position) return true;
    }
    return false;
}

int64_t SingleFrameReader::DecodedSampleCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mediaType_ != kAudio || !output_) return 0;
    if (decodedEnd_ < 0) {
        // A reader of its own decodes the tail, so that this one's decoder stays as a plain decode
        // from the start has it.
        SingleFrameReader probe(clip_, mediaType_, trackIndex_);
        decodedEnd_ = probe.Prepare(settings_) ? probe.DecodeToEnd() : 0;
    }
    return std::max<int64_t>(
        0, decodedEnd_ - av_rescale_q(clip_->GetReadStartTimeMs(), kMilliseconds, AVRational{1, sampleRate_}));
}

int64_t SingleFrameReader::DecodeToEnd() {
    StartReadingOnce();
    // The container's length may count priming or trailing samples that do not decode, or none at
    // all: the last second is decoded to see where the samples really end.
    int64_t end = 0;
    AudioChunk chunk;
    if (track_->duration > 0) {
        const int64_t stated = av_rescale_q(track_->duration, track_->timeBase, AVRational{1, sampleRate_});
        SeekAudio(std::max<int64_t>(0, stated - sampleRate_));
        while (NextAudioChunk(chunk)) end = std::max(end, chunk.End());
    }
    if (end <= 0) {
        SeekAudio(0);
        while (NextAudioChunk(chunk)) end = std::max(end, chunk.End());
    }
    return end;
}

int32_t SingleFrameReader::ExtractAudio(int64_t startSample, int64_t sampleCount, float** channels) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mediaType_ != kAudio) {
        LLOG(ERROR) << "failed to extract audio. This is a frame_extractor of " << mediaType_;
        return kWrongMediaType;
    }
    if (!output_) return kOk;
    StartReadingOnce();
    if (sampleCount <= 0 || startSample < 0) return kOk;

    const AVRational perSample{1, sampleRate_};
    const int64_t position = av_rescale_q(clip_->GetReadStartTimeMs(), kMilliseconds, perSample) + startSample;
    // Past the last sample that decodes there is nothing to give.
    if (decodedEnd_ >= 0 && position >= decodedEnd_) return kOk;
    AudioChunk chunk;
    if (!FindAudioChunk(position, chunk)) return kOk;

    int64_t copied = 0;
    for (;;) {
        const int64_t at = position + copied;
        if (at < chunk.End()) {
            int64_t n = 0;
            if (chunk.position > at) {
                // A hole in the track's timestamps: silence up to the frame.
                n = std::min(sampleCount - copied, chunk.position - at);
                WriteSilence(channels, channels_, copied, copied + n);
            } else {
                const int64_t offset = at - chunk.position;
                n = std::min(sampleCount - copied, chunk.End() - at);
                for (int32_t c = 0; c < channels_; ++c) {
                    const float* plane = reinterpret_cast<const float*>(chunk.frame->extended_data[c]);
                    std::copy(plane + offset, plane + offset + n, channels[c] + copied);
                }
            }
            copied += n;
            if (copied >= sampleCount) {
                held_ = chunk;
                lastTimeMs_ = av_rescale(chunk.position, 1000, sampleRate_);
                return kOk;
            }
            continue;
        }
        lastTimeMs_ = av_rescale(chunk.position, 1000, sampleRate_);
        if (!NextAudioChunk(chunk)) {
            // The samples ran out: what was copied stays, nothing is written past the end.
            LLOG(ERROR) << "failed to extract audio, get next sample failed";
            held_ = AudioChunk{};
            return kAudioEnded;
        }
    }
}

}  // namespace velmedia
