// The gyro stabiliser of a media file, shared by every media source of that file through a small
// process-wide cache keyed by the file's path. A new stabiliser of a video gets the camera's
// timing corrections (gyro delay and sweep time) from the file or from fixed values per camera
// model and frame rate.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kelrender {
class Asset;
class Stabilizer;
class VideoAsset;
}  // namespace kelrender

namespace velmedia {

class StabilizerFactory {
public:
    // The cache trims to `capacity` entries before it adds one, so it holds capacity + 1 at most.
    explicit StabilizerFactory(int capacity);

    // The process-wide factory (capacity 5), made on first use.
    static StabilizerFactory& Instance();

    // The file's cached stabiliser, else a new one (the sequence stabiliser over the file's gyro
    // records, else the single-orientation one of its "gyro" entry), cached. Empty, and nothing
    // cached, for an empty asset, a file without a gyro frame or one of which no stabiliser can be
    // made. The asset's camera metadata must be loaded.
    std::shared_ptr<kelrender::Stabilizer> Resolve(const std::shared_ptr<kelrender::Asset>& asset);

    // The fixed timing corrections (milliseconds) of the camera and frame rate; both untouched for
    // a camera without fixed values.
    static void GetStabilizerDelays(const std::shared_ptr<kelrender::VideoAsset>& asset, float& gyroDelay,
                                    float& sweepTime);

private:
    struct CacheEntry {
        int64_t lastUse = 0;  // steady-clock ticks of 0.1 us
        std::shared_ptr<kelrender::Stabilizer> stabilizer;
    };

    void EvictLeastRecentlyUsed();

    std::mutex mutex_;
    int capacity_ = 0;
    std::map<std::string, CacheEntry> cache_;
};

// StabilizerFactory::Instance().Resolve(asset).
std::shared_ptr<kelrender::Stabilizer> GetStabilizer(const std::shared_ptr<kelrender::Asset>& asset);

}  // namespace velmedia
