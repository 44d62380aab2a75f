#include <gtest/gtest.h>
#include "Core/Containers/Array.h"
#include "Core/Containers/Buffer.h"
#include "Core/Containers/Map.h"
#include "Core/Containers/Queue.h"
#include "Core/Containers/Set.h"
#include "TestUtil.h"

using namespace Oryol;
using OryolTest::AssertRegex;
using OryolTest::reportToStderr;

namespace {

// counts moves, so tests can see which elements a container shifted
struct Tracked {
    int v = 0;
    static int moves;
    Tracked() = default;
    Tracked(int v_) : v(v_) {}
    Tracked(const Tracked& o) = default;
    Tracked(Tracked&& o) noexcept : v(o.v) { moves++; }
    Tracked& operator=(const Tracked& o) = default;
    Tracked& operator=(Tracked&& o) noexcept {
        v = o.v;
        moves++;
        return *this;
    }
    bool operator<(const Tracked& o) const { return v < o.v; }
    bool operator==(const Tracked& o) const { return v == o.v; }
};
int Tracked::moves = 0;

template<class C> std::vector<int>
values(const C& c) {
    std::vector<int> out;
    for (const auto& e : c) out.push_back(e);
    return out;
}

} // namespace

TEST(ContainersTest, GrowthAmountSequence) {
    std::vector<int> caps;
    int cap = 0;
    for (int i = 0; i < 6; i++) {
        cap += _priv::containerGrowBy(cap, 16, 1 << 16);
        caps.push_back(cap);
    }
    EXPECT_EQ(caps, (std::vector<int>{16, 32, 48, 72, 108, 162}));
    EXPECT_EQ(_priv::containerGrowBy(131072, 16, 1 << 16), 65536);
    EXPECT_EQ(_priv::containerGrowBy(131070, 16, 1 << 16), 65535);
    EXPECT_EQ(_priv::containerGrowBy(100, 0, 0), 0);
}

TEST(ContainersTest, ArrayFirstAddAllocates16AndSeventeenthGrowsTo32) {
    Array<int> a;
    EXPECT_EQ(a.Capacity(), 0);
    a.Add(0);
    EXPECT_EQ(a.Capacity(), 16);
    for (int i = 1; i < 16; i++) a.Add(i);
    EXPECT_EQ(a.Capacity(), 16);
    a.Add(16);
    EXPECT_EQ(a.Capacity(), 32);
    for (int i = 0; i < 17; i++) EXPECT_EQ(a[i], i);
}

TEST(ContainersTest, ArrayAddGrowsWhenBackSpareExhaustedDespiteFrontSpare) {
    Array<int> a;
    for (int i = 0; i < 16; i++) a.Add(i);
    a.Erase(0);
    EXPECT_EQ(a.FrontSpare(), 1);
    a.Add(16);
    EXPECT_EQ(a.Capacity(), 32);
    EXPECT_EQ(a.FrontSpare(), 0);
    EXPECT_EQ(a.Front(), 1);
    EXPECT_EQ(a.Back(), 16);
}

TEST(ContainersTest, ArrayInsertEraseKeepOrder) {
    Array<int> a{1, 2, 4, 5};
    a.Insert(2, 3);
    a.Insert(0, 0);
    a.Insert(a.Size(), 6);
    EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    a.Erase(3);
    EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(a.FindIndexLinear(5), 4);
    EXPECT_EQ(a.FindIndexLinear(3), -1);
}

TEST(ContainersTest, ArrayEraseSwap) {
    Array<char> a{'a', 'b', 'c'};
    a.EraseSwap(0);
    ASSERT_EQ(a.Size(), 2);
    EXPECT_EQ(a[0], 'c');
    EXPECT_EQ(a[1], 'b');
}

TEST(ContainersTest, EraseMovesTheShorterSide) {
    // 8 elements at slots 0..7 of 16: erasing index 4 (= size/2) moves the back part
    Array<int> a;
    for (int i = 0; i < 8; i++) a.Add(i);
    a.Erase(4);
    EXPECT_EQ(a.FrontSpare(), 0);
    EXPECT_EQ(values(a), (std::vector<int>{0, 1, 2, 3, 5, 6, 7}));
    // 7 elements: index 2 (= size/2 - 1) moves the front part
    a.Erase(2);
    EXPECT_EQ(a.FrontSpare(), 1);
    EXPECT_EQ(values(a), (std::vector<int>{0, 1, 3, 5, 6, 7}));
}

TEST(ContainersTest, ClearThenAddReusesStorageAtOldStart) {
    Array<int> a;
    for (int i = 0; i < 4; i++) a.Add(i);
    a.Erase(0);
    a.Erase(0);
    const int* storage = &a[0] - 2;
    a.Clear();
    a.Add(42);
    EXPECT_EQ(a.Capacity(), 16);
    EXPECT_EQ(a.FrontSpare(), 2);
    EXPECT_EQ(&a[0], storage + 2);
}

TEST(ContainersTest, ReserveArrayAndMap) {
    Array<int> a;
    a.SetAllocStrategy(8, 8);
    for (int i = 0; i < 5; i++) a.Add(i);
    ASSERT_EQ(a.Capacity(), 8);
    a.Reserve(10);
    EXPECT_EQ(a.Capacity(), 15);
    EXPECT_EQ(a.FrontSpare(), 0);

    Map<int, int> m;
    m.SetAllocStrategy(8, 8);
    for (int i = 0; i < 5; i++) m.Add(i, i);
    ASSERT_EQ(m.Capacity(), 8);
    m.Reserve(10);
    EXPECT_EQ(m.Capacity(), 15);
    EXPECT_EQ(m.FrontSpare(), 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(m[i], i);
}

TEST(ContainersTest, MapGrowthLeavesHalfGrowthInFrontAndPrependsWithoutMoves) {
    Map<Tracked, int> m;
    m.Add(Tracked(50), 0);
    EXPECT_EQ(m.Capacity(), 16);
    EXPECT_EQ(m.FrontSpare(), 8);
    Tracked::moves = 0;
    m.Add(Tracked(10), 1);
    // prepending used the front slot: only the pair itself was moved in
    EXPECT_EQ(m.FrontSpare(), 7);
    EXPECT_LE(Tracked::moves, 1);
    EXPECT_EQ(m.KeyAtIndex(0).v, 10);

    // fill to 16 and grow by 16: 32 slots, 8 of them in front
    for (int i = 0; i < 14; i++) m.Add(Tracked(100 + i), i);
    ASSERT_EQ(m.Size(), 16);
    m.Add(Tracked(200), 0);
    EXPECT_EQ(m.Capacity(), 32);
    EXPECT_EQ(m.FrontSpare(), 8);
    Tracked::moves = 0;
    m.Add(Tracked(1), 0);
    EXPECT_LE(Tracked::moves, 1);
    EXPECT_EQ(m.FrontSpare(), 7);
    for (int i = 1; i < m.Size(); i++) EXPECT_LT(m.KeyAtIndex(i - 1).v, m.KeyAtIndex(i).v);
}

TEST(ContainersTest, SetPrependUsesFrontSpare) {
    Set<Tracked> s;
    for (int i = 1; i <= 4; i++) s.Add(Tracked(i * 10));
    s.Erase(Tracked(10));
    ASSERT_EQ(s.FrontSpare(), 1);
    Tracked::moves = 0;
    s.Add(Tracked(5));
    EXPECT_EQ(Tracked::moves, 0);
    EXPECT_EQ(s.FrontSpare(), 0);
    EXPECT_EQ(s.ValueAtIndex(0).v, 5);
}

TEST(ContainersTest, MapEqualKeys) {
    Map<int, char> m;
    m.Add(1, 'x');
    m.Add(7, 'a');
    m.Add(7, 'b');
    m.Add(9, 'y');
    EXPECT_EQ(m.Size(), 4);
    EXPECT_EQ(m.FindIndex(7), 1);
    EXPECT_EQ(m.ValueAtIndex(1), 'b');
    EXPECT_EQ(m[7], 'b');
    m.Erase(7);
    EXPECT_EQ(m.Size(), 2);
    EXPECT_FALSE(m.Contains(7));
    m.Erase(8);
    EXPECT_EQ(m.Size(), 2);
}

TEST(ContainersTest, MapMissingKey) {
    Map<int, int> m;
    EXPECT_EQ(m.FindIndex(3), -1);
    EXPECT_DEATH(
        {
            reportToStderr();
            m[3];
        },
        AssertRegex("(kvp != this->buffer._end()) && (key == kvp->key)"));
    m.Add(1, 1);
    EXPECT_DEATH(
        {
            reportToStderr();
            m[3];
        },
        AssertRegex("(kvp != this->buffer._end()) && (key == kvp->key)"));
}

TEST(ContainersTest, SetOrderDuplicatesAndErase) {
    Set<int> s;
    for (int v : {5, 1, 9, 3}) s.Add(v);
    EXPECT_EQ(values(s), (std::vector<int>{1, 3, 5, 9}));
    s.Erase(4);
    EXPECT_EQ(s.Size(), 4);
    EXPECT_TRUE(s.Contains(9));
    EXPECT_DEATH(
        {
            reportToStderr();
            s.Add(5);
        },
        "Trying to insert duplicate element!");
}

TEST(ContainersTest, BackOfEmptyAsserts) {
    Array<int> a;
    EXPECT_DEATH(
        {
            reportToStderr();
            a.Back();
        },
        AssertRegex("(this->start != this->end) && this->buf"));
}

TEST(ContainersTest, QueueOrderAndFixedCapacityCompaction) {
    Queue<int> q;
    for (int i = 0; i < 40; i++) q.Enqueue(i);
    for (int i = 0; i < 40; i++) EXPECT_EQ(q.Dequeue(), i);
    EXPECT_TRUE(q.Empty());

    Queue<int> f;
    f.SetFixedCapacity(16);
    for (int i = 0; i < 16; i++) f.Enqueue(i);
    EXPECT_EQ(f.Dequeue(), 0);
    EXPECT_EQ(f.FrontSpare(), 1);
    f.Enqueue(16);
    EXPECT_EQ(f.Capacity(), 16);
    EXPECT_EQ(f.FrontSpare(), 0);
    for (int i = 1; i <= 16; i++) EXPECT_EQ(f.Dequeue(), i);
}

TEST(ContainersTest, FixedCapacityOverflowAsserts) {
    Array<int> a;
    a.SetFixedCapacity(2);
    a.Add(1);
    a.Add(2);
    EXPECT_DEATH(
        {
            reportToStderr();
            a.Add(3);
        },
        "fixed-capacity container is full");
}

TEST(ContainersTest, ContainersOfStringsCopyAndMove) {
    Array<std::string> a;
    for (int i = 0; i < 40; i++) a.Insert(0, std::to_string(i));
    Array<std::string> b(a);
    Array<std::string> c(std::move(a));
    EXPECT_EQ(b.Size(), 40);
    EXPECT_EQ(c[0], "39");
    EXPECT_EQ(b[39], "0");
    EXPECT_EQ(a.Size(), 0);
}

TEST(ContainersTest, BufferGrowsExactly) {
    Buffer b;
    EXPECT_DEATH(
        {
            reportToStderr();
            b.Data();
        },
        AssertRegex("this->data"));
    uint8_t* p = b.Add(10);
    std::memset(p, 1, 10);
    EXPECT_EQ(b.Capacity(), 10);
    const uint8_t more[3] = {7, 8, 9};
    b.Add(more, 3);
    EXPECT_EQ(b.Size(), 13);
    EXPECT_EQ(b.Capacity(), 13);
    EXPECT_EQ(b.Data()[9], 1);
    EXPECT_EQ(b.Data()[12], 9);
}
