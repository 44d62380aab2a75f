/*
 * Keeps one stabiliser per asset URI in a map that one mutex guards. Resolve answers from the map,
 * or makes the stabiliser while it still holds the lock. Each use stamps its entry with the next
 * tick of a counter, and the lowest stamps go first when room is needed.
 */
#include "Source/StabilizerCache.h"

#include <algorithm>
#include <vector>

#include "Source/Asset.h"
#include "Source/Source.h"

namespace kelrender {

StabilizerCache::StabilizerCache(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

std::shared_ptr<Stabilizer> StabilizerCache::Resolve(Asset* asset) {
    if (asset == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string key = asset->GetUri();
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        // A hit counts as a use, so files asked for often stay.
        found->second.lastUse = ++clock_;
        return found->second.stabilizer;
    }
    std::shared_ptr<Stabilizer> stabilizer = Source::CreateStabilizer(*asset);
    if (!stabilizer) return nullptr;
    // Room is made only once a stabiliser exists, so a file that yields none pushes nothing out.
    if (entries_.size() >= capacity_) {
        // The least recently used first, until one more fits.
        std::vector<std::pair<uint64_t, std::string>> byUse;
        byUse.reserve(entries_.size());
        for (const auto& [path, entry] : entries_) byUse.emplace_back(entry.lastUse, path);
        std::sort(byUse.begin(), byUse.end());
        for (const auto& use : byUse) {
            if (entries_.size() < capacity_) break;
            entries_.erase(use.second);
        }
    }
    entries_[key] = Entry{++clock_, stabilizer};
    return stabilizer;
}

size_t StabilizerCache::Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

bool StabilizerCache::Holds(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.count(path) != 0;
}

}  // namespace kelrender
