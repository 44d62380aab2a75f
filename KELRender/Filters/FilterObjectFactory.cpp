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

// The built-in filters. Defined here, in one file, so that they register in this order whatever
// order the program's files are initialised in.
#define KELRENDER_FILTER_FACTORY(Class, Key)                                           \
    class Key##Factory : public FilterObjectFactory {                                  \
    public:                                                                            \
        Key##Factory() : FilterObjectFactory(#Key) {}                                  \
        std::shared_ptr<FilterObject> Create() override { return std::make_shared<Class>(); } \
    };                                                                                 \
    namespace {                                                                        \
    Key##Factory the##Key##Factory;                                                    \
    }

KELRENDER_FILTER_FACTORY(AlphaBlendFilter, AlphaBlendFilter)
KELRENDER_FILTER_FACTORY(AlphaMaskBlendFilter, AlphaMaskBlendFilter)
KELRENDER_FILTER_FACTORY(WatermarkFilter, WatermarkFilter)
KELRENDER_FILTER_FACTORY(Transform3DFilter, Transform3DFilter)
KELRENDER_FILTER_FACTORY(RoundedRectangleFilter, RoundedRectangleFilter)
KELRENDER_FILTER_FACTORY(LutFilter, LutFilter)
KELRENDER_FILTER_FACTORY(GrayScaleFilter, GrayScaleFilter)
KELRENDER_FILTER_FACTORY(SharpenFilter, SharpenFilter)
KELRENDER_FILTER_FACTORY(RosewashFilter, RosewashFilter)
KELRENDER_FILTER_FACTORY(SobelEdgeFilter, SobelEdgeFilter)
KELRENDER_FILTER_FACTORY(SketchFilter, SketchFilter)
KELRENDER_FILTER_FACTORY(AmaroFilter, AmaroFilter)
KELRENDER_FILTER_FACTORY(BrannanFilter, BrannanFilter)
KELRENDER_FILTER_FACTORY(EarlybirdFilter, EarlybirdFilter)
KELRENDER_FILTER_FACTORY(F1977Filter, F1977Filter)
KELRENDER_FILTER_FACTORY(HefeFilter, HefeFilter)
KELRENDER_FILTER_FACTORY(HudsonFilter, HudsonFilter)
KELRENDER_FILTER_FACTORY(InkwellFilter, InkwellFilter)
KELRENDER_FILTER_FACTORY(LomoFilter, LomoFilter)
KELRENDER_FILTER_FACTORY(FrostlineFilter, FrostlineFilter)
KELRENDER_FILTER_FACTORY(NashvilleFilter, NashvilleFilter)
KELRENDER_FILTER_FACTORY(RiseFilter, RiseFilter)
KELRENDER_FILTER_FACTORY(SierraFilter, SierraFilter)
KELRENDER_FILTER_FACTORY(SutroFilter, SutroFilter)
KELRENDER_FILTER_FACTORY(ToasterFilter, ToasterFilter)
KELRENDER_FILTER_FACTORY(ValenciaFilter, ValenciaFilter)
KELRENDER_FILTER_FACTORY(WaldenFilter, WaldenFilter)
KELRENDER_FILTER_FACTORY(XproIIFilter, XproIIFilter)
KELRENDER_FILTER_FACTORY(BeautifyLevel1Filter, BeautifyLevel1Filter)
KELRENDER_FILTER_FACTORY(BeautifyLevel2Filter, BeautifyLevel2Filter)
KELRENDER_FILTER_FACTORY(BeautifyLevel3Filter, BeautifyLevel3Filter)
KELRENDER_FILTER_FACTORY(BeautifyLevel4Filter, BeautifyLevel4Filter)
KELRENDER_FILTER_FACTORY(BeautifyLevel5Filter, BeautifyLevel5Filter)

#undef KELRENDER_FILTER_FACTORY

}  // namespace kelrender
