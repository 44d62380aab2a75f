/*
 * Opens a file, seeks to the start of the range and hands out decoded samples as units. Init fixes
 * the limits of the span and sets up the outputs, so it must succeed before anything is read.
 * NextUnit lets the clock choose a track, and TrackStep reads one sample through ReadSample, then
 * either wraps it in a unit or marks the track ended. A video track that runs out before the range
 * does goes through CheckEnded, which tells a normal end from a file that has shrunk. A pair
 * reader bypasses NextUnit and calls the sample reads, AudioStep and the limit checks itself.
 */
#include "exporter/video/SingleVideoReader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cmath>

#include "av_toolbox/ffmpeg_util.h"
#include "llog/llog.h"

namespace vel {

const char kSingleVideoReaderErrorDomain[] = "SingleVideoReader";

namespace {
constexpr AVRational kMs{1, 1000};
constexpr int kSourceEndedEarly = 226;

// The frames the track's index lists from `startMs` on; -1 when it lists neither a count nor a
// duration.
int64_t IndexedFramesFrom(const MediaAssetTrack& track, int64_t startMs) {
    const AVRational rate = track.frameRate;
    if (rate.num <= 0 || rate.den <= 0) return -1;
    int64_t frames = track.frameCount;
    if (frames <= 0 && track.duration > 0 && track.timeBase.num > 0 && track.timeBase.den > 0) {
        // Without a count, the duration is measured in frame periods: 10 s at 30 fps gives 300.
        frames = av_rescale_q(track.duration, track.timeBase, av_inv_q(rate));
    }
    if (frames <= 0) return -1;
    // Frames ahead of the start are taken off: with 300 frames at 30 fps and a start of 1000 ms,
    // 30 lie before it and 270 remain. A start past the last frame gives 0, not a negative number
    // that would read as unknown.
    const int64_t before = std::max<int64_t>(0, std::llround(double(startMs) * rate.num / (1000.0 * rate.den)));
    return std::max<int64_t>(0, frames - before);
}
}  // namespace

SingleVideoReader::SingleVideoReader(const std::string& path, bool withAudio)
    : withAudio_(withAudio), hasRange_(false), path_(path) {}

SingleVideoReader::SingleVideoReader(const std::string& path, int64_t startMs, int64_t endMs, bool withAudio)
    : withAudio_(withAudio), hasRange_(true), path_(path), startMs_(startMs), endMs_(endMs) {}

std::shared_ptr<Error> SingleVideoReader::Init(bool softwareDecoding) {
    InitFFmpeg();
    asset_ = std::make_shared<MediaAsset>(path_);
    if (auto error = asset_->Open()) {
        LLOG(ERROR) << "asset load failed ~~~~";
        return error;
    }
    auto videoTracks = asset_->GetTracksOfType(AVMEDIA_TYPE_VIDEO);
    if (videoTracks.empty()) {
        LLOG(ERROR) << "asset can not find video track ~~~~";
        return NewError(222, kSingleVideoReaderErrorDomain, "no video tracks");
    }
    videoTrack_ = videoTracks.front();
    // Remembered so that CheckEnded can notice a file that got shorter while it was being read.
    openedSize_ = asset_->GetSize();
    // The requested end stands unless the frame count below replaces it.
    rangeEndMs_ = endMs_;
    const AVRational rate = videoTrack_->frameRate;
    // At a variable rate frames counted at the average rate say nothing of where the span ends.
    const bool constantRate = av_cmp_q(rate, videoTrack_->baseFrameRate) == 0;
    if (hasRange_ && constantRate && rate.num > 0 && rate.den > 0 && endMs_ > startMs_) {
        // Counting frames rather than comparing rounded times keeps a frame that lands exactly
        // on the end out of the span at every rate.
        frameLimit_ = std::llround(double(endMs_ - startMs_) * rate.num / (1000.0 * rate.den));
        rangeEndMs_ = startMs_ + std::llround(double(frameLimit_) * 1000.0 * rate.den / rate.num);
    }
    expectedFrames_ = IndexedFramesFrom(*videoTrack_, hasRange_ ? startMs_ : 0);
    // The index counts up to the end of the file, so the span's own limit caps it; -1 on either
    // side means unknown and must not win the minimum.
    if (expectedFrames_ >= 0 && frameLimit_ >= 0) expectedFrames_ = std::min(expectedFrames_, frameLimit_);
    if (withAudio_) {
        auto audioTracks = asset_->GetTracksOfType(AVMEDIA_TYPE_AUDIO);
        // A missing audio track is no error: audioOutput_ stays empty, and the first audio step
        // then ends the audio.
        if (audioTracks.empty()) {
            LLOG(INFO) << "asset can not find audio track ~~~~";
        } else {
            audioTrack_ = audioTracks.front();
        }
    }
    reader_ = std::make_shared<MediaAssetReader>(asset_);
    if (hasRange_) {
        // A failed seek leaves the reader where it stands; the first read still skips to the start.
        reader_->SeekTo(videoTrack_->trackId, av_rescale_q(startMs_, kMs, videoTrack_->timeBase), AVSEEK_FLAG_BACKWARD);
    }
    OutputSettings videoSettings;
    // These defaults are set before the callback runs, so the callback can override them.
    videoSettings[OutputSettingKey::kEnableVideoHwaccel] = !softwareDecoding;
    videoSettings[OutputSettingKey::kCopyVideoHwaccel] = false;
    if (outputSettingCallback_) outputSettingCallback_(videoSettings);
    videoOutput_ = std::make_shared<MediaAssetReaderFrameOutput>(videoTrack_, videoSettings);
    reader_->AddOutput(videoOutput_);
    if (audioTrack_) {
        audioOutput_ = std::make_shared<MediaAssetReaderFrameOutput>(audioTrack_, OutputSettings());
        reader_->AddOutput(audioOutput_);
    }
    // Comes after both outputs have been added and the seek has been made.
    if (auto error = reader_->StartReading()) {
        LLOG(ERROR) << "start reader video failed ~~~~";
        return error;
    }
    return nullptr;
}

std::shared_ptr<Error> SingleVideoReader::ReadSample(const std::shared_ptr<MediaAssetReaderFrameOutput>& output,
                                                     bool& firstPending, std::shared_ptr<MediaSample>& sample) {
    sample.reset();
    // A track without an output looks like one that has run out: no sample and no error.
    if (!output) return nullptr;
    // Each track has its own flag, because the single seek above leaves both of them to skip ahead
    // to the start on their first read.
    if (hasRange_ && firstPending) {
        // Drops the frames between the key frame the seek found and the start.
        firstPending = false;
        // The first sample whose time, in whole ms as the range and the end test count it, is at
        // or after the start: a trim set on a frame's rounded time keeps that frame.
        const int64_t target =
            av_rescale_q_rnd(2 * startMs_ - 1, AVRational{1, 2000}, output->GetTrack()->timeBase, AV_ROUND_UP);
        // The target lies half a millisecond before the start. For a start of 67 ms in a 1/30000
        // time base it is tick 1995, so the frame at tick 2000 (66.67 ms, rounded to 67) is kept;
        // 67 ms taken exactly would be tick 2010 and lose it.
        return output->NextSampleToTime(sample, target, kNextOnly);
    }
    return output->NextSample(sample);
}

std::shared_ptr<Error> SingleVideoReader::ReadVideoSample(std::shared_ptr<MediaSample>& sample) {
    return ReadSample(videoOutput_, firstVideoReadPending_, sample);
}

std::shared_ptr<Error> SingleVideoReader::ReadAudioSample(std::shared_ptr<MediaSample>& sample) {
    return ReadSample(audioOutput_, firstAudioReadPending_, sample);
}

std::shared_ptr<Error> SingleVideoReader::TrackStep(const std::shared_ptr<MediaAssetReaderFrameOutput>& output,
                                                    bool& firstPending, int type, UnitClock& clock, bool hasRange,
                                                    int64_t endMs, std::shared_ptr<MediaUnit>& unit) {
    const bool video = type == MediaUnit::kVideo;
    std::shared_ptr<MediaSample> sample;
    if (auto error = ReadSample(output, firstPending, sample)) return error;
    const int64_t time = sample ? FrameTimeMs(*sample, output->GetTrack()->timeBase) : 0;
    // Video is measured against this reader's own limits, and endMs counts for audio alone.
    const bool beyond = hasRange && (video ? PastRange(videoFrames_, time) : time >= endMs);
    if (!sample || beyond) {
        video ? clock.EndVideo() : clock.EndAudio();
        // Reaching the end of the range is a normal finish. The file is checked just when the
        // video samples run out first.
        return video && !beyond ? CheckEnded(videoFrames_, expectedFrames_) : nullptr;
    }
    // Counted after the range test, which needs the number of frames before this one.
    // ReadVideoSample doesn't count, so its callers pass their own number to PastRange and
    // CheckEnded.
    if (video) ++videoFrames_;
    (video ? clock.lastVideoMs : clock.lastAudioMs) = time;
    unit = std::make_shared<MediaUnit>(type, time);
    unit->samples.push_back(sample);
    return nullptr;
}

bool SingleVideoReader::PastRange(int64_t framesBefore, int64_t timeMs) const {
    // Either test ends the span. With a limit of 30 the 31st frame is past the end whatever its
    // time; when frames are missing and the count isn't reached, the time decides.
    return timeMs >= rangeEndMs_ || (frameLimit_ >= 0 && framesBefore >= frameLimit_);
}

std::shared_ptr<Error> SingleVideoReader::CheckEnded(int64_t framesRead, int64_t expectedFrames) const {
    const int64_t size = asset_ ? asset_->GetSize() : -1;
    // An unknown size passes without an error, and testing it first keeps a null asset_ from being
    // used. A file opened at 1000 bytes with its indexed data ending at 900 fails at 950: the data
    // would fit, but the file has shrunk.
    if (size < 0 || (size >= asset_->GetIndexedDataEnd() && size >= openedSize_)) return nullptr;
    LLOG(ERROR) << "video ended after " << framesRead << " of " << expectedFrames << " frames, the file holding "
                << size << " bytes: " << path_;
    // The expected number appears just when it exceeds the frames read: 298 of 300 is spelled out,
    // while an unknown -1 leaves the plain count.
    const std::string counted = framesRead < expectedFrames
                                    ? std::to_string(framesRead) + " of " + std::to_string(expectedFrames)
                                    : std::to_string(framesRead);
    return NewError(kSourceEndedEarly, kSingleVideoReaderErrorDomain,
                    "The source file ended early (" + counted + " frames): " + path_);
}

// The clock is a parameter so that a pair reader can step the audio on its own clock; this
// reader's clock_ then stays untouched.
std::shared_ptr<Error> SingleVideoReader::AudioStep(UnitClock& clock, bool hasRange, int64_t endMs,
                                                    std::shared_ptr<MediaUnit>& unit) {
    return TrackStep(audioOutput_, firstAudioReadPending_, MediaUnit::kAudio, clock, hasRange, endMs, unit);
}

std::shared_ptr<Error> SingleVideoReader::NextUnit(std::shared_ptr<MediaUnit>& unit) {
    while (!clock_.Ended()) {
        std::shared_ptr<MediaUnit> next;
        auto error = clock_.AudioTurn() ? AudioStep(clock_, hasRange_, rangeEndMs_, next)
                                        : TrackStep(videoOutput_, firstVideoReadPending_, MediaUnit::kVideo, clock_,
                                                    hasRange_, rangeEndMs_, next);
        if (error) return error;
        // No unit and no error means that the chosen track has just ended, so the loop turns to
        // the other one. Once both have ended, `unit` keeps the value the caller passed in.
        if (next) {
            unit = next;
            return nullptr;
        }
    }
    return nullptr;
}

}  // namespace vel
