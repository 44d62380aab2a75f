/*
 * Keeps the list of filter factories and turns a key or a short name into a new filter. The static
 * factory objects at the end fill the key map and the key list, and Find takes no lock because
 * nothing writes to them afterwards. A short name is known only by making a filter, so the first
 * Create by short name builds that map under a mutex and publishes it through an atomic flag.
 */
#include "Filters/FilterObjectFactory.h"

#include <atomic>
#include <map>
#include <mutex>

#include "Filters/AlphaBlendFilter.h"
#include "Filters/AlphaMaskBlendFilter.h"
#include "Filters/GreyEdgeFilter.h"
#include "Filters/LookFilter.h"
#include "Filters/LutFilter.h"
#include "Filters/RosewashFilter.h"
#include "Filters/RoundedRectangleFilter.h"
#include "Filters/SharpenFilter.h"
#include "Filters/Transform3DFilter.h"
#include "Filters/WatermarkFilter.h"

namespace kelrender {
namespace {

// Made on first use, so they exist before the first factory registers and outlive every factory.
struct Registry {
    // The pointers are not owned: they refer to the static factory objects.
    std::map<std::string, FilterObjectFactory*> byKey;
    // Kept beside byKey because the map sorts by key and would lose the registration order.
    std::vector<std::string> keys;
    std::map<std::string, FilterObjectFactory*> byShortName;
    std::mutex shortNameMutex;
    // Set only after byShortName is complete, so a thread that reads true may use the map without
    // the mutex.
    std::atomic<bool> shortNamesBuilt{false};
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

}  // namespace

FilterObjectFactory::FilterObjectFactory(const std::string& key) {
    Registry& r = TheRegistry();
    // A repeated key replaces the factory in the map, while the list gets the key once more.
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
        // Another thread may have built the index while this one waited. The mutex already orders
        // this read, so relaxed is enough.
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
    // Filled locally and swapped in at the end, so an exception from Create leaves byShortName
    // untouched. When two filters share a short name, the one whose key sorts last wins, as byKey
    // is walked in key order.
    std::map<std::string, FilterObjectFactory*> index;
    // The probes are never bound, so they make and free no GPU resources.
    for (const auto& entry : r.byKey) index[entry.second->Create()->GetShortName()] = entry.second;
    r.byShortName.swap(index);
}

const std::vector<std::string>& FilterObjectFactory::GetNames() { return TheRegistry().keys; }

// The built-in filters, each registered under its class's name. Defined here, in one file, so
// that they register in this order whatever order the program's files are initialised in.
#define KELRENDER_FILTER_FACTORY(Class) \
    class Class##Factory : public FilterObjectFactory { \
    public: \
        Class##Factory() : FilterObjectFactory(#Class) {} \
        std::shared_ptr<FilterObject> Create() override { return std::make_shared<Class>(); } \
    }; \
    namespace { \
    Class##Factory the##Class##Factory; \
    }

// The key is the text of the class name, so renaming a class here changes the key that Find needs.
KELRENDER_FILTER_FACTORY(AlphaBlendFilter)
KELRENDER_FILTER_FACTORY(AlphaMaskBlendFilter)
KELRENDER_FILTER_FACTORY(WatermarkFilter)
KELRENDER_FILTER_FACTORY(Transform3DFilter)
KELRENDER_FILTER_FACTORY(RoundedRectangleFilter)
KELRENDER_FILTER_FACTORY(LutFilter)
KELRENDER_FILTER_FACTORY(GrayScaleFilter)
KELRENDER_FILTER_FACTORY(SharpenFilter)
KELRENDER_FILTER_FACTORY(RosewashFilter)
KELRENDER_FILTER_FACTORY(SobelEdgeFilter)
KELRENDER_FILTER_FACTORY(SketchFilter)
KELRENDER_FILTER_FACTORY(AmaroFilter)
KELRENDER_FILTER_FACTORY(BrannanFilter)
KELRENDER_FILTER_FACTORY(EarlybirdFilter)
KELRENDER_FILTER_FACTORY(F1977Filter)
KELRENDER_FILTER_FACTORY(HefeFilter)
KELRENDER_FILTER_FACTORY(HudsonFilter)
KELRENDER_FILTER_FACTORY(InkwellFilter)
KELRENDER_FILTER_FACTORY(LomoFilter)
KELRENDER_FILTER_FACTORY(FrostlineFilter)
KELRENDER_FILTER_FACTORY(NashvilleFilter)
KELRENDER_FILTER_FACTORY(RiseFilter)
KELRENDER_FILTER_FACTORY(SierraFilter)
KELRENDER_FILTER_FACTORY(SutroFilter)
KELRENDER_FILTER_FACTORY(ToasterFilter)
KELRENDER_FILTER_FACTORY(ValenciaFilter)
KELRENDER_FILTER_FACTORY(WaldenFilter)
KELRENDER_FILTER_FACTORY(XproIIFilter)
KELRENDER_FILTER_FACTORY(BeautifyLevel1Filter)
KELRENDER_FILTER_FACTORY(BeautifyLevel2Filter)
KELRENDER_FILTER_FACTORY(BeautifyLevel3Filter)
KELRENDER_FILTER_FACTORY(BeautifyLevel4Filter)
KELRENDER_FILTER_FACTORY(BeautifyLevel5Filter)

#undef KELRENDER_FILTER_FACTORY

}  // namespace kelrender
