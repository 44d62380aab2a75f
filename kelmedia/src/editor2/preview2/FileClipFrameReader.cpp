/*
 * Reads one clip's frames through a decoder output and stamps them with media time, source time
 * and clip details. A queue runs Produce on its own producer, and NextSample takes the results.
 * ProduceNext holds one frame of look-ahead, since repeats can be timed only once the following
 * frame is known. The order is SetSource, Connect, NextSample until a null sample or an error,
 * then Disconnect, after which the reader can connect again. While the queue exists the look-ahead
 * state belongs to the producer, so Disconnect ends the queue before clearing it.
 */
#include "editor2/preview2/FileClipFrameReader.h"

#include <cmath>
#include <limits>
#include <utility>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include "av_toolbox/frame_util.h"
#include "editor2/preview2/FileSource.h"
#include "editor2/reader/DecoderPool.h"
#include "llog/llog.h"

namespace vel {

namespace {

constexpr AVRational kMicroseconds{1, 1000000};
constexpr AVRational kMilliseconds{1, 1000};

// Reader setting key -> decoder setting key.
const std::pair<int, OutputSettingKey> kDecoderKeyMap[] = {
    {1, OutputSettingKey::kEnableVideoHwaccel},   {2, OutputSettingKey::kCopyVideoHwaccel},
    {20, OutputSettingKey::kSharedEglContext},    {21, static_cast<OutputSettingKey>(6)},
    {22, OutputSettingKey::kVideoHwaccelContext}, {23, OutputSettingKey::kCodecOutputColorSpace},
    {3, OutputSettingKey::kDecodeThreads},
};

// A source time in ms as a stream timestamp; the largest timestamp for an unbounded end.
int64_t MsToStream(double ms, const AVRational& timeBase) {
    // Past this point the multiplication by 1000 below would leave the int64 range. The DBL_MAX a
    // clip returns for an unmappable end takes this branch.
    if (ms >= static_cast<double>(std::numeric_limits<int64_t>::max() / 1000)) {
        return std::numeric_limits<int64_t>::max();
    }
    // Going through microseconds keeps fractions of a millisecond: 33.367 ms becomes 33367, which
    // is 3003 in a 1/90000 time base.
    return av_rescale_q(std::llround(ms * 1000), kMicroseconds, timeBase);
}

// The frame's layout as a mask; a layout of only a count reads as that count's default.
uint64_t ChannelMask(const AVFrame* frame) {
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) return frame->ch_layout.u.mask;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    // Channel counts without a default layout come back in another order that has no mask, hence
    // 0.
    const uint64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    av_channel_layout_uninit(&layout);
    return mask;
}

}  // namespace

FileClipFrameReader::FileClipFrameReader(const std::shared_ptr<FileClip>& clip, DecoderPool* decoderPool,
                                         const OutputSettings& options)
    : clip_(clip), decoderPool_(decoderPool), options_(options) {}

FileClipFrameReader::~FileClipFrameReader() {
    // Stops the producer before the fields it uses go.
    sampleQueue_.reset();
}

// Clearing with null is accepted at any time, but setting needs an empty slot, so a reader must
// let go of one source before it gets another.
void FileClipFrameReader::SetSource(FileSource* source) {
    if (source != nullptr) LLOG_CHECK(source_.load() == nullptr);
    source_ = source;
}

// Options whose key is not in the table are dropped, and an absent option stays absent instead of
// getting a default.
OutputSettings FileClipFrameReader::DecoderSettings(const OutputSettings& options) {
    OutputSettings settings;
    for (const auto& entry : kDecoderKeyMap) {
        auto it = options.find(static_cast<OutputSettingKey>(entry.first));
        if (it == options.end()) continue;
        settings[entry.second] = it->second;
    }
    return settings;
}

double FileClipFrameReader::StampFrameRate(const AVRational& averageFrameRate) {
    // An unknown rate can be 0/0, which must not reach the division in av_q2d. 30000/1001 gives
    // about 29.97, while 0/0 and 0/1 both fall back to 30.
    const double fps = averageFrameRate.den != 0 ? av_q2d(averageFrameRate) : 0;
    return fps > 0 ? fps : 30.0;
}

void FileClipFrameReader::Connect() {
    LLOG_CHECK(source_.load() != nullptr);
    LLOG_CHECK(connected_ == false);
    source_.load()->OnConnect(this);
    const OutputSettings decoderSettings = DecoderSettings(options_);
    auto hwaccel = options_.find(OutputSettingKey::kEnableVideoHwaccel);
    if (hwaccel != options_.end()) (void)any_cast<bool>(hwaccel->second);
    std::shared_ptr<MediaAssetReaderFrameOutput> output;
    // The pool is asked by file and track only; decoderSettings are used just when a new output
    // has to be made.
    if (decoderPool_ != nullptr) output = decoderPool_->Take(clip_->GetUri(), clip_->GetTrackSpecifier());
    if (!output) output = std::make_shared<MediaAssetReaderFrameOutput>(track_, decoderSettings);
    output_ = output;
    source_.load()->OnConnectSetOutput(this);
    connected_ = true;
    // Created last, because the producer relies on output_ and on connected_ being true.
    sampleQueue_ = std::make_shared<knife::AutoQueue<Data>>(1, [this](bool* lastOne) { return Produce(lastOne); });
}

void FileClipFrameReader::Disconnect() {
    if (!connected_) return;
    // Joins the producer and drops what it read ahead: nothing read before a seek survives.
    sampleQueue_.reset();
    source_.load()->OnDisconnect(this);
    // An output goes back to the pool only if reading never failed, and flushed and reset first so
    // its next user does not get this clip's frames. A failed one is just released below.
    if (decoderPool_ != nullptr && output_ && !readFailed_) {
        output_->Flush();
        output_->ResetReader();
        decoderPool_->Put(clip_->GetUri(), clip_->GetTrackSpecifier(), output_);
    }
    output_.reset();
    // Cleared so that the next Connect positions the stream anew from the clip's current read
    // start.
    positioned_ = false;
    error_.reset();
    connected_ = false;
    ended_ = false;
    pendingSamples_.clear();
    previousSample_.reset();
    nextSample_.reset();
    sourceEnded_ = false;
    readFailed_ = false;
}

void FileClipFrameReader::DetachSource() {
    if (source_.load() == nullptr) return;
    LLOG_CHECK(!connected_) << "DetachSource: clip conncted";
    source_.load()->Detach(this);
}

// Error and end both stick: later calls repeat them without asking the queue, until Disconnect
// clears them. The end shows as a null sample without an error.
std::shared_ptr<Error> FileClipFrameReader::NextSample(std::shared_ptr<MediaSample>& sample) {
    if (error_) return error_;
    if (ended_) {
        sample.reset();
        return nullptr;
    }
    LLOG_CHECK(sampleQueue_ != nullptr) << "NextSample: not connected";
    Data data = sampleQueue_->Next();
    sample = data.sample;
    if (data.error) {
        error_ = data.error;
    } else if (!data.sample) {
        ended_ = true;
    }
    return data.error;
}

// Only an error sets lastOne. At the clip's end the result is a plain null sample, and NextSample
// stops asking after the first one.
FileClipFrameReader::Data FileClipFrameReader::Produce(bool* lastOne) {
    Data data;
    data.error = ProduceNext(data.sample);
    if (data.error) {
        *lastOne = true;
        // Disconnect reads this after the producer is joined and then keeps the output out of the
        // pool.
        readFailed_ = true;
        data.sample.reset();
    }
    return data;
}

// With frames A and B, the first call reads both and returns A, the second finds no further frame
// and returns B, and the third returns null. Repeats of A are queued during the first call and
// come out before B.
std::shared_ptr<Error> FileClipFrameReader::ProduceNext(std::shared_ptr<MediaSample>& sample) {
    sample.reset();
    if (!pendingSamples_.empty()) {
        sample = pendingSamples_.front();
        pendingSamples_.pop_front();
        return nullptr;
    }
    previousSample_ = std::move(nextSample_);
    nextSample_.reset();
    if (!previousSample_) {
        if (sourceEnded_) return nullptr;
        if (auto error = ReadNextSampleFromSource(previousSample_)) return error;
        if (!previousSample_) {
            sourceEnded_ = true;
            return nullptr;
        }
    }
    if (!sourceEnded_) {
        if (auto error = ReadNextSampleFromSource(nextSample_)) return error;
        if (!nextSample_) sourceEnded_ = true;
    }
    // The last frame has no follower to bound its repeats, so it gets none.
    if (!sourceEnded_) {
        const auto cur = previousSample_->GetMeta();
        const auto next = nextSample_->GetMeta();
        for (int64_t t : clip_->GetRepeatedSamplesMediaTime(cur->sourceTimeMs, cur->mediaTimeMs, next->sourceTimeMs,
                                                            next->mediaTimeMs)) {
            // The copy shares the decoded picture; only its timing differs.
            auto copy = std::make_shared<MediaSample>(previousSample_->GetFrame());
            // The copy needs its own meta, as writing to the shared one would move the original
            // sample too. The shared frame's pts keeps the original's time, so the repeat's time
            // is found only in the meta.
            auto meta = std::make_shared<MediaSampleMeta>(*cur);
            meta->mediaTimeMs = t;
            meta->mediaTimeDeltaMs = t - cur->mediaTimeMs;
            copy->SetMeta(meta);
            pendingSamples_.push_back(copy);
        }
    }
    sample = std::move(previousSample_);
    previousSample_.reset();
    return nullptr;
}

std::shared_ptr<Error> FileClipFrameReader::ReadNextSampleFromSource(std::shared_ptr<MediaSample>& sample) {
    LLOG_CHECK(connected_) << "NextSample: not connected";
    sample.reset();
    const AVRational timeBase = output_->GetTrack()->timeBase;
    if (!positioned_) {
        const int64_t start = MsToStream(clip_->GetAccurateReadStartTime(), timeBase);
        std::shared_ptr<MediaSample> first;
        // The last frame not after the start; a stream whose first frame comes later starts there.
        if (auto error = output_->NextSampleToTime(first, start, kPreviousOrNext)) return error;
        // Set only after a successful read, so a failed positioning does not count as done.
        positioned_ = true;
        if (first) StampSample(first);
        sample = first;
        return nullptr;
    }
    const int64_t end = MsToStream(clip_->GetAccurateEndTimeMsExcludeECSInSrc(), timeBase);
    std::shared_ptr<MediaSample> next;
    if (auto error = output_->NextSample(next)) return error;
    if (!next) {
        LLOG(INFO) << "reached clip asset end";
        return nullptr;
    }
    // Compared in stream ticks, before StampSample overwrites pts. A frame exactly at the end is
    // still delivered.
    if (next->GetFrame()->pts > end) {
        LLOG(INFO) << "reached clip end time";
        return nullptr;
    }
    StampSample(next);
    sample = next;
    return nullptr;
}

void FileClipFrameReader::StampSample(std::shared_ptr<MediaSample>& sample) {
    std::shared_ptr<AVFrame> frame = sample->GetFrame();
    const double fps = StampFrameRate(track_->frameRate);
    // Has to be taken before pts is replaced by the media time further down.
    const int64_t srcTimeMs = av_rescale_q(frame->pts, output_->GetTrack()->timeBase, kMilliseconds);
    double mediaTime = 0;
    if (!clip_->AccurateMapSrcTimeToMediaTime(static_cast<double>(srcTimeMs), &mediaTime)) {
        // An unmappable clip: keep the sample's offset from the clip's start.
        mediaTime = clip_->GetMediaStart() + static_cast<double>(srcTimeMs) - clip_->GetAccurateSrcStartTime();
    }
    // Audio in a sped-up or slowed part is not resampled; silence of the matching media length
    // takes its place. The sample rate check also guards the division below.
    if (clip_->GetTrackType() == TrackType::AUDIO && clip_->IsScaledAt(srcTimeMs) && frame->sample_rate > 0) {
        const int rate = frame->sample_rate;
        const double mediaLength =
            clip_->GetMediaDurationOfSrcRange(static_cast<double>(srcTimeMs), frame->nb_samples * 1000.0 / rate);
        // 1024 samples at 48000 Hz last 21.33 ms; inside a segment at 2.0 they cover 42.67 ms of
        // media, so 2048 silent samples are made.
        const int count = static_cast<int>(std::lround(rate * mediaLength / 1000));
        std::shared_ptr<AVFrame> silent = NewSilentAudioAVFrame(ChannelMask(frame.get()), rate, count, frame->format);
        av_frame_copy_props(silent.get(), frame.get());
        // A new sample: the decoded frame's hardware slot does not carry over to silence.
        auto replaced = std::make_shared<MediaSample>(silent);
        replaced->SetMeta(sample->GetMeta());
        sample = replaced;
        frame = silent;
    }
    // From here on pts is in timeline milliseconds, no longer in the stream's time base.
    frame->pts = std::llround(mediaTime);
    auto meta = sample->GetMeta();
    meta->mediaTimeMs = std::llround(mediaTime);
    meta->sourceTimeMs = srcTimeMs;
    meta->rotation = track_->rotate;
    meta->trackName = clip_->GetTrackName();
    meta->clipIndex = clip_->GetIndex();
    meta->fileIndex = clip_->GetFileIndex();
    meta->fileCount = clip_->GetFileCount();
    int64_t durationMs = 0;
    // The field is written only for segments faster than the clip's minimum scale; otherwise it
    // keeps its earlier value.
    if (clip_->GetMinDisplayDurationMs(srcTimeMs, fps, &durationMs)) meta->scaledFrameDurationMs = durationMs;
}

}  // namespace vel
