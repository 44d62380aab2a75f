// Reads the two lens files of one recording in step: a video unit holds a frame of each file with
// the same time in ms; frames without a partner are dropped. Audio comes from the first file.
#pragma once

#include <string>

#include "exporter/video/SingleVideoReader.h"

namespace vel {

class CoupleVideoReader : public VideoReader {
public:
    CoupleVideoReader(const std::string& path1, const std::string& path2, bool withAudio);
    CoupleVideoReader(const std::string& path1, const std::string& path2, int64_t startMs, int64_t endMs,
                      bool withAudio);

    // The output-setting callback runs once, for the first file; the second file gets its result.
    std::shared_ptr<Error> Init(bool softwareDecoding) override;
    std::shared_ptr<Error> NextUnit(std::shared_ptr<MediaUnit>& unit) override;
    // Those of the first file.
    std::shared_ptr<MediaAssetTrack> GetVideoTrack() override;
    std::shared_ptr<MediaAssetTrack> GetAudioTrack() override;

    // The readers of the first and the second file, for inspection; empty before Init.
    std::shared_ptr<SingleVideoReader> GetFirstReader() const { return reader1_; }
    std::shared_ptr<SingleVideoReader> GetSecondReader() const { return reader2_; }

private:
    // Reads the next frame of one file and its time, or ends the video at the file's end.
    std::shared_ptr<Error> ReadFrame(SingleVideoReader& reader, std::shared_ptr<MediaSample>& sample, int64_t& timeMs);

    bool withAudio_;
    bool hasRange_;
    int64_t startMs_ = 0;
    int64_t endMs_ = 0;
    // Frame pairs given out so far, against the first file's frame limit.
    int64_t pairs_ = 0;
    std::string path1_;
    std::string path2_;
    UnitClock clock_;
    std::shared_ptr<MediaSample> held1_;
    std::shared_ptr<MediaSample> held2_;
    std::shared_ptr<SingleVideoReader> reader1_;
    std::shared_ptr<SingleVideoReader> reader2_;
    bool callbackSet_ = false;
    OutputSettings capturedSettings_;
};

}  // namespace vel
