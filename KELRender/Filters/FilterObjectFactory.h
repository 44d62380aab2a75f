// The filter registry: one factory object per filter class registers itself by key while the
// program's static objects are initialised; filters are then made by key or by short name.
// Written only during static initialisation, so its queries may come from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Filters/FilterObject.h"

namespace kelrender {

class FilterObjectFactory {
public:
    // A new, unbound filter of the factory's class.
    virtual std::shared_ptr<FilterObject> Create() = 0;
    virtual ~FilterObjectFactory() = default;

    // A new filter from the factory registered under the key, or empty.
    static std::shared_ptr<FilterObject> Find(const std::string& key);
    // A new filter from the factory whose filter answers the short name, or empty.
    static std::shared_ptr<FilterObject> Create(const std::string& shortName);
    // The registry keys in registration order.
    static const std::vector<std::string>& GetNames();

protected:
    // Registers this factory under the key; a later factory with the same key replaces it in
    // the look-up. Concrete factories exist as one static object each, defined in the order the
    // key list must show.
    explicit FilterObjectFactory(const std::string& key);

private:
    static void BuildShortNameIndex();
};

}  // namespace kelrender
