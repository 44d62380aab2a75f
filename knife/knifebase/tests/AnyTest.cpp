/*
 * Tests what a knife::Any holds, how it is copied and assigned, and how a wrong cast ends. Shared
 * pointers serve as the held members, because their use counts show how many copies of the value
 * exist at a given moment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "knife/Any.h"

namespace {

struct Pair {
    std::shared_ptr<int> a;
    std::shared_ptr<std::string> b;
};

TEST(AnyTest, EmptyValueHoldsVoid) {
    knife::Any any;
    EXPECT_TRUE(any.Is<void>());
    EXPECT_FALSE(any.Is<int>());
}

TEST(AnyTest, CastGivesAReferenceToTheHeldValue) {
    knife::Any any(41);
    EXPECT_TRUE(any.Is<int>());
    // The type must match exactly; an int is not offered as a long, even though it would convert.
    EXPECT_FALSE(any.Is<long>());
    any.AnyCast<int>() += 1;
    EXPECT_EQ(any.AnyCast<int>(), 42);
    const knife::Any& constAny = any;
    EXPECT_EQ(constAny.AnyCast<int>(), 42);

    // A string literal is held as a pointer to its characters, not as an array.
    knife::Any literal("text");
    EXPECT_TRUE(literal.Is<const char*>());
    EXPECT_STREQ(literal.AnyCast<const char*>(), "text");
}

TEST(AnyTest, CopiesAreIndependent) {
    Pair pair{std::make_shared<int>(1), std::make_shared<std::string>("s")};
    knife::Any original(pair);
    knife::Any copy(original);
    // Three owners: the local pair, the original and the copy.
    EXPECT_EQ(pair.a.use_count(), 3);
    EXPECT_EQ(copy.AnyCast<Pair>().a, pair.a);
    copy.AnyCast<Pair>().a = std::make_shared<int>(2);
    EXPECT_EQ(*original.AnyCast<Pair>().a, 1);
    // Replacing the pointer inside the copy released one owner, which leaves the local pair and
    // the original.
    EXPECT_EQ(pair.a.use_count(), 2);

    knife::Any assigned;
    assigned = original;
    EXPECT_TRUE(assigned.Is<Pair>());
    // Assigning an empty Any destroys the Pair held before, so the count of b checked below does
    // not include this one.
    assigned = knife::Any();
    EXPECT_TRUE(assigned.Is<void>());
    EXPECT_EQ(pair.b.use_count(), 3);  // pair, original, copy

    knife::Any moved(std::move(original));
    EXPECT_TRUE(moved.Is<Pair>());
}

TEST(AnyDeathTest, WrongCastEndsTheProcess) {
    // The threadsafe style runs the death test in a freshly started process instead of continuing
    // in a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    knife::Any any(1);
    EXPECT_DEATH(any.AnyCast<long>(), "\\[Check failed \\(Is<U>\\(\\)\\) Any\\.h:[0-9]+\\]");
    knife::Any empty;
    EXPECT_DEATH(empty.AnyCast<int>(), "Check failed \\(Is<U>\\(\\)\\)");
}

}  // namespace
