// Runs with a back-end list that names no real back end, so no sound device opens.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "LogCapture.h"
#include "ManualClock.h"
#include "av_toolbox/frame_util.h"
#include "editor2/preview2/PlayClock.h"
#include "editor2/preview2/PreviewAudioPlayer.h"

namespace {

std::shared_ptr<vel::MixedAudioSample> Silence(int64_t timeMs, int frames) {
    auto mixed = std::make_shared<vel::MixedAudioSample>();
    mixed->sample = std::make_shared<vel::MediaSample>(vel::NewSilentAudioAVFrame(3, 48000, frames, AV_SAMPLE_FMT_S16));
    mixed->sample->GetMeta()->mediaTimeMs = timeMs;
    mixed->metas = {std::make_shared<vel::MediaSampleMeta>()};
    return mixed;
}

TEST(PreviewAudioPlayerNoDeviceTest, KeepsItsTimingWithoutASoundDevice) {
    auto manual = std::make_shared<vel_testing::ManualClock>();
    vel::PlayClock clock(manual);
    clock.Start(0);
    std::unique_ptr<vel::PreviewAudioPlayer> player;
    vel_testing::CaptureLog([&] { player = std::make_unique<vel::PreviewAudioPlayer>(&clock, nullptr, manual); });
    player->StartPlay();
    player->EnqueueSample(Silence(0, 960 * 3));
    player->EnqueueSample(Silence(1000, 960));
    // The first three buffers are written (to no device) in turn; the one at 1000 ms is held.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (player->GetPlayStatus().lastPlayedMs != 40 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(player->GetPlayStatus().lastPlayedMs, 40);
    ASSERT_TRUE(manual->AwaitWaiterAt(manual->InMs(10)));
    manual->AdvanceMs(1000 - vel::PreviewAudioPlayer::kAheadMs);
    while (player->GetPlayStatus().lastPlayedMs != 1000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(player->GetPlayStatus().lastPlayedMs, 1000);
    player->Release();
}

}  // namespace
