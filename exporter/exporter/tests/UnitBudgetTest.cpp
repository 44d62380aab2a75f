/*
 * Checks that pictures and sound draw on separate counts: Take blocks its caller once its kind is
 * used up, and Give frees one place of that kind. The calls expected to block run through
 * std::async so that the test can watch them wait.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "exporter/exporter/UnitBudget.h"

namespace {

using namespace std::chrono_literals;

TEST(UnitBudgetTest, SoundUnitsPassWhilePicturesWaitForRoom) {
    vel::UnitBudget budget(2, 3);
    budget.Take(true);
    budget.Take(true);
    // The pictures' budget is spent; sound has its own.
    for (int i = 0; i < 3; ++i) budget.Take(false);

    auto picture = std::async(std::launch::async, [&] { budget.Take(true); });
    auto sound = std::async(std::launch::async, [&] { budget.Take(false); });
    EXPECT_EQ(picture.wait_for(50ms), std::future_status::timeout);
    budget.Give(false);
    ASSERT_EQ(sound.wait_for(10s), std::future_status::ready);
    // Room given back to sound must not let the waiting picture through.
    EXPECT_EQ(picture.wait_for(0s), std::future_status::timeout);
    budget.Give(true);
    ASSERT_EQ(picture.wait_for(10s), std::future_status::ready);
}

TEST(UnitBudgetTest, ABudgetBelowOneHoldsOneUnitOfEachKind) {
    // Limits of 0 and -4 both act as 1, so the first Take of each kind returns at once.
    vel::UnitBudget budget(0, -4);
    budget.Take(true);
    budget.Take(false);
    auto picture = std::async(std::launch::async, [&] { budget.Take(true); });
    EXPECT_EQ(picture.wait_for(50ms), std::future_status::timeout);
    budget.Give(true);
    ASSERT_EQ(picture.wait_for(10s), std::future_status::ready);
}

}  // namespace
