#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::ResourcePool
    @brief fixed-size pool of resource slots of one type

    RESOURCE is a slot class with the members Id, State, StateFrame and
    Setup. After Setup nothing is allocated: slots and the free queue have
    a fixed capacity. Freed slot indices are queued at the back, so a freed
    slot is reused only after every other free slot; together with the
    ever-growing stamp this makes a stale id detectable.

    When no slot is free, AllocId logs an error and answers the invalid id.
    Ids whose slot index lies outside the pool (the invalid id among them)
    are treated like stale ids.
*/
#include "Core/Assertion.h"
#include "Core/Containers/Array.h"
#include "Core/Containers/Queue.h"
#include "Core/Log.h"
#include "Resource/Id.h"
#include "Resource/ResourcePoolInfo.h"
#include "Resource/ResourceState.h"

namespace Oryol {

template<class RESOURCE> class ResourcePool {
public:
    ResourcePool() {}
    ~ResourcePool() {
        if (this->valid) {
            this->Discard();
        }
    }
    ResourcePool(const ResourcePool&) = delete;
    ResourcePool& operator=(const ResourcePool&) = delete;

    /// give the pool poolSize slots of one resource type
    void Setup(Id::TypeT resourceType, int poolSize);
    /// destroy all slot objects (not GL objects) and mark invalid
    void Discard();
    bool IsValid() const { return this->valid; }

    /// a fresh id from the front of the free queue, or the invalid id when the pool is exhausted
    Id AllocId();
    /// store id and state in the id's slot and return the slot
    RESOURCE& Assign(const Id& id, ResourceState::Code state);
    /// change the state of the id's slot (warns about stale ids)
    void UpdateState(const Id& id, ResourceState::Code state);
    /// free the id's slot (warns about stale ids)
    void Unassign(const Id& id);
    /// the slot of an id in state Valid, else null
    RESOURCE* Lookup(const Id& id);
    /// the slot of an id in any state, else null
    RESOURCE* Get(const Id& id);
    const RESOURCE* Get(const Id& id) const;
    /// whether the id's slot holds the id
    bool Contains(const Id& id) const;
    /// number of queued free slot indices
    int GetNumFreeSlots() const { return this->freeSlots.Size(); }
    /// slot counts
    ResourcePoolInfo QueryPoolInfo() const;
    /// frames since the id's state was last set (0 for ids not in the pool)
    int32_t GetAge(const Id& id) const;
    /// advance the frame counter
    void Update() { this->frameCounter++; }

private:
    bool inRange(const Id& id) const { return id.SlotIndex < this->slots.Size(); }

    bool valid = false;
    int32_t frameCounter = 0;
    Id::UniqueStampT uniqueCounter = 0;
    Id::TypeT resourceType = Id::InvalidType;
    Array<RESOURCE> slots;
    Queue<Id::SlotIndexT> freeSlots;
};

//------------------------------------------------------------------------------
template<class RESOURCE> void
ResourcePool<RESOURCE>::Setup(Id::TypeT type, int poolSize) {
    o_assert(!this->valid);
    o_assert((poolSize > 0) && (poolSize < Id::InvalidSlotIndex));
    this->resourceType = type;
    this->slots.SetFixedCapacity(poolSize);
    this->freeSlots.SetFixedCapacity(poolSize);
    for (int i = 0; i < poolSize; i++) {
        this->slots.Add();
        this->freeSlots.Enqueue(Id::SlotIndexT(i));
    }
    this->valid = true;
}

//------------------------------------------------------------------------------
template<class RESOURCE> void
ResourcePool<RESOURCE>::Discard() {
    o_assert(this->valid);
    this->valid = false;
    this->slots.Clear();
    this->freeSlots.Clear();
}

//------------------------------------------------------------------------------
template<class RESOURCE> Id
ResourcePool<RESOURCE>::AllocId() {
    if (this->freeSlots.Empty()) {
        Log::Error("ResourcePool::AllocId(): pool exhausted (type: '%d', size: '%d')\n", int(this->resourceType),
                   this->slots.Size());
        return Id::InvalidId();
    }
    const Id::SlotIndexT slotIndex = this->freeSlots.Dequeue();
    return Id(this->uniqueCounter++, slotIndex, this->resourceType);
}

//------------------------------------------------------------------------------
template<class RESOURCE> RESOURCE&
ResourcePool<RESOURCE>::Assign(const Id& id, ResourceState::Code state) {
    o_assert(this->inRange(id));
    RESOURCE& res = this->slots[id.SlotIndex];
    res.Id = id;
    res.State = state;
    res.StateFrame = this->frameCounter;
    return res;
}

//------------------------------------------------------------------------------
template<class RESOURCE> void
ResourcePool<RESOURCE>::UpdateState(const Id& id, ResourceState::Code state) {
    if (!this->Contains(id)) {
        Log::Warn("ResourcePool::UpdateState(): id not in pool (type: '%d', slot: '%d')\n", int(id.Type), int(id.SlotIndex));
        return;
    }
    RESOURCE& res = this->slots[id.SlotIndex];
    res.State = state;
    res.StateFrame = this->frameCounter;
}

//------------------------------------------------------------------------------
template<class RESOURCE> void
ResourcePool<RESOURCE>::Unassign(const Id& id) {
    if (!this->Contains(id)) {
        Log::Warn("ResourcePool::Unassign(): id not in pool (type: '%d', slot: '%d')\n", int(id.Type), int(id.SlotIndex));
        return;
    }
    RESOURCE& res = this->slots[id.SlotIndex];
    res.Id.Invalidate();
    res.State = ResourceState::Initial;
    res.StateFrame = 0;
    this->freeSlots.Enqueue(id.SlotIndex);
}

//------------------------------------------------------------------------------
template<class RESOURCE> RESOURCE*
ResourcePool<RESOURCE>::Lookup(const Id& id) {
    RESOURCE* res = this->Get(id);
    if (res && (ResourceState::Valid == res->State)) {
        return res;
    }
    return nullptr;
}

//------------------------------------------------------------------------------
template<class RESOURCE> RESOURCE*
ResourcePool<RESOURCE>::Get(const Id& id) {
    if (this->Contains(id)) {
        return &this->slots[id.SlotIndex];
    }
    return nullptr;
}

template<class RESOURCE> const RESOURCE*
ResourcePool<RESOURCE>::Get(const Id& id) const {
    if (this->Contains(id)) {
        return &this->slots[id.SlotIndex];
    }
    return nullptr;
}

//------------------------------------------------------------------------------
template<class RESOURCE> bool
ResourcePool<RESOURCE>::Contains(const Id& id) const {
    return this->inRange(id) && (this->slots[id.SlotIndex].Id == id);
}

//------------------------------------------------------------------------------
template<class RESOURCE> int32_t
ResourcePool<RESOURCE>::GetAge(const Id& id) const {
    if (this->Contains(id)) {
        return this->frameCounter - this->slots[id.SlotIndex].StateFrame;
    }
    return 0;
}

//------------------------------------------------------------------------------
template<class RESOURCE> ResourcePoolInfo
ResourcePool<RESOURCE>::QueryPoolInfo() const {
    ResourcePoolInfo info;
    info.ResourceType = this->resourceType;
    info.NumSlots = this->slots.Size();
    info.NumFreeSlots = this->freeSlots.Size();
    info.NumUsedSlots = info.NumSlots - info.NumFreeSlots;
    for (const RESOURCE& res : this->slots) {
        if ((res.State >= 0) && (res.State < ResourceState::NumStates)) {
            info.NumSlotsByState[res.State]++;
        }
    }
    return info;
}

} // namespace Oryol
