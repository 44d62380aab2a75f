#include "project/StabilizerFactory.h"

#include <algorithm>
#include <vector>

#include "Source/Asset.h"
#include "Source/Source.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Stabilization/SingleGyroStabilizer.h"
#include "llog/llog.h"

namespace studio {

StabilizerFactory* StabilizerFactory::instance() {
    static StabilizerFactory factory;
    return &factory;
}

std::shared_ptr<kelrender::Stabilizer> StabilizerFactory::Resolve(const std::shared_ptr<kelrender::Asset>& asset) {
    return Resolve(asset.get());
}

std::shared_ptr<kelrender::Stabilizer> StabilizerFactory::Resolve(kelrender::Asset* asset) {
    if (!asset) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string key = asset->GetUri();
    auto found = cache_.find(key);
    if (found != cache_.end()) {
        found->second.lastUse = ++clock_;
        return found->second.stabilizer;
    }
    std::shared_ptr<kelrender::Stabilizer> stabilizer = Build(*asset);
    if (!stabilizer) return nullptr;
    if (cache_.size() >= capacity_) Evict();
    cache_[key] = Entry{++clock_, stabilizer};
    return stabilizer;
}

std::shared_ptr<kelrender::Stabilizer> StabilizerFactory::Build(kelrender::Asset& asset) {
    if (!asset.GetCamera()) return nullptr;
    // The render core decides what a file without usable samples is drawn with, and gives a video
    // its camera's timing.
    return kelrender::Source::CreateStabilizer(asset);
}

std::shared_ptr<kelrender::Stabilizer> StabilizerFactory::ForRender(
    const std::shared_ptr<kelrender::Stabilizer>& file) {
    kelrender::SequenceStabilizer* sequence = file ? file->AsSequence() : nullptr;
    if (!sequence) return file;
    return sequence->WithMode(sequence->GetMode());
}

int StabilizerFactory::DirectionLockMode(kelrender::Asset& asset, bool lock) {
    return lock || asset.IsKiteStatusMode() ? 1 : 0;
}

void StabilizerFactory::Evict() {
    std::vector<std::pair<int64_t, std::string>> byUse;
    for (const auto& entry : cache_) byUse.emplace_back(entry.second.lastUse, entry.first);
    // Stable: equal times keep the key order of the map.
    std::stable_sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& use : byUse) {
        if (cache_.size() < capacity_) break;
        cache_.erase(use.second);
    }
}

size_t StabilizerFactory::CachedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_.size();
}

bool StabilizerFactory::IsCached(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_.count(path) != 0;
}

}  // namespace studio
