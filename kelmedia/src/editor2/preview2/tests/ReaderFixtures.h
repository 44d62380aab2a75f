// Clips over the generated test media, placed on tracks, and small readers of their samples.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestMedia.h"
#include "editor2/MediaSample.h"
#include "editor2/preview2/FileClip.h"
#include "editor2/preview2/FileClipFrameReader.h"
#include "editor2/preview2/FileSource.h"
#include "editor2/preview2/RenderTrack.h"

namespace vel_testing {


std::shared_ptr<vel::FileClip> MakeClip(const std::vector<std::string>& uris, int64_t srcStart, int64_t srcEnd,
                                        vel::TrackType type, const std::vector<vel::TimeScale>& scales = {},
                                        int64_t endCutscenes = 0, double minScale = 0);
std::shared_ptr<vel::FileClip> MakeClip(TestMedia media, int64_t srcStart, int64_t srcEnd, vel::TrackType type,
                                        const std::vector<vel::TimeScale>& scales = {}, int64_t endCutscenes = 0,
                                        double minScale = 0);
// A track of the clips, laid end to end.
std::shared_ptr<vel::RenderTrack> MakeTrack(vel::TrackType type, const std::vector<std::shared_ptr<vel::Clip>>& clips);

// The picture's frame index (see vel_testing::ReadFrameIndex), -1 when unreadable.
int FrameIndexOf(const std::shared_ptr<vel::MediaSample>& sample);

// One reader bound alone to a source of its own, prepared and connected.
struct SoloReader {
    explicit SoloReader(const std::shared_ptr<vel::FileClip>& clip, vel::DecoderPool* pool = nullptr,
                        const vel::OutputSettings& options = {});
    ~SoloReader();
    std::shared_ptr<vel::Error> prepareError;
    std::unique_ptr<vel::FileClipFrameReader> reader;
    std::unique_ptr<vel::FileSource> source;
    // Every sample up to the end of the clip (or the first error).
    std::vector<std::shared_ptr<vel::MediaSample>> ReadAll(std::shared_ptr<vel::Error>* error = nullptr);
};

}  // namespace vel_testing
