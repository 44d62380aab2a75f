// The index of the transition cache is read from disk at every start: whatever it holds must be
// refused or read, never crash, and every path read back must stay inside the cache folder.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "editor2/preview2/cutscenes/CutscenesCacher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string cacheDir = "/cache/cscache";
    std::vector<std::shared_ptr<vel::CacheItem>> items;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!vel::CutscenesCacher::ParseIndex(text, cacheDir, &items) && !items.empty()) std::abort();
    for (const auto& item : items) {
        for (const auto& group : item->sampleGroupList) {
            for (const auto& path : group.pathList) {
                const std::string name = path.substr(cacheDir.size() + 1);
                if (path.compare(0, cacheDir.size() + 1, cacheDir + "/") != 0 || !vel::IsBareCacheFileName(name)) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
