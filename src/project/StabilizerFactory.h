// The gyro stabiliser of each media file, built once per path and shared by every render of
// that file: preview, exports, still exports and the metadata cache. Any thread. A video's
// stabiliser gets its camera's gyro delay and sensor sweep. A render that sets a mode draws with
// its own stabiliser of the file's (ForRender), so that its setting reaches no other render.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "Source/StabilizerCache.h"

namespace kelrender {
class Asset;
class Stabilizer;
}  // namespace kelrender

namespace studio {

class StabilizerFactory {
public:
    static StabilizerFactory* instance();

    // Empty, and not remembered, for a file the render core makes no stabiliser of
    // (kelrender::Source::CreateStabilizer), as in the plug-in.
    std::shared_ptr<kelrender::Stabilizer> Resolve(const std::shared_ptr<kelrender::Asset>& asset);
    std::shared_ptr<kelrender::Stabilizer> Resolve(kelrender::Asset* asset);

    // One render's own stabiliser of the file's: a video's with a mode of its own over the file's
    // loaded samples, a photo's as it is; empty for none.
    static std::shared_ptr<kelrender::Stabilizer> ForRender(const std::shared_ptr<kelrender::Stabilizer>& file);
    // The smoothing mode of a video render with or without the direction lock: kite-mode footage
    // always takes the lock's.
    static int DirectionLockMode(kelrender::Asset& asset, bool lock);

    size_t CachedCount();
    bool IsCached(const std::string& path);

private:
    StabilizerFactory();

    kelrender::StabilizerCache cache_;
};

}  // namespace studio
