// Reads the packets of one media asset and hands each to the output of its track. Whoever pulls
// reads from the file until a packet of its own track turns up and parks the others in per-track
// sinks; seeking empties the sinks and leaves a discontinuity marker in each active one.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "editor2/MediaAsset.h"
#include "editor2/MediaSample.h"
#include "editor2/utils/Error.h"

namespace vel {

class MediaAssetReaderOutput;

extern const char kMediaAssetReaderErrorDomain[];

// Marks a jump in a sink's packets; recognised by pointer identity, never decoded.
extern const std::shared_ptr<MediaSample> kDiscontinuitySample;

template <typename T>
using sp = std::shared_ptr<T>;

class MediaAssetReader : public std::enable_shared_from_this<MediaAssetReader> {
public:
    enum Status : int32_t { kNotStarted = 0, kReading = 1, kCompleted = 2, kFailed = 3 };

    struct Sink {
        bool hasOutput = false;
        bool active = false;
        std::shared_ptr<Error> error;
        std::list<std::shared_ptr<MediaSample>> packets;
        std::mutex mutex;
    };

    explicit MediaAssetReader(const std::shared_ptr<MediaAsset>& asset);
    ~MediaAssetReader();
    MediaAssetReader(const MediaAssetReader&) = delete;
    MediaAssetReader& operator=(const MediaAssetReader&) = delete;

    Status GetStatus();
    // At most one output per track (a second one is a fatal check).
    void AddOutput(const std::shared_ptr<MediaAssetReaderOutput>& output);
    void RemoveOutput(const std::shared_ptr<MediaAssetReaderOutput>& output);
    // The first attach error of any sink, in track order, or null.
    std::shared_ptr<Error> StartReading();
    std::shared_ptr<Error> SeekTo(int streamIndex, int64_t timestamp, int flags);
    // The outputs' pull: parked packets of the track, or the next one read from the file.
    std::shared_ptr<Error> AppendOutputSample(int trackId, std::vector<std::shared_ptr<MediaSample>>& samples);
    bool IsTrackEnd(int trackId);

    // Parked packets of a track (tests and diagnostics).
    size_t ParkedPacketCount(int trackId);

private:
    void Park(const std::shared_ptr<Sink>& sink, const std::shared_ptr<MediaSample>& sample);

    Status status_ = kNotStarted;
    bool endOfFile_ = false;
    std::shared_ptr<MediaAsset> asset_;
    std::map<int32_t, std::shared_ptr<Sink>> sinks_;
    std::mutex sinksMutex_;
    std::mutex readMutex_;
};

}  // namespace vel
