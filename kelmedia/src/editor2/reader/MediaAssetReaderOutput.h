// The consumer's end of the media asset reader for one track: packet samples one at a time, or
// (the frame output) decoded frames, with a timed pull that positions the output after a seek.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "editor2/MediaAsset.h"
#include "editor2/MediaSample.h"
#include "editor2/utils/Error.h"
#include "editor2/utils/SettingKeys.h"

namespace vel {

class FFmpegDecoder;
class MediaAssetReader;

extern const char kMediaAssetReaderFrameOutputErrorDomain[];

enum SampleSearchMode : int {
    kNextOrPrevious = 0,
    kNextOnly = 1,
    kPreviousOrNext = 2,
    kPreviousOnly = 3,
};

class MediaAssetReaderOutput {
public:
    explicit MediaAssetReaderOutput(const std::shared_ptr<MediaAssetTrack>& track);
    virtual ~MediaAssetReaderOutput();

    // Null sample and null error at the end of the track; the discontinuity marker is reported as
    // kDiscontinuousPacketError.
    virtual std::shared_ptr<Error> NextSample(std::shared_ptr<MediaSample>& sample);
    // The end of the packet input (frames still inside a decoder are not looked at).
    virtual bool IsEnd();
    virtual int GetFormat();
    virtual void Flush();
    virtual std::shared_ptr<Error> GetError();

    std::shared_ptr<MediaAssetTrack> GetTrack() const { return track_; }
    bool IsReaderEnd();
    std::shared_ptr<Error> FeedPacket(std::vector<std::shared_ptr<MediaSample>>& samples);
    // Drops queued packets that cannot contribute to the frame at `target` (track time base).
    std::shared_ptr<Error> FeedAndDropPacketsForSample(int64_t target, bool& found, bool& dropped);

    // Set by MediaAssetReader::AddOutput; cleared by RemoveOutput, or by an owner that pools the
    // output for a later reader.
    void SetReader(const std::weak_ptr<MediaAssetReader>& reader) { reader_ = reader; }
    void ResetReader() { reader_.reset(); }

protected:
    std::shared_ptr<MediaAssetTrack> track_;
    std::weak_ptr<MediaAssetReader> reader_;
    std::list<std::shared_ptr<MediaSample>> packets_;
    std::mutex mutex_;

private:
    std::shared_ptr<Error> NextSampleLocked(std::shared_ptr<MediaSample>& sample);
};

class MediaAssetReaderFrameOutput : public MediaAssetReaderOutput {
public:
    MediaAssetReaderFrameOutput(const std::shared_ptr<MediaAssetTrack>& track, const OutputSettings& settings);
    ~MediaAssetReaderFrameOutput() override;

    // Decoded frames; a read error is returned after the frames still in the decoder.
    std::shared_ptr<Error> NextSample(std::shared_ptr<MediaSample>& sample) override;
    int GetFormat() override;
    void Flush() override;
    // Opens the decoder on first use and keeps its result.
    std::shared_ptr<Error> GetError() override;

    // Positions the output at `target` (track time base) and returns the frame the mode picks. A
    // decoded later frame that is not returned is handed out by the next NextSample.
    std::shared_ptr<Error> NextSampleToTime(std::shared_ptr<MediaSample>& sample, int64_t target,
                                            SampleSearchMode mode);
    void PostProcessOutSample(const std::shared_ptr<MediaSample>& sample);

    const OutputSettings& GetSettings() const { return settings_; }
    const FFmpegDecoder* GetDecoder() const { return decoder_.get(); }

private:
    std::unique_ptr<FFmpegDecoder> decoder_;
    std::deque<std::shared_ptr<MediaSample>> frames_;
    OutputSettings settings_;
    bool decoderEnded_ = false;
    bool opened_ = false;
    std::shared_ptr<Error> openError_;
    bool colorRangeFixLogged_ = false;
    // A read error met mid-track: handed out once the decoder has given up its frames.
    std::shared_ptr<Error> readError_;
};

}  // namespace vel
