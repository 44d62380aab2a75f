#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::ResourceRegistry
    @brief locator and label of every live resource

    Gives the resource container sharing (Lookup of a shared locator) and
    destruction by group (Remove of a label, or of ResourceLabel::All).
    Destroying one id through the container does not unregister it, so
    callers destroy resources by label. Used only on its container's render
    thread.
*/
#include "Core/Containers/Array.h"
#include "Core/Containers/Map.h"
#include "Resource/Id.h"
#include "Resource/Locator.h"
#include "Resource/ResourceLabel.h"

namespace Oryol {

class ResourceRegistry {
public:
    /// one registered resource
    struct Entry {
        Entry() {}
        Entry(const Locator& loc, const Id& id_, const ResourceLabel& label_) : locator(loc), id(id_), label(label_) {}
        Oryol::Locator locator;
        Oryol::Id id;
        ResourceLabel label;
    };

    ResourceRegistry() {}
    ~ResourceRegistry();

    /// reserve room for capacity entries and mark valid
    void Setup(int capacity);
    /// forget every entry and mark invalid
    void Discard();
    bool IsValid() const { return this->valid; }

    /// register an id (at most once) under a locator and a label
    void Add(const Locator& loc, const Id& id, const ResourceLabel& label);
    /// id registered under a shared locator, else the invalid id
    Id Lookup(const Locator& loc) const;
    /// unregister every id that carries the label (all for ResourceLabel::All), in the order found
    Array<Id> Remove(const ResourceLabel& label);
    bool Contains(const Id& id) const;

    /// locator of a registered id (a default locator for unknown ids)
    const Locator& GetLocator(const Id& id) const;
    /// label of a registered id (the invalid label for unknown ids)
    ResourceLabel GetLabel(const Id& id) const;
    int GetNumResources() const { return this->entries.Size(); }
    /// id at an entry index
    Id GetIdByIndex(int index) const { return this->entries[index].id; }

private:
    const Entry* findEntry(const Id& id) const;

    bool valid = false;
    Array<Entry> entries;
    Map<Locator, int> locatorIndexMap;
    Map<Id, int> idIndexMap;
};

} // namespace Oryol
