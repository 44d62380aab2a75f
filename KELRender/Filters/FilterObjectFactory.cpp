#include "Filters/FilterObjectFactory.h"

#include <atomic>
#include <map>
#include <mutex>

namespace kelrender {
namespace {

// Made on first use, so they exist before the first factory registers and outlive every factory.
struct Registry {
    std::map<std::string, FilterObjectFactory*> byKey;
    std::vector<std::string> keys;
    std::map<std::string, FilterObjectFactory*> byShortName;
    std::mutex shortNameMutex;
    std::atomic<bool> shortNamesBuilt{false};
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

FilterObjectFactory::FilterObjectFactory(const std::string& key) {
    Registry& r = TheRegistry();
    r.byKey[key] = this;
    r.keys.push_back(key);
}

std::shared_ptr<FilterObject> FilterObjectFactory::Find(const std::string& key) {
    const Registry& r = TheRegistry();
    const auto it = r.byKey.find(key);
    return it == r.byKey.end() ? nullptr : it->second->Create();
}

std::shared_ptr<FilterObject> FilterObjectFactory::Create(const std::string& shortName) {
    Registry& r = TheRegistry();
    // Built once; a build that throws leaves it unbuilt for the next caller.
    if (!r.shortNamesBuilt.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(r.shortNameMutex);
        if (!r.shortNamesBuilt.load(std::memory_order_relaxed)) {
            BuildShortNameIndex();
            r.shortNamesBuilt.store(true, std::memory_order_release);
        }
    }
    const auto it = r.byShortName.find(shortName);
    return it == r.byShortName.end() ? nullptr : it->second->Create();
}

void FilterObjectFactory::BuildShortNameIndex() {
    Registry& r = TheRegistry();
    std::map<std::string, FilterObjectFactory*> index;
    // The probes are never bound, so they make and free no GPU resources.
    for (const auto& entry : r.byKey) index[entry.second->Create()->GetShortName()] = entry.second;
    r.byShortName.swap(index);
}

const std::vector<std::string>& FilterObjectFactory::GetNames() { return TheRegistry().keys; }

}  // namespace kelrender
