#include "stabilizer_factory.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "CameraModel/VelmoCamera.h"
#include "Source/Asset.h"
#include "Source/Source.h"
#include "Source/VideoAsset.h"
#include "Stabilization/SequenceStabilizer.h"
#include "extra_info/file_source.h"
#include "extra_info/http_source.h"
#include "extra_info/io_tool.h"
#include "llog/llog.h"

namespace velmedia {
namespace {

constexpr uint8_t kGyroFrame = 3;

int64_t Now() {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Bytes of the gyro frame of the file's trailer; 0 for trailers older than version 2 or without
// that frame.
int64_t GyroFrameSize(const kelrender::Asset& asset) {
    const kelrender::Uri& uri = asset.GetParsedUri();
    std::unique_ptr<extra_info::IOSource> source;
    if (uri.IsHttp()) {
        source = std::make_unique<extra_info::HttpSource>(uri.text);
    } else {
        source = std::make_unique<extra_info::FileSource>(uri.path);
    }
    extra_info::IOTool trailer(source.get());
    if (trailer.SetupReader() != 0 || trailer.GetVersion() < 2) return 0;
    extra_info::FrameInfo info;
    if (trailer.ReadFrameInfo(kGyroFrame, info) != 0 || info.size < 0) return 0;
    return info.size;
}

}  // namespace

StabilizerFactory::StabilizerFactory(int capacity) : capacity_(capacity) {}

StabilizerFactory& StabilizerFactory::Instance() {
    static StabilizerFactory* factory = new StabilizerFactory(5);  // lives until the process ends
    return *factory;
}

void StabilizerFactory::GetStabilizerDelays(const std::shared_ptr<kelrender::VideoAsset>& asset, float& gyroDelay,
                                            float& sweepTime) {
    if (!asset) {
        LLOG(ERROR) << "Failed to read delay times because empty asset.";
        return;
    }
    const kelrender::VelmoCamera* camera = asset->GetCamera();
    if (camera != nullptr) camera->FixedVideoTiming(asset->GetFrameRate(), gyroDelay, sweepTime);
}

std::shared_ptr<kelrender::Stabilizer> StabilizerFactory::Resolve(const std::shared_ptr<kelrender::Asset>& asset) {
    if (!asset) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string key = asset->GetUri();
    auto cached = cache_.find(key);
    if (cached != cache_.end()) {
        cached->second.lastUse = Now();
        return cached->second.stabilizer;
    }
    if (GyroFrameSize(*asset) == 0) return nullptr;

    // The render core decides what a file without usable samples is drawn with, as in the studio,
    // and gives a video its camera's timing.
    std::shared_ptr<kelrender::Stabilizer> stabilizer = kelrender::Source::CreateStabilizer(*asset);
    if (!stabilizer) return nullptr;
    if (static_cast<int64_t>(cache_.size()) >= capacity_) EvictLeastRecentlyUsed();
    cache_[key] = CacheEntry{Now(), stabilizer};
    return stabilizer;
}

void StabilizerFactory::EvictLeastRecentlyUsed() {
    std::vector<std::pair<int64_t, std::string>> byAge;
    byAge.reserve(cache_.size());
    for (const auto& [key, entry] : cache_) byAge.emplace_back(entry.lastUse, key);
    // Equal times keep the keys' order.
    std::stable_sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [lastUse, key] : byAge) {
        if (static_cast<int64_t>(cache_.size()) <= capacity_) break;
        cache_.erase(key);
    }
}

std::shared_ptr<kelrender::Stabilizer> GetStabilizer(const std::shared_ptr<kelrender::Asset>& asset) {
    return StabilizerFactory::Instance().Resolve(asset);
}

}  // namespace velmedia
