/*
 * Opens a clip's first file, seeks to the clip's start and decodes its first audio track frame by
 * frame. Init sets up the asset, track, reader and output that Read depends on, so it must succeed
 * first. Clip times are in ms and are converted to the track's time base for seeking.
 */
#include "exporter/audio/audioReader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "av_toolbox/ffmpeg_util.h"
#include "exporter/video/VideoReader.h"
#include "llog/llog.h"

namespace vel {

const char kAudioReaderErrorDomain[] = "AudioReader";

namespace {
constexpr AVRational kMs{1, 1000};
constexpr int kAudioReaderError = 222;
}  // namespace

AudioReader::AudioReader(const std::shared_ptr<ExporterFileClip>& clip) : clip_(clip) {}

std::shared_ptr<Error> AudioReader::Init() {
    InitFFmpeg();
    const std::vector<std::string> files = clip_->getFiles();
    if (files.empty()) {
        LLOG(ERROR) << "music clip without a file ~~~~";
        return NewError(kAudioReaderError, kAudioReaderErrorDomain, "no audio file");
    }
    asset_ = std::make_shared<MediaAsset>(files.front());
    if (auto error = asset_->Open()) {
        LLOG(ERROR) << "asset load failed ~~~~";
        return error;
    }
    auto tracks = asset_->GetTracksOfType(AVMEDIA_TYPE_AUDIO);
    if (tracks.empty()) {
        LLOG(INFO) << "asset can not find audio track ~~~~";
        return NewError(kAudioReaderError, kAudioReaderErrorDomain, "no audio tracks");
    }
    track_ = tracks.front();
    // The backward flag makes the seek land at or before the start, so the surplus in front of it
    // is left for the first read to skip. A start of 1500 ms in a {1, 44100} track is tick 66150.
    reader_ = std::make_shared<MediaAssetReader>(asset_);
    // A failed seek leaves the reader at the file's start; the first read still skips to the start.
    reader_->SeekTo(track_->trackId, av_rescale_q(clip_->start, kMs, track_->timeBase), AVSEEK_FLAG_BACKWARD);
    output_ = std::make_shared<MediaAssetReaderFrameOutput>(track_, OutputSettings());
    reader_->AddOutput(output_);
    if (auto error = reader_->StartReading()) {
        LLOG(ERROR) << "start reader audio failed ~~~~";
        return error;
    }
    return nullptr;
}

std::shared_ptr<Error> AudioReader::Read(std::shared_ptr<MediaUnit>& unit) {
    std::shared_ptr<MediaSample> sample;
    std::shared_ptr<Error> error;
    if (firstRead_) {
        // Cleared before the read, so the skip to the start is tried once, even if it fails.
        firstRead_ = false;
        error = output_->NextSampleToTime(sample, av_rescale_q(clip_->start, kMs, track_->timeBase), kNextOnly);
    } else {
        error = output_->NextSample(sample);
    }
    // On an error the caller's unit keeps its old content; it is emptied only after a read that
    // worked.
    if (error) return error;
    unit.reset();
    if (!sample) return nullptr;
    const int64_t time = FrameTimeMs(*sample, track_->timeBase);
    // A sample exactly at the end still belongs to the clip.
    if (clip_->end < time) return nullptr;
    unit = std::make_shared<MediaUnit>(MediaUnit::kAudio, time);
    unit->samples.push_back(sample);
    return nullptr;
}

}  // namespace vel
