#include "project/StabilizerFactory.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "CameraModel/VelmoCamera.h"
#include "Source/Asset.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "Stabilization/SequenceStabilizer.h"
#include "Stabilization/SingleGyroStabilizer.h"
#include "extra_info/serializer/metadata_value.h"
#include "llog/llog.h"

namespace studio {
namespace {

constexpr int kTimingMetadata = 29;

// The camera's gyro delay and sensor sweep (milliseconds): its frames lag its gyro clock by the
// one, and its rows are read over the other.
void SetVideoTiming(kelrender::Asset& asset, kelrender::SequenceStabilizer& stabilizer) {
    const kelrender::VelmoCamera* camera = asset.GetCamera();
    kelrender::VelmoCamera::VideoTiming timing;
    if (camera != nullptr) {
        auto* video = dynamic_cast<kelrender::VideoAsset*>(&asset);
        std::optional<kelrender::VelmoCamera::VideoTiming> stated;
        if (camera->StatesVideoTiming() && asset.HasMetadata("gyro_delay_time", kTimingMetadata) &&
            asset.HasMetadata("sweep_time", kTimingMetadata)) {
            stated = kelrender::VelmoCamera::VideoTiming{
                static_cast<float>(asset.GetMetadata("gyro_delay_time").As<double>()),
                static_cast<float>(asset.GetMetadata("sweep_time").As<double>())};
        }
        timing = camera->VideoTimingOf(video ? video->GetFrameRate() : 0.0, stated);
    }
    stabilizer.SetGyroDelay(timing.gyroDelay);
    stabilizer.SetSweepTime(timing.sweepTime);
}

}  // namespace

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
    // The render core decides what a file without usable samples is drawn with.
    std::shared_ptr<kelrender::Stabilizer> stabilizer = kelrender::Source::CreateStabilizer(asset);
    if (stabilizer && stabilizer->AsSequence() && asset.IsVideo()) SetVideoTiming(asset, *stabilizer->AsSequence());
    return stabilizer;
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
