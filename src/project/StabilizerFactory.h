// The gyro stabiliser of each media file, built once per path and shared by every render of
// that file: preview, exports, still exports and the metadata cache. Any thread. A video's
// stabiliser gets its camera's gyro delay and sensor sweep. A render that sets a mode draws with
// its own stabiliser of the file's (ForRender), so that its setting reaches no other render.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kelrender {
class Asset;
class Stabilizer;
}  // namespace kelrender

namespace studio {

class StabilizerFactory {
public:
    static StabilizerFactory* instance();

    // Empty, and not remembered, when the asset has no camera record or no usable gyro data.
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
    struct Entry {
        int64_t lastUse = 0;
        std::shared_ptr<kelrender::Stabilizer> stabilizer;
    };

    StabilizerFactory() = default;
    // Drops the least recently used entries until one more fits.
    void Evict();
    std::shared_ptr<kelrender::Stabilizer> Build(kelrender::Asset& asset);

    std::mutex mutex_;
    const size_t capacity_ = 32;
    std::map<std::string, Entry> cache_;
    // Orders the uses; ties cannot happen, the key order would break them.
    int64_t clock_ = 0;
};

}  // namespace studio
