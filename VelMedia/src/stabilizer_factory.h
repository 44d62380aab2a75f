// The gyro stabiliser of a media file, shared by every media source of that file through a small
// process-wide cache keyed by the file's path. The render core decides which files get one and
// gives a video its camera's timing corrections (gyro delay and sweep time), as in the studio.
#pragma once

#include <memory>

#include "Source/StabilizerCache.h"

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

    // The file's cached stabiliser, else a new one (kelrender::Source::CreateStabilizer), cached.
    // Empty, and nothing cached, for an empty asset or a file of which no stabiliser is made. The
    // asset's camera metadata must be loaded.
    std::shared_ptr<kelrender::Stabilizer> Resolve(const std::shared_ptr<kelrender::Asset>& asset);

    // The timing corrections (milliseconds) every stabilised render of the video takes
    // (kelrender::Source::FileTiming); both untouched for an empty asset.
    static void GetStabilizerDelays(const std::shared_ptr<kelrender::VideoAsset>& asset, float& gyroDelay,
                                    float& sweepTime);

private:
    kelrender::StabilizerCache cache_;
};

// StabilizerFactory::Instance().Resolve(asset).
std::shared_ptr<kelrender::Stabilizer> GetStabilizer(const std::shared_ptr<kelrender::Asset>& asset);

}  // namespace velmedia
