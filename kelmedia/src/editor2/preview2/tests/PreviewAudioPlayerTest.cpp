#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "LogCapture.h"
#include "ManualClock.h"
#include "av_toolbox/frame_util.h"
#include "editor2/preview2/PlayClock.h"
#include "editor2/preview2/PreviewAudioPlayer.h"

namespace {

using vel::MixedAudioSample;
using vel::PlayClock;
using vel::PreviewAudioPlayer;
using vel_testing::CaptureLog;
using vel_testing::ManualClock;

// Records what the player hands to the device.
class FakeRender : public vel::AudioRender {
public:
    struct Written {
        std::vector<unsigned char> data;
    };
    void Configure(int channels, int rate) override {
        std::lock_guard<std::mutex> lock(mutex_);
        channels_ = channels;
        rate_ = rate;
    }
    void Play() override { Count(&plays_); }
    void Pause() override {}
    void Rewind() override { Count(&rewinds_); }
    void Stop() override { Count(&stops_); }
    bool Write(const unsigned char* data, int bytes) override {
        std::lock_guard<std::mutex> lock(mutex_);
        writes_.push_back({std::vector<unsigned char>(data, data + bytes)});
        cond_.notify_all();
        return true;
    }
    int GetLantencyUs() override { return 0; }
    // What the fake device says it has still to play.
    int GetPendingUs() override { return pendingUs.load(); }
    std::atomic<int> pendingUs{0};
    void SetVolume(double gain) override {
        std::lock_guard<std::mutex> lock(mutex_);
        volume_ = gain;
    }
    double GetVolume() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return volume_;
    }

    bool AwaitWrites(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, std::chrono::seconds(5), [&] { return writes_.size() >= count; });
    }
    std::vector<Written> Writes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return writes_;
    }
    int Rewinds() { return Get(rewinds_); }
    int Plays() { return Get(plays_); }
    int Stops() { return Get(stops_); }
    int Channels() { return Get(channels_); }
    int Rate() { return Get(rate_); }

private:
    void Count(int* counter) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++*counter;
    }
    int Get(const int& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        return value;
    }

    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<Written> writes_;
    int channels_ = 0;
    int rate_ = 0;
    int plays_ = 0;
    int rewinds_ = 0;
    int stops_ = 0;
    double volume_ = 1.0;
};

// Stereo S16 frames whose left sample i holds (first + i) & 0x7fff and right its negative.
std::shared_ptr<MixedAudioSample> Mixed(int64_t timeMs, int frames, int first = 0,
                                        const std::string& track = "atrack_1") {
    auto frame = vel::NewSilentAudioAVFrame(3, 48000, frames, AV_SAMPLE_FMT_S16);
    auto* pcm = reinterpret_cast<int16_t*>(frame->data[0]);
    for (int i = 0; i < frames; ++i) {
        pcm[2 * i] = static_cast<int16_t>((first + i) & 0x7fff);
        pcm[2 * i + 1] = static_cast<int16_t>(-((first + i) & 0x7fff));
    }
    frame->pts = timeMs;
    auto mixed = std::make_shared<MixedAudioSample>();
    mixed->sample = std::make_shared<vel::MediaSample>(frame);
    mixed->sample->GetMeta()->mediaTimeMs = timeMs;
    auto meta = std::make_shared<vel::MediaSampleMeta>();
    meta->trackName = track;
    meta->clipIndex = 2;
    meta->sourceTimeMs = timeMs + 500;
    mixed->metas = {meta};
    return mixed;
}

int16_t LeftAt(const std::vector<unsigned char>& data, int frame) {
    int16_t value;
    std::memcpy(&value, data.data() + frame * 4, 2);
    return value;
}

// The status is updated just after the render's write returns.
bool AwaitPlayed(PreviewAudioPlayer& player, int64_t ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (player.GetPlayStatus().lastPlayedMs != ms) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

class PreviewAudioPlayerTest : public testing::Test {
protected:
    PreviewAudioPlayerTest() : manual_(std::make_shared<ManualClock>()), clock_(manual_) {}

    std::unique_ptr<PreviewAudioPlayer> Player(PlayClock* clock) {
        return std::make_unique<PreviewAudioPlayer>(clock, render_, manual_);
    }
    // The audio thread holds a buffer and re-judges it after a 10 ms wait.
    bool Holding() { return manual_->AwaitWaiterAt(manual_->InMs(10)); }

    std::shared_ptr<ManualClock> manual_;
    PlayClock clock_;
    std::shared_ptr<FakeRender> render_ = std::make_shared<FakeRender>();
};

TEST_F(PreviewAudioPlayerTest, CutsSamplesInto20msBuffersThatKeepTheTimeAndMetaOfTheirFirstSample) {
    clock_.Start(1000);
    auto player = Player(&clock_);
    EXPECT_EQ(render_->Channels(), 2);
    EXPECT_EQ(render_->Rate(), 48000);
    player->StartPlay();
    EXPECT_EQ(render_->Plays(), 1);

    // 1024 frames: one full buffer of 960 frames, the other 64 (256 bytes) wait for more.
    player->EnqueueSample(Mixed(1000, 1024, 0));
    ASSERT_TRUE(render_->AwaitWrites(1));
    EXPECT_TRUE(AwaitPlayed(*player, 1000));
    EXPECT_TRUE(player->IsQueueEmpty());

    player->EnqueueSample(Mixed(1021, 1024, 1024, "atrack_2"));
    ASSERT_TRUE(render_->AwaitWrites(2));
    const auto writes = render_->Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].data.size(), 3840u);
    EXPECT_EQ(writes[1].data.size(), 3840u);
    EXPECT_EQ(LeftAt(writes[0].data, 959), 959);
    // The second buffer starts with the 64 frames left of the first sample.
    EXPECT_EQ(LeftAt(writes[1].data, 0), 960);
    EXPECT_EQ(LeftAt(writes[1].data, 64), 1024);

    ASSERT_TRUE(AwaitPlayed(*player, 1020));
    const auto status = player->GetPlayStatus();
    // The buffer at 1020 started in the first sample, so it carries that sample's meta.
    ASSERT_EQ(status.tracks.count("atrack_1"), 1u);
    EXPECT_EQ(status.tracks.count("atrack_2"), 0u);
    EXPECT_EQ(status.tracks.at("atrack_1").clipIndex, 2);
    EXPECT_EQ(status.tracks.at("atrack_1").srcTimeMs, 1500);
}

TEST_F(PreviewAudioPlayerTest, LateBuffersAreDroppedUntilOneIsAheadOfTheClock) {
    clock_.Start(2000);
    auto player = Player(&clock_);
    player->StartPlay();
    const auto logged = CaptureLog([&] {
        player->EnqueueSample(Mixed(1800, 1920, 0));  // buffers at 1800 and 1820
        player->EnqueueSample(Mixed(2000 + PreviewAudioPlayer::kAheadMs, 960, 5000));
        ASSERT_TRUE(render_->AwaitWrites(1));
    });
    EXPECT_TRUE(logged.Has("audio buffer delayed 200ms, dropped, buffer time: 1800")) << logged.out;
    EXPECT_TRUE(logged.Has("audio buffer delayed 180ms, dropped, buffer time: 1820")) << logged.out;
    const auto writes = render_->Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(LeftAt(writes[0].data, 0), 5000);
    EXPECT_TRUE(AwaitPlayed(*player, 2000 + PreviewAudioPlayer::kAheadMs));

    // The tolerance is back at 100 ms: a buffer 80 ms late is written.
    manual_->AdvanceMs(300);
    player->EnqueueSample(Mixed(2220, 960, 7000));
    ASSERT_TRUE(render_->AwaitWrites(2));
    EXPECT_EQ(LeftAt(render_->Writes()[1].data, 0), 7000);
}

TEST_F(PreviewAudioPlayerTest, AtDoubleRateLateBuffersAreDroppedWithoutALogLine) {
    clock_.SetRate(2.0);
    clock_.Start(2000);
    auto player = Player(&clock_);
    const auto logged = CaptureLog([&] {
        player->EnqueueSample(Mixed(1800, 1920, 0));
        player->EnqueueSample(Mixed(2000 + PreviewAudioPlayer::kAheadMs, 960, 5000));
        ASSERT_TRUE(render_->AwaitWrites(1));
    });
    EXPECT_FALSE(logged.Has("audio buffer delayed")) << logged.out;
    EXPECT_EQ(LeftAt(render_->Writes()[0].data, 0), 5000);
}

TEST_F(PreviewAudioPlayerTest, ABufferAheadIsHeldUntilTheClockIsWithinTheWindow) {
    clock_.Start(2000);
    auto player = Player(&clock_);
    const int64_t t = 2110 + PreviewAudioPlayer::kAheadMs;
    player->EnqueueSample(Mixed(t, 960));
    for (int step = 0; step < 11; ++step) {
        ASSERT_TRUE(Holding()) << "at " << clock_.GetMediaTime();
        EXPECT_TRUE(render_->Writes().empty()) << "at " << clock_.GetMediaTime();
        manual_->AdvanceMs(10);
    }
    // The clock is at 2110 now: the buffer is kAheadMs ahead.
    ASSERT_TRUE(render_->AwaitWrites(1));
    EXPECT_TRUE(AwaitPlayed(*player, t));
}

TEST_F(PreviewAudioPlayerTest, WhileTheDevicePlaysTheClockReadsWhatItPlayed) {
    clock_.Start(1000);
    render_->pendingUs = 70000;
    auto player = Player(&clock_);
    player->StartPlay();
    player->EnqueueSample(Mixed(1000, 960 * 3));
    // 1020 taken, 70 ms of it still to play: the buffer at 1020 is more than kAheadMs ahead.
    ASSERT_TRUE(render_->AwaitWrites(1));
    ASSERT_TRUE(Holding());
    EXPECT_EQ(clock_.GetMediaTime(), 950);
    EXPECT_EQ(player->GetHeardMs(), 950);
    manual_->AdvanceMs(5);
    EXPECT_EQ(clock_.GetMediaTime(), 950);
    render_->pendingUs = 50000;
    EXPECT_EQ(clock_.GetMediaTime(), 970);

    // Run dry with the next buffer at hand: the clock waits at the end of what was played.
    render_->pendingUs = 0;
    EXPECT_EQ(clock_.GetMediaTime(), 1020);
    manual_->AdvanceMs(4);
    EXPECT_EQ(clock_.GetMediaTime(), 1020);
    EXPECT_EQ(render_->Writes().size(), 1u);

    // At its next look the thread writes the rest; with nothing more to come, the monotonic clock
    // drives again.
    manual_->AdvanceMs(1);
    ASSERT_TRUE(render_->AwaitWrites(3));
    ASSERT_TRUE(AwaitPlayed(*player, 1040));
    EXPECT_EQ(player->GetHeardMs(), 1060);
    const int64_t before = clock_.GetMediaTime();
    manual_->AdvanceMs(100);
    EXPECT_EQ(clock_.GetMediaTime(), before + 100);
}

TEST_F(PreviewAudioPlayerTest, NothingIsWrittenWhileTheClockIsPausedOrDetached) {
    clock_.Start(2000);
    clock_.Pause();
    auto player = Player(&clock_);
    player->EnqueueSample(Mixed(2050, 960));
    ASSERT_TRUE(Holding());
    manual_->AdvanceMs(500);
    ASSERT_TRUE(Holding());
    EXPECT_TRUE(render_->Writes().empty());
    // Judged against the resumed clock at the end of the thread's 10 ms wait: 40 ms ahead is written.
    clock_.Start(0);
    manual_->AdvanceMs(10);
    ASSERT_TRUE(render_->AwaitWrites(1));

    player->SetPlayClock(nullptr);
    player->EnqueueSample(Mixed(2070, 960));
    ASSERT_TRUE(Holding());
    EXPECT_EQ(render_->Writes().size(), 1u);
    // Re-attaching parks the thread, which lets go of the buffer in hand.
    player->SetPlayClock(&clock_);
    player->EnqueueSample(Mixed(2090, 960));
    ASSERT_TRUE(render_->AwaitWrites(2));
    EXPECT_TRUE(AwaitPlayed(*player, 2090));
}

TEST_F(PreviewAudioPlayerTest, FlushEmptiesQueuePartialBufferAndDeviceButKeepsTheStatus) {
    clock_.Start(1000);
    auto player = Player(&clock_);
    player->EnqueueSample(Mixed(1000, 960, 0));
    ASSERT_TRUE(render_->AwaitWrites(1));
    clock_.Pause();
    for (int i = 0; i < 10; ++i) player->EnqueueSample(Mixed(1020 + 21 * i, 1000, 100 * i));
    EXPECT_FALSE(player->IsQueueEmpty());
    player->Flush();
    EXPECT_TRUE(player->IsQueueEmpty());
    EXPECT_EQ(render_->Rewinds(), 1);
    EXPECT_TRUE(AwaitPlayed(*player, 1000));

    // No partial buffer survives: the next buffer starts with the next sample.
    clock_.SetMediaTime(5000);
    clock_.Start(0);
    player->EnqueueSample(Mixed(5000, 960, 9000));
    ASSERT_TRUE(render_->AwaitWrites(2));
    EXPECT_EQ(render_->Writes().size(), 2u);
    EXPECT_EQ(LeftAt(render_->Writes()[1].data, 0), 9000);
    EXPECT_TRUE(AwaitPlayed(*player, 5000));
}

TEST_F(PreviewAudioPlayerTest, VolumeAndMuteGoToTheRenderAndReleaseStopsIt) {
    auto player = Player(&clock_);
    player->SetVolume(0.4);
    EXPECT_DOUBLE_EQ(player->GetVolume(), 0.4);
    player->SetMute(true);
    EXPECT_DOUBLE_EQ(player->GetVolume(), 0.0);
    player->SetMute(false);
    EXPECT_DOUBLE_EQ(player->GetVolume(), 0.4);
    player->Release();
    player->Release();
    EXPECT_EQ(render_->Stops(), 1);
}

TEST_F(PreviewAudioPlayerTest, StartingTwiceEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto player = Player(&clock_);
            player->StartPlay();
            player->StartPlay();
        },
        "CHECK_NE\\(started, true\\) failed");
}

}  // namespace
