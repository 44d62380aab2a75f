//------------------------------------------------------------------------------
//  ResourceRegistry.cc
//------------------------------------------------------------------------------
#include "Resource/ResourceRegistry.h"
#include "Core/Assertion.h"

namespace Oryol {

namespace {
// index of the pair with this key that points at entry index 'value', or -1
template<class KEY> int
findPairIndex(const Map<KEY, int>& map, const KEY& key, int value) {
    // Equal shared locators give several pairs with one key. The scan only runs forward and stops
    // at the first different key, so it depends on FindIndex returning the first pair of the run.
    int index = map.FindIndex(key);
    if (index < 0) {
        return -1;
    }
    for (; (index < map.Size()) && (map.KeyAtIndex(index) == key); index++) {
        if (map.ValueAtIndex(index) == value) {
            return index;
        }
    }
    return -1;
}

// point the pair that refers to entry 'from' at entry 'to'
template<class KEY> void
redirectIndex(Map<KEY, int>& map, int from, int to) {
    // The pair is searched by value, so the whole map may be walked. Stopping at the first hit is
    // enough because an entry index appears at most once per map.
    for (int i = 0; i < map.Size(); i++) {
        if (map.ValueAtIndex(i) == from) {
            map.ValueAtIndex(i) = to;
            return;
        }
    }
}
} // anonymous namespace

//------------------------------------------------------------------------------
ResourceRegistry::~ResourceRegistry() {
    if (this->valid) {
        this->Discard();
    }
}

//------------------------------------------------------------------------------
void
ResourceRegistry::Setup(int capacity) {
    this->valid = true;
    // The capacity is a starting size; Add does not check it as a limit.
    this->entries.Reserve(capacity);
    this->locatorIndexMap.Reserve(capacity);
    this->idIndexMap.Reserve(capacity);
}

//------------------------------------------------------------------------------
void
ResourceRegistry::Discard() {
    // Both maps hold indices into entries, so all three containers are emptied together.
    this->entries.Clear();
    this->locatorIndexMap.Clear();
    this->idIndexMap.Clear();
    this->valid = false;
}

//------------------------------------------------------------------------------
void
ResourceRegistry::Add(const Locator& loc, const Id& id, const ResourceLabel& label) {
    // A second pair for one id would leave findEntry with two candidates. Locators get no such
    // check: equal shared ones may be added under different ids.
    o_assert(!this->idIndexMap.Contains(id));
    this->entries.Add(Entry(loc, id, label));
    const int index = this->entries.Size() - 1;
    // Non-shared locators stay out of this map, so any number of equal ones can coexist and Lookup
    // never finds them.
    if (loc.IsShared()) {
        this->locatorIndexMap.Add(loc, index);
    }
    this->idIndexMap.Add(id, index);
}

//------------------------------------------------------------------------------
Id
ResourceRegistry::Lookup(const Locator& loc) const {
    if (loc.IsShared()) {
        const int mapIndex = this->locatorIndexMap.FindIndex(loc);
        if (mapIndex >= 0) {
            return this->entries[this->locatorIndexMap.ValueAtIndex(mapIndex)].id;
        }
    }
    return Id::InvalidId();
}

//------------------------------------------------------------------------------
Array<Id>
ResourceRegistry::Remove(const ResourceLabel& label) {
    Array<Id> removed;
    const int numEntries = this->entries.Size();
    removed.Reserve(numEntries < 256 ? numEntries : 256);
    // Walking from the end means that an entry swapped into slot i comes from a higher index and
    // was already checked and kept. With ten entries and only entry 0 matching, entry 9 moves to
    // index 0 after its own check. For ResourceLabel::All, i is always the last index and nothing
    // moves.
    for (int i = numEntries - 1; i >= 0; i--) {
        const Entry& entry = this->entries[i];
        if ((ResourceLabel::All != label.Value) && (entry.label != label)) {
            continue;
        }
        removed.Add(entry.id);
        // The pairs must go before EraseSwap: afterwards the entry reference would name whatever
        // moved into slot i, and a leftover pair would still point there.
        const int idMapIndex = findPairIndex(this->idIndexMap, entry.id, i);
        if (idMapIndex >= 0) {
            this->idIndexMap.EraseIndex(idMapIndex);
        }
        if (entry.locator.IsShared()) {
            // erase only this entry's pair: asynchronous creation may register a locator twice
            const int locMapIndex = findPairIndex(this->locatorIndexMap, entry.locator, i);
            if (locMapIndex >= 0) {
                this->locatorIndexMap.EraseIndex(locMapIndex);
            }
        }
        // Taken before the erase, because the moved entry's pairs still hold this old index.
        const int lastIndex = this->entries.Size() - 1;
        this->entries.EraseSwap(i);
        if (i != lastIndex) {
            // the last entry moved into slot i
            redirectIndex(this->idIndexMap, lastIndex, i);
            if (this->entries[i].locator.IsShared()) {
                redirectIndex(this->locatorIndexMap, lastIndex, i);
            }
        }
    }
    return removed;
}

//------------------------------------------------------------------------------
bool
ResourceRegistry::Contains(const Id& id) const {
    return this->idIndexMap.Contains(id);
}

//------------------------------------------------------------------------------
const ResourceRegistry::Entry*
ResourceRegistry::findEntry(const Id& id) const {
    const int mapIndex = this->idIndexMap.FindIndex(id);
    if (mapIndex < 0) {
        return nullptr;
    }
    return &this->entries[this->idIndexMap.ValueAtIndex(mapIndex)];
}

//------------------------------------------------------------------------------
const Locator&
ResourceRegistry::GetLocator(const Id& id) const {
    // Static because a reference is returned and must outlive the call for unknown ids. For known
    // ids it points into entries, so Add or Remove can invalidate it.
    static const Locator noLocator;
    const Entry* entry = this->findEntry(id);
    return entry ? entry->locator : noLocator;
}

//------------------------------------------------------------------------------
ResourceLabel
ResourceRegistry::GetLabel(const Id& id) const {
    const Entry* entry = this->findEntry(id);
    return entry ? entry->label : ResourceLabel();
}

} // namespace Oryol
