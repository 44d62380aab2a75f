//------------------------------------------------------------------------------
//  Resource ids, locators, the registry and pools.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include "LogCapture.h"
#include "Resource/Id.h"
#include "Resource/Locator.h"
#include "Resource/ResourcePool.h"
#include "Resource/ResourceRegistry.h"

using namespace Oryol;
using namespace ResourceTest;

namespace {

// Smallest slot type the pool accepts: ResourcePool accesses Id, State and StateFrame by name. Id
// starts as the invalid id, so a slot that was never assigned matches no allocated id.
struct testSlot {
    Oryol::Id Id;
    ResourceState::Code State = ResourceState::Initial;
    int32_t StateFrame = 0;
    int Setup = 0;
};

} // namespace

//------------------------------------------------------------------------------
TEST(IdTest, PacksSlotTypeAndStamp) {
    const Id invalid;
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, invalid.Value);
    EXPECT_FALSE(invalid.IsValid());

    // The arguments are stamp 7, slot 3, type 2, while the value holds stamp, type, slot from the
    // top bits down: 0x0000000700020003.
    const Id id(7, 3, 2);
    EXPECT_EQ((uint64_t(7) << 32) | (uint64_t(2) << 16) | 3u, id.Value);
    EXPECT_TRUE(id.IsValid());
    EXPECT_EQ(3, id.SlotIndex);
    EXPECT_EQ(2, id.Type);
    EXPECT_EQ(7u, id.UniqueStamp);

    // ordered as unsigned 64-bit values: the stamp dominates
    EXPECT_TRUE(Id(1, 9, 0) < Id(2, 0, 0));
    // All bits set is the largest 64-bit value, so the invalid id sorts after every valid one.
    EXPECT_TRUE(Id(2, 0, 0) < invalid);
    EXPECT_NE(Id(1, 0, 0), Id(1, 0, 1));
}

//------------------------------------------------------------------------------
TEST(LocatorTest, SharingDependsOnSignature) {
    const Locator def;
    EXPECT_FALSE(def.IsShared());
    EXPECT_EQ(Locator::NonSharedSignature, def.Signature());
    EXPECT_FALSE(def.Location().IsValid());

    const Locator named("mesh");
    EXPECT_TRUE(named.IsShared());
    EXPECT_EQ(Locator::DefaultSignature, named.Signature());
    EXPECT_EQ(named, Locator(StringAtom("mesh")));
    // Equality compares the signature as well as the name, so the default signature and signature
    // 5 make two different locators out of one name.
    EXPECT_NE(named, Locator("mesh", 5));
    EXPECT_NE(named, Locator("other"));

    const Locator nonShared = Locator::NonShared(StringAtom("mesh"));
    EXPECT_FALSE(nonShared.IsShared());
    EXPECT_TRUE(nonShared.Location() == "mesh");
}

//------------------------------------------------------------------------------
TEST(ResourceRegistryTest, LookupSharesOnlySharedLocators) {
    ResourceRegistry reg;
    reg.Setup(256);
    EXPECT_TRUE(reg.IsValid());

    // The first two entries share a name but differ in signature, and the last two have equal
    // non-shared locators. All four are accepted, since Add only insists on distinct ids.
    reg.Add(Locator("a"), Id(0, 0, 0), ResourceLabel(1));
    reg.Add(Locator("a", 42), Id(1, 1, 0), ResourceLabel(1));
    reg.Add(Locator(), Id(2, 2, 0), ResourceLabel(2));
    reg.Add(Locator(), Id(3, 3, 0), ResourceLabel(2));

    EXPECT_EQ(Id(0, 0, 0), reg.Lookup(Locator("a")));
    EXPECT_EQ(Id(1, 1, 0), reg.Lookup(Locator("a", 42)));
    // Two entries carry this default locator, yet Lookup turns it down by its signature before
    // searching the map.
    EXPECT_FALSE(reg.Lookup(Locator()).IsValid());
    EXPECT_FALSE(reg.Lookup(Locator::NonShared(StringAtom("a"))).IsValid());
    EXPECT_FALSE(reg.Lookup(Locator("b")).IsValid());

    EXPECT_TRUE(reg.Contains(Id(3, 3, 0)));
    EXPECT_EQ(ResourceLabel(2), reg.GetLabel(Id(2, 2, 0)));
    EXPECT_EQ(Locator("a", 42), reg.GetLocator(Id(1, 1, 0)));
    EXPECT_EQ(4, reg.GetNumResources());
    EXPECT_EQ(Id(2, 2, 0), reg.GetIdByIndex(2));

    reg.Discard();
    EXPECT_FALSE(reg.IsValid());
    EXPECT_EQ(0, reg.GetNumResources());
}

//------------------------------------------------------------------------------
TEST(ResourceRegistryTest, RemoveByLabelKeepsMapsConsistent) {
    ResourceRegistry reg;
    reg.Setup(256);
    // entry 0 carries label 7, the nine others label 8
    const char* names[10] = {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"};
    // Name, stamp and slot all follow i, so a lookup that lands on a wrong entry index after the
    // removal returns a visibly different id.
    for (int i = 0; i < 10; i++) {
        reg.Add(Locator(names[i]), Id(Id::UniqueStampT(i), Id::SlotIndexT(i), 0), ResourceLabel(i == 0 ? 7 : 8));
    }
    // Remove reaches entry 0 last, with lastIndex still 9, and has to redirect both pairs of the
    // moved entry from 9 to 0.
    const Array<Id> removed = reg.Remove(ResourceLabel(7));
    ASSERT_EQ(1, removed.Size());
    EXPECT_EQ(Id(0, 0, 0), removed[0]);
    // the last entry moved into index 0 and both maps follow it
    EXPECT_EQ(Id(9, 9, 0), reg.GetIdByIndex(0));
    EXPECT_EQ(9, reg.GetNumResources());
    for (int i = 1; i < 10; i++) {
        EXPECT_EQ(Id(Id::UniqueStampT(i), Id::SlotIndexT(i), 0), reg.Lookup(Locator(names[i]))) << names[i];
        EXPECT_EQ(ResourceLabel(8), reg.GetLabel(Id(Id::UniqueStampT(i), Id::SlotIndexT(i), 0)));
    }
    EXPECT_FALSE(reg.Lookup(Locator("n0")).IsValid());
    EXPECT_FALSE(reg.Contains(Id(0, 0, 0)));

    // removing a label from the middle of the entries, in the order found (from the end)
    const Array<Id> none = reg.Remove(ResourceLabel(99));
    EXPECT_EQ(0, none.Size());
    const Array<Id> all = reg.Remove(ResourceLabel(ResourceLabel::All));
    ASSERT_EQ(9, all.Size());
    EXPECT_EQ(0, reg.GetNumResources());
    for (int i = 1; i < 10; i++) {
        EXPECT_FALSE(reg.Lookup(Locator(names[i])).IsValid());
    }
}

//------------------------------------------------------------------------------
TEST(ResourceRegistryTest, RemoveInterleavedLabels) {
    ResourceRegistry reg;
    reg.Setup(4);
    // labels alternate so swap-erase moves matching and non-matching entries
    for (int i = 0; i < 20; i++) {
        char name[8];
        snprintf(name, sizeof(name), "r%d", i);
        reg.Add(Locator(name), Id(Id::UniqueStampT(i), Id::SlotIndexT(i), 1), ResourceLabel(i % 2));
    }
    // Entry 19 is the last one and is just dropped. Removing entry 17 moves entry 18 into slot 17,
    // and later removals move it on to slots 15, 11 and 3, so its map pairs are redirected four
    // times and each step must find the index left by the one before.
    const Array<Id> odd = reg.Remove(ResourceLabel(1));
    ASSERT_EQ(10, odd.Size());
    EXPECT_EQ(Id(19, 19, 1), odd[0]);
    for (int i = 0; i < 20; i++) {
        char name[8];
        snprintf(name, sizeof(name), "r%d", i);
        const Id found = reg.Lookup(Locator(name));
        EXPECT_EQ(i % 2 == 0, found.IsValid()) << name;
        if (found.IsValid()) {
            EXPECT_EQ(Id(Id::UniqueStampT(i), Id::SlotIndexT(i), 1), found);
        }
    }
}

TEST(ResourceRegistryTest, LocatorRegisteredTwiceLosesOnlyTheRemovedEntry) {
    // asynchronous creation registers without a lookup, so one shared locator can name two entries
    for (uint32_t removeFirst : {1u, 2u}) {
        ResourceRegistry reg;
        reg.Setup(8);
        reg.Add(Locator("tex"), Id(0, 0, 0), ResourceLabel(1));
        reg.Add(Locator("other"), Id(1, 1, 0), ResourceLabel(3));
        reg.Add(Locator("tex"), Id(2, 2, 0), ResourceLabel(2));
        // Removing label 1 erases entry 0 and moves entry 2 into its slot; removing label 2 erases
        // the last entry and moves nothing. In both cases the other "tex" pair has to survive,
        // which erasing by key alone would not guarantee.
        const Id kept = (1u == removeFirst) ? Id(2, 2, 0) : Id(0, 0, 0);
        ASSERT_EQ(1, reg.Remove(ResourceLabel(removeFirst)).Size());
        EXPECT_EQ(kept, reg.Lookup(Locator("tex"))) << removeFirst;
        EXPECT_EQ(Id(1, 1, 0), reg.Lookup(Locator("other")));
        ASSERT_EQ(1, reg.Remove(ResourceLabel(3 - removeFirst)).Size());
        EXPECT_FALSE(reg.Lookup(Locator("tex")).IsValid());
        EXPECT_EQ(Id(1, 1, 0), reg.Lookup(Locator("other")));
    }
}

TEST(ResourceRegistryDeathTest, RegisteringAnIdTwiceAborts) {
    ResourceRegistry reg;
    reg.Setup(8);
    reg.Add(Locator("x"), Id(0, 0, 0), ResourceLabel(0));
    // The statement runs in a child process, so the log hook set there does not reach later tests.
    // The expected text is a regular expression matched against stderr, hence the escaped
    // parentheses. The locator is a new one, so only the repeated id can trip the assertion.
    EXPECT_DEATH(
        {
            reportToStderr();
            reg.Add(Locator("y"), Id(0, 0, 0), ResourceLabel(0));
        },
        "ORYOL ASSERT: !this->idIndexMap.Contains\\(id\\)");
}

//------------------------------------------------------------------------------
TEST(ResourcePoolTest, StampsAndReuseOrder) {
    ResourcePool<testSlot> pool;
    pool.Setup(3, 4);
    EXPECT_TRUE(pool.IsValid());
    EXPECT_EQ(4, pool.GetNumFreeSlots());

    const Id first = pool.AllocId();
    EXPECT_EQ(0, first.SlotIndex);
    EXPECT_EQ(0u, first.UniqueStamp);
    EXPECT_EQ(3, first.Type);
    // AllocId only hands out an id. Until Assign stores it in the slot, Contains and Lookup do not
    // find it.
    pool.Assign(first, ResourceState::Valid);
    EXPECT_NE(nullptr, pool.Lookup(first));

    // a freed slot goes to the back of the free queue
    pool.Unassign(first);
    EXPECT_EQ(nullptr, pool.Lookup(first));
    EXPECT_FALSE(pool.Contains(first));
    // The free queue now holds 1, 2, 3, 0, so slot 0 comes back only with the fourth allocation.
    const Id a = pool.AllocId();
    const Id b = pool.AllocId();
    const Id c = pool.AllocId();
    const Id reused = pool.AllocId();
    EXPECT_EQ(1, a.SlotIndex);
    EXPECT_EQ(2, b.SlotIndex);
    EXPECT_EQ(3, c.SlotIndex);
    EXPECT_EQ(0, reused.SlotIndex);
    // Stamps count allocations across the whole pool, not per slot: 0 to 3 are already taken, so
    // the reused slot gets 4.
    EXPECT_EQ(4u, reused.UniqueStamp);
    pool.Assign(reused, ResourceState::Valid);
    // Slot 0 is Valid again but holds stamp 4, so the old id with stamp 0 no longer compares
    // equal.
    EXPECT_EQ(nullptr, pool.Lookup(first));
    EXPECT_NE(nullptr, pool.Lookup(reused));

    // only Valid slots pass Lookup
    pool.Assign(a, ResourceState::Pending);
    EXPECT_EQ(nullptr, pool.Lookup(a));
    EXPECT_TRUE(pool.Contains(a));
}

TEST(ResourcePoolTest, StaleIdsOnlyWarn) {
    ResourcePool<testSlot> pool;
    pool.Setup(1, 2);
    const Id id = pool.AllocId();
    pool.Assign(id, ResourceState::Valid);
    pool.Unassign(id);

    startCapture();
    pool.UpdateState(id, ResourceState::Failed);
    pool.Unassign(id);
    // The invalid id has slot index 65535, outside this pool of 2, so the range check rejects it
    // before the slot array is read.
    pool.Unassign(Id());
    const std::string log = stopCapture();
    EXPECT_NE(std::string::npos, log.find("ResourcePool::UpdateState(): id not in pool (type: '1', slot: '0')\n"));
    EXPECT_NE(std::string::npos, log.find("ResourcePool::Unassign(): id not in pool (type: '1', slot: '0')\n"));
    // the stale Unassign did not queue the slot a second time
    EXPECT_EQ(2, pool.GetNumFreeSlots());
}

TEST(ResourcePoolTest, ExhaustedPoolAnswersInvalidId) {
    ResourcePool<testSlot> pool;
    pool.Setup(4, 2);
    const Id a = pool.AllocId();
    const Id b = pool.AllocId();
    pool.Assign(a, ResourceState::Valid);
    pool.Assign(b, ResourceState::Failed);

    startCapture();
    // The exhausted path returns before uniqueCounter advances, which is why the next successful
    // allocation below gets stamp 2.
    const Id none = pool.AllocId();
    const std::string log = stopCapture();
    EXPECT_FALSE(none.IsValid());
    EXPECT_NE(std::string::npos, log.find("ResourcePool::AllocId(): pool exhausted (type: '4', size: '2')\n"));
    // the invalid id is harmless everywhere
    EXPECT_EQ(nullptr, pool.Lookup(none));
    EXPECT_FALSE(pool.Contains(none));

    const ResourcePoolInfo info = pool.QueryPoolInfo();
    EXPECT_EQ(4, info.ResourceType);
    EXPECT_EQ(2, info.NumSlots);
    // Used means not in the free queue, whatever the state, so the Failed slot counts just like
    // the Valid one.
    EXPECT_EQ(2, info.NumUsedSlots);
    EXPECT_EQ(0, info.NumFreeSlots);
    EXPECT_EQ(1, info.NumSlotsByState[ResourceState::Valid]);
    EXPECT_EQ(1, info.NumSlotsByState[ResourceState::Failed]);

    // freeing one slot makes allocation work again, with a fresh stamp
    pool.Unassign(a);
    const Id again = pool.AllocId();
    EXPECT_TRUE(again.IsValid());
    EXPECT_EQ(0, again.SlotIndex);
    EXPECT_EQ(2u, again.UniqueStamp);
}

TEST(ResourcePoolTest, AgeCountsFramesSinceStateChange) {
    ResourcePool<testSlot> pool;
    pool.Setup(0, 2);
    const Id id = pool.AllocId();
    // Assign records the current frame, 0 here, so two updates later the age is 2 - 0 = 2.
    pool.Assign(id, ResourceState::Pending);
    pool.Update();
    pool.Update();
    EXPECT_EQ(2, pool.GetAge(id));
    // UpdateState records frame 2 as the new start: the age falls to 2 - 2 = 0 and is 1 after the
    // next Update.
    pool.UpdateState(id, ResourceState::Valid);
    EXPECT_EQ(0, pool.GetAge(id));
    pool.Update();
    EXPECT_EQ(1, pool.GetAge(id));
}
