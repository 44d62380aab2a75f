// Reads the audio of one background-music clip, decoded, from the clip's start to its end.
#pragma once

#include <memory>

#include "editor2/MediaAsset.h"
#include "editor2/reader/MediaAssetReader.h"
#include "editor2/reader/MediaAssetReaderOutput.h"
#include "editor2/utils/Error.h"
#include "exporter/util/ExporterFileClip.h"
#include "exporter/video/MediaUnit.h"

namespace vel {

extern const char kAudioReaderErrorDomain[];

class AudioReader {
public:
    explicit AudioReader(const std::shared_ptr<ExporterFileClip>& clip);

    // Opens the clip's first file and its first audio track (error 222 "no audio tracks").
    std::shared_ptr<Error> Init();
    // The next audio unit with one sample; emptied once the clip is over.
    std::shared_ptr<Error> Read(std::shared_ptr<MediaUnit>& unit);
    std::shared_ptr<MediaAssetTrack> GetTrack() { return track_; }

private:
    bool firstRead_ = true;
    std::shared_ptr<ExporterFileClip> clip_;
    std::shared_ptr<MediaAsset> asset_;
    std::shared_ptr<MediaAssetReader> reader_;
    std::shared_ptr<MediaAssetTrack> track_;
    std::shared_ptr<MediaAssetReaderFrameOutput> output_;
};

}  // namespace vel
