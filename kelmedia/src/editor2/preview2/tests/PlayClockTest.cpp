#include "editor2/preview2/PlayClock.h"

#include <gtest/gtest.h>

#include <memory>

#include "FakeClockMaster.h"
#include "ManualClock.h"

namespace {

using vel_testing::ManualClock;

struct PlayClockTest : testing::Test {
    std::shared_ptr<ManualClock> time = std::make_shared<ManualClock>();
    vel::PlayClock clock{time};
};

TEST_F(PlayClockTest, ReadsZeroUntilStarted) {
    EXPECT_EQ(clock.GetMediaTime(), 0);
    EXPECT_FALSE(clock.IsRunning());
    time->AdvanceMs(500);
    clock.SetMediaTime(3000);  // ignored: not started
    clock.Pause();
    EXPECT_EQ(clock.GetMediaTime(), 0);
    clock.Start(1000);
    EXPECT_TRUE(clock.IsRunning());
    EXPECT_EQ(clock.GetMediaTime(), 1000);
    time->AdvanceMs(250);
    EXPECT_EQ(clock.GetMediaTime(), 1250);
    time->Advance(ManualClock::kMs - 1);  // truncated toward zero
    EXPECT_EQ(clock.GetMediaTime(), 1250);
}

TEST_F(PlayClockTest, RateScalesTimeWithoutAJump) {
    clock.Start(0);
    time->AdvanceMs(100);
    clock.SetRate(2.0);
    EXPECT_EQ(clock.GetRate(), 2.0);
    EXPECT_EQ(clock.GetMediaTime(), 100);
    time->AdvanceMs(100);
    EXPECT_EQ(clock.GetMediaTime(), 300);
    clock.SetRate(0.5);
    time->AdvanceMs(100);
    EXPECT_EQ(clock.GetMediaTime(), 350);
}

TEST_F(PlayClockTest, PauseFreezesAndStartResumesFromTheFrozenTime) {
    clock.Start(1000);
    time->AdvanceMs(200);
    clock.Pause();
    EXPECT_FALSE(clock.IsRunning());
    time->AdvanceMs(5000);
    EXPECT_EQ(clock.GetMediaTime(), 1200);
    clock.SetRate(2.0);  // a frozen clock stays frozen at the same time
    EXPECT_EQ(clock.GetMediaTime(), 1200);
    time->AdvanceMs(300);
    EXPECT_EQ(clock.GetMediaTime(), 1200);

    clock.Start(99999);  // resumes; the argument is ignored
    EXPECT_TRUE(clock.IsRunning());
    EXPECT_EQ(clock.GetMediaTime(), 1200);
    time->AdvanceMs(100);
    EXPECT_EQ(clock.GetMediaTime(), 1400);

    clock.Start(5);  // running: nothing
    EXPECT_EQ(clock.GetMediaTime(), 1400);

    // Pausing twice keeps the first freeze point.
    clock.Pause();
    time->AdvanceMs(100);
    clock.Pause();
    clock.Start(0);
    EXPECT_EQ(clock.GetMediaTime(), 1400);
}

TEST_F(PlayClockTest, SetMediaTimeRebasesInEitherState) {
    clock.Start(0);
    time->AdvanceMs(700);
    clock.SetMediaTime(4000);
    EXPECT_EQ(clock.GetMediaTime(), 4000);
    time->AdvanceMs(10);
    EXPECT_EQ(clock.GetMediaTime(), 4010);
    clock.Pause();
    time->AdvanceMs(50);
    clock.SetMediaTime(9000);  // paused: shows the new time, still frozen
    time->AdvanceMs(50);
    EXPECT_EQ(clock.GetMediaTime(), 9000);
    clock.Start(0);
    time->AdvanceMs(20);
    EXPECT_EQ(clock.GetMediaTime(), 9020);
}

TEST_F(PlayClockTest, ResetStopsTheClockAndKeepsPacingMode) {
    clock.SetState(vel::kPaceByClock);
    clock.Start(300);
    time->AdvanceMs(10);
    clock.Reset();
    EXPECT_FALSE(clock.IsRunning());
    EXPECT_EQ(clock.GetMediaTime(), 0);
    EXPECT_EQ(clock.GetState(), vel::kPaceByClock);
    clock.Start(50);
    time->AdvanceMs(10);
    EXPECT_EQ(clock.GetMediaTime(), 60);
}

TEST_F(PlayClockTest, AMasterLeadsTheRunningClockAtRateOne) {
    vel_testing::FakeClockMaster master;
    clock.SetMaster(&master);
    master.leads = true;
    master.ms = 700;
    EXPECT_EQ(clock.GetMediaTime(), 0);  // not started
    clock.Start(1000);
    EXPECT_EQ(clock.GetMediaTime(), 700);
    EXPECT_TRUE(clock.IsLed());
    master.ms = 1500;
    time->AdvanceMs(300);
    EXPECT_EQ(clock.GetMediaTime(), 1500);  // the master's time, not the monotonic one
    clock.SetMediaTime(900);
    EXPECT_EQ(clock.GetMediaTime(), 1500);

    // Without an answer it goes on from the last one.
    master.leads = false;
    time->AdvanceMs(100);
    EXPECT_EQ(clock.GetMediaTime(), 1600);
    EXPECT_FALSE(clock.IsLed());

    // Paused at the master's time of the pause, resumed at its time then.
    master.leads = true;
    master.ms = 2000;
    clock.Pause();
    master.ms = 2100;
    time->AdvanceMs(100);
    EXPECT_EQ(clock.GetMediaTime(), 2000);
    EXPECT_FALSE(clock.IsLed());
    clock.Start(0);
    EXPECT_EQ(clock.GetMediaTime(), 2100);

    // At another rate the master is not followed.
    clock.SetRate(2.0);
    master.ms = 5000;
    time->AdvanceMs(100);
    EXPECT_EQ(clock.GetMediaTime(), 2300);
    EXPECT_FALSE(clock.IsLed());

    clock.SetMaster(nullptr);
    clock.SetRate(1.0);
    time->AdvanceMs(100);
    EXPECT_EQ(clock.GetMediaTime(), 2400);
}

}  // namespace
