// Reads one media file of an export clip: its first video track and, when asked, its first audio
// track, interleaved by time, within the clip's range.
#pragma once

#include <string>

#include "editor2/reader/MediaAssetReader.h"
#include "editor2/reader/MediaAssetReaderOutput.h"
#include "exporter/video/VideoReader.h"

namespace vel {

extern const char kSingleVideoReaderErrorDomain[];

class SingleVideoReader : public VideoReader {
public:
    SingleVideoReader(const std::string& path, bool withAudio);
    // Units of the half-open span [startMs, endMs): from the first frame at or after startMs,
    // round((endMs - startMs) * fps / 1000) frames, and the audio up to where those frames end.
    SingleVideoReader(const std::string& path, int64_t startMs, int64_t endMs, bool withAudio);

    std::shared_ptr<Error> Init(bool softwareDecoding) override;
    std::shared_ptr<Error> NextUnit(std::shared_ptr<MediaUnit>& unit) override;
    std::shared_ptr<MediaAssetTrack> GetVideoTrack() override { return videoTrack_; }
    std::shared_ptr<MediaAssetTrack> GetAudioTrack() override { return audioTrack_; }

    // The next decoded sample of the track, or none at its end.
    std::shared_ptr<Error> ReadVideoSample(std::shared_ptr<MediaSample>& sample);
    std::shared_ptr<Error> ReadAudioSample(std::shared_ptr<MediaSample>& sample);

    // The video decoding output, for inspection; empty before Init.
    std::shared_ptr<MediaAssetReaderFrameOutput> GetVideoOutput() const { return videoOutput_; }

    // The audio step of NextUnit on the caller's clock and end: sets `unit` to the next audio
    // unit, or marks the audio ended and leaves it.
    std::shared_ptr<Error> AudioStep(UnitClock& clock, bool hasRange, int64_t endMs, std::shared_ptr<MediaUnit>& unit);

    // After Init: the number of frames the range holds (-1 without a range, or a known and
    // constant frame rate, when the end time alone limits), and where the range's frames end in ms.
    int64_t FrameLimit() const { return frameLimit_; }
    int64_t RangeEndMs() const { return rangeEndMs_; }
    // After Init: the frames the file's index promises for the span (-1 when it tells nothing);
    // only the error's text counts them.
    int64_t ExpectedFrames() const { return expectedFrames_; }
    // With a range: whether a frame at `timeMs`, after `framesBefore` frames of the span, lies past
    // its end.
    bool PastRange(int64_t framesBefore, int64_t timeMs) const;
    // At the video's end: an error when the file no longer holds the media data its index lists,
    // or is shorter than when it was opened (cut or emptied, were it by its last frame only), so
    // that a short source never passes for a whole one. How many frames came does not decide: an
    // edit list, a variable rate or a re-muxed index make a sound file's counts differ.
    std::shared_ptr<Error> CheckEnded(int64_t framesRead, int64_t expectedFrames) const;

private:
    std::shared_ptr<Error> ReadSample(const std::shared_ptr<MediaAssetReaderFrameOutput>& output, bool& firstPending,
                                      std::shared_ptr<MediaSample>& sample);
    // One step of NextUnit on one track: the next unit of `type`, or the end of that track.
    std::shared_ptr<Error> TrackStep(const std::shared_ptr<MediaAssetReaderFrameOutput>& output, bool& firstPending,
                                     int type, UnitClock& clock, bool hasRange, int64_t endMs,
                                     std::shared_ptr<MediaUnit>& unit);

    bool withAudio_;
    bool hasRange_;
    std::string path_;
    int64_t startMs_ = 0;
    int64_t endMs_ = 0;
    int64_t frameLimit_ = -1;
    int64_t expectedFrames_ = -1;
    int64_t rangeEndMs_ = 0;
    int64_t openedSize_ = -1;
    int64_t videoFrames_ = 0;
    UnitClock clock_;
    bool firstVideoReadPending_ = true;
    bool firstAudioReadPending_ = true;
    std::shared_ptr<MediaAsset> asset_;
    std::shared_ptr<MediaAssetReader> reader_;
    std::shared_ptr<MediaAssetTrack> videoTrack_;
    std::shared_ptr<MediaAssetReaderFrameOutput> videoOutput_;
    std::shared_ptr<MediaAssetTrack> audioTrack_;
    std::shared_ptr<MediaAssetReaderFrameOutput> audioOutput_;
};

}  // namespace vel
