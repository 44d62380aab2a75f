// Runs on openal-soft's null back end (ALSOFT_DRIVERS=null): a device that plays in real time
// and outputs nothing.
#include "editor2/codec/ALAudioRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include <chrono>
#include <thread>
#include <vector>

#include "PollUntil.h"

namespace vel {
namespace {

constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kOneSecond = kRate * kChannels * 2;

std::vector<unsigned char> Block(int bytes, unsigned char value = 0x11) {
    return std::vector<unsigned char>(static_cast<size_t>(bytes), value);
}

TEST(ALAudioRenderTest, NullDeviceIsAnOutput) { EXPECT_TRUE(ALAudioRender::HasOutputDevice()); }

TEST(ALAudioRenderTest, FirstBlockSetsTheBufferDuration) {
    ALAudioRender render;
    render.Configure(kChannels, kRate);
    testing::internal::CaptureStdout();
    const auto block = Block(4096);
    EXPECT_TRUE(render.Write(block.data(), 4096));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("buffer duration 21333 microseconds"), std::string::npos) << log;
    // One buffer queued (playing or not yet played) counts in full.
    EXPECT_EQ(render.GetLantencyUs() % 21333, 0);
    EXPECT_LE(render.GetLantencyUs(), 21333);
    render.Stop();
}

// Latency = buffer duration x buffers queued and not processed; the playing one counts in full.
// The device plays in real time, so after t seconds at most floor(t) one-second buffers can be
// done: the checks bound the latency by that instead of assuming how fast this thread runs.
TEST(ALAudioRenderTest, LatencyCountsQueuedBuffers) {
    ALAudioRender render;
    render.Configure(kChannels, kRate);
    EXPECT_EQ(render.GetLantencyUs(), 0);
    const auto block = Block(kOneSecond);
    auto expectQueued = [&](int queued, std::chrono::steady_clock::time_point since) {
        const int latency = render.GetLantencyUs();
        const auto played = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - since);
        EXPECT_EQ(latency % 1000000, 0);
        EXPECT_LE(latency, queued * 1000000);
        EXPECT_GE(latency, std::max<int64_t>(0, queued - played.count()) * 1000000);
        return latency;
    };
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(render.Write(block.data(), kOneSecond));
    expectQueued(4, start);
    // The first buffer finishes; pausing then keeps the rest queued.
    ASSERT_TRUE(PollUntil([&] { return render.GetLantencyUs() < 4000000; }));
    render.Pause();
    const int paused = expectQueued(4, start);
    EXPECT_LE(paused, 3000000);
    EXPECT_GT(paused, 0);
    render.Rewind();
    EXPECT_EQ(render.GetLantencyUs(), 0);
    // Buffers are free again: four more blocks queue without waiting for one to be played (a
    // wait would give up after half a second, shorter than one buffer).
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(render.Write(block.data(), kOneSecond));
    expectQueued(4, start);
    render.Stop();
    EXPECT_EQ(render.GetLantencyUs(), 0);
}

// Pending counts the playing buffer only by what is left of it, to the device's played count;
// the device plays in real time, mixing a period at a time, so no more than the time since the
// write and a period (50 ms is more than the null device's) can be played.
TEST(ALAudioRenderTest, PendingFollowsThePlayedCountInsideABuffer) {
    ALAudioRender render;
    render.Configure(kChannels, kRate);
    EXPECT_EQ(render.GetPendingUs(), 0);
    const auto block = Block(kOneSecond);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(render.Write(block.data(), kOneSecond));
    ASSERT_TRUE(render.Write(block.data(), kOneSecond));
    int64_t pending = 0;
    ASSERT_TRUE(PollUntil([&] {
        pending = render.GetPendingUs();
        return pending < 1900000;
    }));
    const auto elapsedUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(pending, 2000000 - elapsedUs - 50000);
    EXPECT_NE(pending % 1000000, 0);
    render.Pause();
    const int paused = render.GetPendingUs();
    EXPECT_GT(paused, 0);
    EXPECT_LE(paused, 2000000);
    EXPECT_EQ(render.GetPendingUs(), paused);
    render.Rewind();
    EXPECT_EQ(render.GetPendingUs(), 0);
    render.Stop();
    EXPECT_EQ(render.GetPendingUs(), 0);
}

TEST(ALAudioRenderTest, ShortBlockIsPaddedToTheBufferSize) {
    ALAudioRender render;
    render.Configure(kChannels, kRate);
    const auto block = Block(kOneSecond / 4);
    ASSERT_TRUE(render.Write(block.data(), kOneSecond / 4));
    testing::internal::CaptureStdout();
    const auto last = Block(1000);
    EXPECT_TRUE(render.Write(last.data(), 1000));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("buffer size smaller than first one, assume it's the last buffer"), std::string::npos);
    // The short block takes a full buffer: two of them are queued.
    EXPECT_EQ(render.GetLantencyUs() % 250000, 0);
    EXPECT_GE(render.GetLantencyUs(), 250000);
    render.Stop();
}

TEST(ALAudioRenderTest, LargerBlockIsQueuedInPieces) {
    ALAudioRender render;
    render.Configure(kChannels, kRate);
    const auto block = Block(kOneSecond / 2);
    ASSERT_TRUE(render.Write(block.data(), kOneSecond / 2));
    const auto big = Block(kOneSecond);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(render.Write(big.data(), kOneSecond));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("queued in pieces"), std::string::npos) << log;
    // Three half-second buffers queued: nothing was dropped.
    EXPECT_EQ(render.GetLantencyUs(), 1500000);
    render.Stop();
}

TEST(ALAudioRenderTest, WritingWhilePausedQueuesAndPlays) {
    ALAudioRender render;
    render.Configure(kChannels, kRate);
    render.Pause();
    const auto block = Block(kOneSecond / 10);
    ASSERT_TRUE(render.Write(block.data(), kOneSecond / 10));
    ASSERT_TRUE(render.Write(block.data(), kOneSecond / 10));
    // The source plays on its own: both buffers get done.
    EXPECT_TRUE(PollUntil([&] { return render.GetLantencyUs() == 0; }));
    render.Stop();
}

TEST(ALAudioRenderTest, VolumeAndStateSurviveReconfiguration) {
    ALAudioRender render;
    EXPECT_DOUBLE_EQ(render.GetVolume(), 1.0);
    render.SetVolume(0.25);  // not configured: only stored
    EXPECT_DOUBLE_EQ(render.GetVolume(), 0.25);
    render.Configure(kChannels, kRate);
    EXPECT_DOUBLE_EQ(render.GetVolume(), 1.0);  // a new source starts at gain 1
    render.SetVolume(0.5);
    EXPECT_DOUBLE_EQ(render.GetVolume(), 0.5);
    testing::internal::CaptureStdout();
    render.Stop();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ALAudioRender"), std::string::npos);
    EXPECT_DOUBLE_EQ(render.GetVolume(), 0.5);
    // Write configures again and re-applies the volume.
    const auto block = Block(4096);
    EXPECT_TRUE(render.Write(block.data(), 4096));
    EXPECT_DOUBLE_EQ(render.GetVolume(), 0.5);
    render.Stop();
    render.Stop();  // a second Stop does nothing
}

// The audio thread writes while the control side pauses, rewinds, changes the volume and stops.
TEST(ALAudioRenderTest, ControlCallsDuringWritesAreSafe) {
    ALAudioRender render;
    render.Configure(kChannels, kRate);
    render.Play();
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const auto block = Block(1920);
        while (!done) render.Write(block.data(), 1920);
    });
    for (int i = 0; i < 200; ++i) {
        switch (i % 5) {
            case 0: render.Pause(); break;
            case 1: render.Play(); break;
            case 2: render.Rewind(); break;
            case 3: render.SetVolume(0.1 * (i % 10)); break;
            case 4: render.Stop(); break;
        }
        EXPECT_GE(render.GetLantencyUs(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
    writer.join();
    render.Stop();
}

using ALAudioRenderDeathTest = testing::Test;

TEST_F(ALAudioRenderDeathTest, UnsupportedChannelCountEndsTheProcess) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            ALAudioRender render;
            render.Configure(6, kRate);
            const auto block = Block(4096);
            render.Write(block.data(), 4096);
        },
        "channel count 6 is not support");
}

TEST_F(ALAudioRenderDeathTest, DestroyingAConfiguredRenderEndsTheProcess) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            ALAudioRender render;
            render.Configure(kChannels, kRate);
        },
        "ALAudioRender not released");
}

TEST(ALAudioRenderTest, GetFormatOfMonoAndStereo) {
    EXPECT_EQ(GetFormat(1), AL_FORMAT_MONO16);
    EXPECT_EQ(GetFormat(2), AL_FORMAT_STEREO16);
}

}  // namespace
}  // namespace vel
