/*
 * Checks that any keeps the exact type and value it was given, rejects a cast to another type, and
 * gives each copy its own holder. Holder lifetimes are followed through a counter that goes up
 * with each construction and down with each destruction. The last test sends Extradata through
 * any, where a shallow copy would leave a pointer to freed bytes.
 */
#include "editor2/utils/any.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

#include "editor2/utils/Extradata.h"

namespace vel {
namespace {

using ::testing::HasSubstr;

// Counts live copies, to see that holders are destroyed exactly once.
struct Counted {
    static int alive;
    Counted() { ++alive; }
    // Declaring the copy constructor suppresses the implicit move, so a moved temporary would be
    // counted as a copy too.
    Counted(const Counted&) { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(AnyTest, HoldsEveryKindOfSettingValue) {
    std::map<std::string, std::string> metadata{{"title", "x"}};
    auto bytes = std::make_shared<std::vector<uint8_t>>(3, 7);
    int target = 0;
    struct Case {
        any value;
        const std::type_info& type;
    };
    // A vector copies its elements out of an initializer list, so each value below has already
    // been cloned at least once when it is checked.
    std::vector<Case> cases = {
        {any(true), typeid(bool)},
        {any(42), typeid(int)},
        {any(42LL), typeid(long long)},
        {any(0x3ULL), typeid(unsigned long long)},
        {any(static_cast<void*>(&target)), typeid(void*)},
        {any(AV_CODEC_ID_HEVC), typeid(AVCodecID)},
        {any(AVRational{1, 30}), typeid(AVRational)},
        {any(AV_PIX_FMT_NV12), typeid(AVPixelFormat)},
        {any(AV_SAMPLE_FMT_FLTP), typeid(AVSampleFormat)},
        {any(std::string("slow")), typeid(std::string)},
        {any(metadata), typeid(std::map<std::string, std::string>)},
        {any(bytes), typeid(std::shared_ptr<std::vector<uint8_t>>)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.value.empty());
        // The type must match exactly: 42 is held as int and 42LL as long long, with no conversion
        // between them.
        EXPECT_EQ(c.value.type(), c.type) << c.type.name();
    }
    EXPECT_EQ(any_cast<int>(cases[1].value), 42);
    EXPECT_EQ(any_cast<void*>(cases[4].value), &target);
    EXPECT_EQ(any_cast<AVRational>(cases[6].value).den, 30);
    EXPECT_EQ(any_cast<std::string>(cases[9].value), "slow");
    EXPECT_EQ((any_cast<std::map<std::string, std::string>>(cases[10].value)), metadata);
    // Cloning copies the shared_ptr, not the vector behind it, so both pointers are equal.
    EXPECT_EQ(any_cast<std::shared_ptr<std::vector<uint8_t>>>(cases[11].value), bytes);
    EXPECT_EQ(any().type(), typeid(void));
    EXPECT_TRUE(any().empty());
}

TEST(AnyTest, BadCastLogsBothNamesAndThrows) {
    ::testing::internal::CaptureStderr();
    // An int does not convert to bool here; a different type name is enough to fail.
    EXPECT_THROW(any_cast<bool>(any(5)), std::bad_cast);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log,
                HasSubstr(std::string("any_cast badcast. name: ") + typeid(bool).name() + ", " + typeid(int).name()));
    EXPECT_THAT(log, HasSubstr(" E "));

    ::testing::internal::CaptureStderr();
    // An empty any reports void as its type, so it fails the same comparison and no holder is
    // dereferenced.
    EXPECT_THROW(any_cast<int>(any()), std::bad_cast);
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr(std::string("name: ") + typeid(int).name() + ", " + typeid(void).name()));
}

TEST(AnyTest, CopiesAreIndependent) {
    any original(std::string("a"));
    any copy(original);
    original = std::string("b");
    EXPECT_EQ(any_cast<std::string>(copy), "a");
    EXPECT_EQ(any_cast<std::string>(original), "b");
    any assigned;
    assigned = copy;
    // Assignment may change the held type, here from string to int, because the whole holder is
    // replaced.
    copy = 3;
    EXPECT_EQ(any_cast<std::string>(assigned), "a");
    EXPECT_EQ(any_cast<int>(copy), 3);
}

TEST(AnyTest, AssignmentDestroysTheOldHolderOnce) {
    {
        // Braces keep this from being parsed as a function declaration. The temporary raises the
        // count to 1 and the holder's copy to 2, then the temporary dies and leaves 1.
        any value{Counted()};
        EXPECT_EQ(Counted::alive, 1);
        // The count runs 1, 2 for the temporary, 3 for the new holder, then falls back to 1 as the
        // old holder and the temporary are destroyed.
        value = Counted();
        EXPECT_EQ(Counted::alive, 1);
        value = 5;
        EXPECT_EQ(Counted::alive, 0);
        value = Counted();
        any copy(value);
        EXPECT_EQ(Counted::alive, 2);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST(ExtradataTest, CopiesOwnTheirBytes) {
    const uint8_t bytes[] = {1, 0x64, 0, 0x1f};
    // Declared outside the block so that it outlives both the source and the any it is copied
    // from.
    any copy;
    {
        Extradata source(bytes, sizeof(bytes));
        any held(source);
        copy = held;
        // The cast returns a temporary copy that lives alongside source, so equal pointers would
        // mean shared bytes.
        EXPECT_NE(any_cast<Extradata>(held).data, source.data);
    }
    Extradata out = any_cast<Extradata>(copy);
    ASSERT_EQ(out.size, 4);
    EXPECT_EQ(std::memcmp(out.data, bytes, 4), 0);

    Extradata empty(nullptr, 0);
    Extradata emptyCopy(empty);
    EXPECT_EQ(emptyCopy.size, 0);
    // Default construction allocates nothing, so data stays null. Copying it passes null with
    // count 0, and the size check skips memcpy.
    Extradata unset;
    EXPECT_EQ(unset.data, nullptr);
    EXPECT_EQ(Extradata(unset).size, 0);
    unset = out;
    EXPECT_EQ(unset.size, 4);
    EXPECT_NE(unset.data, out.data);
}

}  // namespace
}  // namespace vel
