// The stabilisers of files, one per path, made through Source::CreateStabilizer and shared by every
// render of the file, so that a file's samples are read and filtered once. The least recently used
// go first when the cache is full; a stabiliser a render still holds lives on. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kelrender {

class Asset;
class Stabilizer;

class StabilizerCache {
public:
    // Holds `capacity` entries at most (at least one).
    explicit StabilizerCache(size_t capacity);

    // The file's stabiliser, made on the first call for its path; empty, and not remembered, for a
    // file Source::CreateStabilizer makes none of (so a later call asks again). Making one reads
    // the file under the cache's lock: calls for the same file wait for the first.
    std::shared_ptr<Stabilizer> Resolve(Asset* asset);

    size_t Size();
    bool Holds(const std::string& path);

private:
    struct Entry {
        uint64_t lastUse = 0;
        std::shared_ptr<Stabilizer> stabilizer;
    };

    std::mutex mutex_;
    const size_t capacity_;
    std::map<std::string, Entry> entries_;
    // Orders the uses; two uses never share a tick.
    uint64_t clock_ = 0;
};

}  // namespace kelrender
