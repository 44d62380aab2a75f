#include <gtest/gtest.h>

#include <thread>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ReaderFixtures.h"
#include "TempDir.h"
#include "av_toolbox/ffmpeg_util.h"
#include "editor2/preview2/EmptyClip.h"
#include "editor2/preview2/Previewer2.h"
#include "editor2/preview2/PreviewError.h"
#include "editor2/preview2/cutscenes/CutscenesPreloader.h"

namespace {

using vel::Previewer2;
using vel::PreviewerNotifyType;
using vel::TrackType;
using vel_testing::MakeClip;
using vel_testing::TestMedia;
using Clock = std::chrono::steady_clock;

struct Note {
    PreviewerNotifyType type;
    int value;
    int extra;
    std::string domain;
    std::string desc;
};

struct Frame {
    int64_t time;
    int32_t serial;
    Clock::time_point at;
    int64_t audioMs;
};

// Lip sync on the player's own clock: for each picture from 200 ms on, what the device had played
// when the picture was presented, against the picture's time.
struct LipSync {
    size_t count = 0;
    size_t within = 0;
    double meanMs = 0;
};

constexpr int64_t kLipSyncWindowMs = 40;
constexpr double kLipSyncMeanMs = 25;

LipSync JudgeLipSync(const std::vector<Frame>& frames) {
    LipSync sync;
    double sum = 0;
    for (const auto& frame : frames) {
        if (frame.audioMs == AV_NOPTS_VALUE || frame.time < 200) continue;
        const int64_t offset = frame.audioMs - frame.time;
        ++sync.count;
        sync.within += std::llabs(offset) <= kLipSyncWindowMs;
        sum += static_cast<double>(offset);
    }
    if (sync.count > 0) sync.meanMs = sum / static_cast<double>(sync.count);
    return sync;
}

// What a viewer takes for in step: 98 % of the pictures within 40 ms of their sound, 25 ms on average.
bool InStep(const LipSync& sync) {
    return sync.count > 0 && sync.within * 100 >= sync.count * 98 && std::abs(sync.meanMs) <= kLipSyncMeanMs;
}

std::string Describe(const LipSync& sync) {
    return std::to_string(sync.within) + "/" + std::to_string(sync.count) + " within " +
           std::to_string(kLipSyncWindowMs) + " ms, mean " + std::to_string(sync.meanMs) + " ms";
}

// Threads of the process. The first call starts and ends a player, so that threads a process makes
// once (a sanitizer's own, say) are there before anything is counted. Pool workers that were idle
// long enough retire meanwhile, so a released player leaves at most as many threads as before.
size_t ThreadCount() {
    static const bool warm = [] {
        auto player = std::make_shared<Previewer2>();
        player->Release();
        return true;
    }();
    (void)warm;
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

// The thread count once it is at most `limit`, or what it is after five seconds: a joined thread can
// stay listed for a moment after its join returned.
size_t ThreadCountAtMost(size_t limit) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    size_t n = ThreadCount();
    while (n > limit && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        n = ThreadCount();
    }
    return n;
}

// A previewer over generated footage with a counting render callback and a recording notifier.
class Harness {
public:
    using OnNote = std::function<void(Previewer2*, const Note&)>;

    explicit Harness(const std::vector<std::shared_ptr<vel::RenderTrack>>& tracks, const std::string& cacheRoot,
                     OnNote onNote = nullptr)
        : previewer_(std::make_shared<Previewer2>()), onNote_(std::move(onNote)) {
        previewer_->SetNotifier([this](Previewer2* self, PreviewerNotifyType type, int value, int extra,
                                       const std::string& domain, const std::string& desc, const vel::any&) {
            const Note note{type, value, extra, domain, desc};
            if (onNote_) onNote_(self, note);
            std::lock_guard<std::mutex> lock(mutex_);
            notes_.push_back(note);
            cond_.notify_all();
        });
        previewer_->SetSource(tracks);
        previewer_->SetVideoRender([this](const std::shared_ptr<vel::VideoSampleGroup>& group) {
            const auto meta = group->samples.at(0)->GetMeta();
            // The audio heard at the moment the group is shown.
            const int64_t audio = previewer_->GetAudioPlayingMs();
            std::lock_guard<std::mutex> lock(mutex_);
            frames_.push_back({meta->mediaTimeMs, meta->serialId, Clock::now(), audio});
            cond_.notify_all();
        });
        previewer_->SetOutputSettings(
            {{vel::OutputSettingKey::kEnableVideoHwaccel, false}, {vel::kSmoothSwitchCachingDuration, 500}});
        previewer_->SetCutscenesCacheRoot("file://" + cacheRoot);
        previewer_->SetVolume(0.4);
        previewer_->SetPlayRate(1.0);
    }
    ~Harness() {
        if (previewer_) previewer_->Release();
    }

    Previewer2& operator*() { return *previewer_; }
    Previewer2* operator->() { return previewer_.get(); }

    // Polls the condition (it may look at the previewer or at what was recorded) until it holds,
    // waking at every delivered group or notification, for at most `seconds`.
    bool Await(const std::function<bool()>& done, int seconds = 20) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            if (done()) return true;
            if (Clock::now() > deadline) return false;
            std::unique_lock<std::mutex> lock(mutex_);
            cond_.wait_for(lock, std::chrono::milliseconds(10));
        }
    }
    // At least `count` notifications of the type.
    bool AwaitNote(PreviewerNotifyType type, size_t count = 1, int seconds = 20) {
        return Await([&] { return NotesOf(type).size() >= count; }, seconds);
    }
    bool AwaitFrames(size_t count) {
        return Await([&] { return Frames().size() >= count; });
    }
    std::vector<Note> NotesOf(PreviewerNotifyType type) {
        std::lock_guard<std::mutex> lock(mutex_);
        return NotesOfLocked(type);
    }
    std::vector<Note> Notes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return notes_;
    }
    std::vector<Frame> Frames() {
        std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    void Release() {
        previewer_->Release();
        previewer_.reset();
    }

private:
    std::vector<Note> NotesOfLocked(PreviewerNotifyType type) {
        std::vector<Note> found;
        for (const auto& note : notes_)
            if (note.type == type) found.push_back(note);
        return found;
    }

    std::shared_ptr<Previewer2> previewer_;
    OnNote onNote_;
    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<Note> notes_;
    std::vector<Frame> frames_;
};

class Previewer2Test : public testing::Test {
protected:
    static void SetUpTestSuite() { vel::InitFFmpeg(); }

    // Video: source 0..firstEnd of the 30 fps footage, then, after a 500 ms transition, source
    // 500..secondEnd. Audio: the same two stretches without the overlap.
    std::vector<std::shared_ptr<vel::RenderTrack>> Timeline(int64_t firstEnd, int64_t secondEnd) {
        auto video = vel_testing::MakeTrack(TrackType::VIDEO,
                                            {MakeClip(TestMedia::kCoded30, 0, firstEnd, TrackType::VIDEO, {}, 500),
                                             MakeClip(TestMedia::kCoded30, 500, secondEnd, TrackType::VIDEO)});
        auto audio = vel_testing::MakeTrack(TrackType::AUDIO,
                                            {MakeClip(TestMedia::kCoded30, 0, firstEnd - 500, TrackType::AUDIO),
                                             MakeClip(TestMedia::kCoded30, 500, secondEnd, TrackType::AUDIO)});
        return {video, audio};
    }
    std::vector<std::shared_ptr<vel::RenderTrack>> Short() { return Timeline(1000, 1500); }

    vel_testing::TempDir cache_;
};

TEST_F(Previewer2Test, PlaysEveryGroupOnceInOrderWithTheAudioInStep) {
    const size_t threadsBefore = ThreadCount();
    {
        // 5500 + 5000 - 500: ten seconds.
        Harness player(Timeline(5500, 5500), cache_.path().string(), [](Previewer2* self, const Note& note) {
            if (note.type == vel::PREPARE && note.value == 0) self->Play();
        });
        player->PrepareAsync(0);
        ASSERT_TRUE(player.AwaitNote(vel::PREPARE));
        EXPECT_EQ(player.NotesOf(vel::PREPARE)[0].value, 0) << player.NotesOf(vel::PREPARE)[0].desc;
        EXPECT_EQ(player->GetDurationMs(), 10000);
        ASSERT_TRUE(player.AwaitNote(vel::COMPLETE, 1, 30));
        const auto frames = player.Frames();
        const LipSync sync = JudgeLipSync(frames);

        ASSERT_GE(frames.size(), 295u);
        EXPECT_LE(frames.size(), 301u);
        EXPECT_EQ(frames.front().time, 0);
        for (size_t i = 1; i < frames.size(); ++i) {
            const int64_t step = frames[i].time - frames[i - 1].time;
            ASSERT_TRUE(step == 33 || step == 34) << "after " << frames[i - 1].time << " comes " << frames[i].time;
        }
        // Paced by the clock: never faster than real time.
        const double wallMs = std::chrono::duration<double, std::milli>(frames.back().at - frames.front().at).count();
        EXPECT_GE(wallMs, (frames.back().time - frames.front().time) * 0.95);

        EXPECT_GT(sync.count, 250u);
        EXPECT_TRUE(InStep(sync)) << Describe(sync);
        player.Release();
    }
    EXPECT_LE(ThreadCountAtMost(threadsBefore), threadsBefore);
}

TEST_F(Previewer2Test, PicturesOffTheirSoundFailTheLipSyncCheck) {
    struct Undelay {
        ~Undelay() { Previewer2::DelayPicturesForTesting(0); }
    } undelay;
    for (const int64_t delay : {45, 100}) {
        SCOPED_TRACE(delay);
        Previewer2::DelayPicturesForTesting(delay);
        Harness player(Timeline(2000, 2000), cache_.path().string(), [](Previewer2* self, const Note& note) {
            if (note.type == vel::PREPARE && note.value == 0) self->Play();
        });
        player->PrepareAsync(0);
        ASSERT_TRUE(player.AwaitNote(vel::COMPLETE, 1, 30));
        const LipSync sync = JudgeLipSync(player.Frames());
        EXPECT_GT(sync.count, 80u);
        EXPECT_FALSE(InStep(sync)) << Describe(sync);
        EXPECT_GE(sync.meanMs, delay - kLipSyncMeanMs) << Describe(sync);
    }
}

TEST_F(Previewer2Test, PauseFreezesVideoAndAudioAndPlayResumes) {
    Harness player(Timeline(3000, 3000), cache_.path().string());
    player->PrepareAsync(0);
    ASSERT_TRUE(player.AwaitNote(vel::PREPARE));
    player->Play();
    ASSERT_TRUE(player.AwaitFrames(30));
    player->Pause();
    EXPECT_TRUE(player->IsPaused());
    // At most one group was already on its way when the clock stopped.
    const size_t shown = player.Frames().size();
    const int64_t audio = player->GetAudioPlayingMs();
    EXPECT_FALSE(player.Await([&] { return player.Frames().size() > shown + 1; }, 1));
    const auto frozen = player.Frames();
    EXPECT_EQ(player->GetPlayPosition().position, frozen.back().time);
    // The device plays out what it held and nothing more is written: what is heard moves on and
    // then stays. The clock stopped within a frame of the last group shown, a buffer is written at
    // most kAheadMs before the clock reaches it, and a group is shown once what is heard reaches it.
    const int64_t drained = player->GetAudioPlayingMs();
    EXPECT_GE(drained, audio);
    EXPECT_LE(drained - frozen.back().time,
              vel::PreviewAudioPlayer::kAheadMs + vel::PreviewAudioPlayer::kBufferMs + 34);
    EXPECT_GE(drained, frozen.back().time - vel::PreviewAudioPlayer::kBufferMs);
    EXPECT_FALSE(player.Await([&] { return player->GetAudioPlayingMs() != drained; }, 1));

    player->Play();
    ASSERT_TRUE(player.AwaitFrames(frozen.size() + 10));
    const auto frames = player.Frames();
    const int64_t step = frames[frozen.size()].time - frozen.back().time;
    EXPECT_TRUE(step == 33 || step == 34) << "continues with the next group, not " << step;
    EXPECT_TRUE(player.Await([&] { return player->GetAudioPlayingMs() > drained + 100; }));
}

TEST_F(Previewer2Test, SeekDuringPlayContinuesFromTheTarget) {
    Harness player(Timeline(3000, 3000), cache_.path().string());
    player->PrepareAsync(0);
    ASSERT_TRUE(player.AwaitNote(vel::PREPARE));
    player->Play();
    ASSERT_TRUE(player.AwaitFrames(10));
    const int32_t serial = player->Seek(3000);
    ASSERT_TRUE(player.AwaitNote(vel::SEEK));
    const auto seek = player.NotesOf(vel::SEEK)[0];
    EXPECT_EQ(seek.value, 0);
    EXPECT_EQ(seek.extra, serial);
    ASSERT_TRUE(player.Await([&] {
        size_t after = 0;
        for (const auto& f : player.Frames()) after += f.serial == serial;
        return after >= 20;
    }));
    std::vector<int64_t> times;
    for (const auto& f : player.Frames())
        if (f.serial == serial) times.push_back(f.time);
    EXPECT_NEAR(static_cast<double>(times.front()), 3000, 34);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // The audio follows the new position.
    ASSERT_TRUE(player.Await([&] { return player->GetAudioPlayingMs() > 3000; }));
    EXPECT_LT(player->GetAudioPlayingMs(), times.back() + 200);
}

TEST_F(Previewer2Test, QuickSeeksCoalesceIntoOneWithTwoAnswers) {
    int32_t first = 0, second = 0;
    vel::Previewer2::PlayPosition pending;
    Harness player(Short(), cache_.path().string(), [&](Previewer2* self, const Note& note) {
        // On the dispatcher thread: neither seek can run before both are asked for.
        if (note.type != vel::PREPARE) return;
        first = self->Seek(400);
        second = self->Seek(1000);
        pending = self->GetPlayPosition();
    });
    player->PrepareAsync(0);
    ASSERT_TRUE(player.AwaitNote(vel::SEEK, 2));
    EXPECT_EQ(pending.position, 1000);
    EXPECT_TRUE(pending.tracks.empty());
    const auto seeks = player.NotesOf(vel::SEEK);
    EXPECT_EQ(seeks[0].value, 0);
    EXPECT_EQ(seeks[1].value, 0);
    EXPECT_GT(second, first);
    EXPECT_EQ(seeks[0].extra, first);
    EXPECT_EQ(seeks[1].extra, second);
    ASSERT_TRUE(player.Await([&] { return player.Frames().size() >= 2; }));
    // One seek ran, to the newer target (under the serial of the event that ran it): paused, its
    // first group is shown at once, and nothing of the first target ever is.
    EXPECT_FALSE(player.Await([&] { return player.Frames().size() > 2; }, 1));
    const auto frames = player.Frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].serial, first);
    EXPECT_NEAR(static_cast<double>(frames[1].time), 1000, 34);
    EXPECT_NEAR(static_cast<double>(player->GetPlayPosition().position), 1000, 34);
}

TEST_F(Previewer2Test, LoopsBySeekingToZeroAndPlayingOnComplete) {
    Harness player(Short(), cache_.path().string(), [](Previewer2* self, const Note& note) {
        if (note.type == vel::PREPARE && note.value == 0) self->Play();
        if (note.type == vel::COMPLETE) {
            self->Seek(0);
            self->Play();
        }
    });
    player->PrepareAsync(0);
    ASSERT_TRUE(player.AwaitNote(vel::COMPLETE, 2, 30));
    const auto frames = player.Frames();
    size_t starts = 0;
    for (const auto& f : frames) starts += f.time == 0;
    EXPECT_GE(starts, 2u);
    const auto seeks = player.NotesOf(vel::SEEK);
    ASSERT_GE(seeks.size(), 1u);
    EXPECT_EQ(seeks[0].value, 0);
}

TEST_F(Previewer2Test, EndReachedWhilePausedCompletesAtTheNextPlay) {
    Harness player(Short(), cache_.path().string());
    player->PrepareAsync(1480);
    ASSERT_TRUE(player.AwaitNote(vel::PREPARE));
    EXPECT_EQ(player.NotesOf(vel::PREPARE)[0].value, 0);
    ASSERT_TRUE(player.AwaitFrames(1));
    // The end was read while paused: no COMPLETE yet, and none before Play.
    ASSERT_TRUE(player.Await([&] { return !player->IsSeeking(); }));
    EXPECT_FALSE(player.AwaitNote(vel::COMPLETE, 1, 1));
    player->Play();
    ASSERT_TRUE(player.AwaitNote(vel::COMPLETE));
    EXPECT_EQ(player.NotesOf(vel::COMPLETE).size(), 1u);
}

TEST_F(Previewer2Test, PreparationRefusesABadSourceAndSeeksAfterItTouchNothing) {
    auto invalidAudio =
        vel_testing::MakeTrack(TrackType::AUDIO, {MakeClip(TestMedia::kCoded30, 2000, 1000, TrackType::AUDIO)});
    auto twoVideos = Timeline(1000, 1500);
    twoVideos.push_back(Short()[0]);
    struct Case {
        std::string name;
        std::vector<std::shared_ptr<vel::RenderTrack>> tracks;
        std::string desc;
    };
    const Case cases[] = {
        {"no video", {Short()[1]}, "unsupported video render track count: 0"},
        {"two videos", twoVideos, "unsupported video render track count: 2"},
        {"invalid audio", {Short()[0], invalidAudio}, "some track is invalid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness player(c.tracks, cache_.path().string());
        player->PrepareAsync(0);
        ASSERT_TRUE(player.AwaitNote(vel::PREPARE));
        const auto note = player.NotesOf(vel::PREPARE)[0];
        EXPECT_EQ(note.value, -2);
        EXPECT_EQ(note.domain, vel::kPreviewErrorDomain);
        EXPECT_EQ(note.desc, c.desc);

        const int32_t serial = player->Seek(500);
        ASSERT_TRUE(player.AwaitNote(vel::SEEK));
        const auto seek = player.NotesOf(vel::SEEK)[0];
        EXPECT_EQ(seek.value, -2);
        EXPECT_EQ(seek.extra, serial);
        EXPECT_FALSE(player->IsSeeking());
        EXPECT_TRUE(player.Frames().empty());
    }
}

TEST_F(Previewer2Test, ReleaseWhilePausedWithAFullQueueReturns) {
    const size_t threadsBefore = ThreadCount();
    {
        Harness player(Short(), cache_.path().string());
        player->PrepareAsync(0);
        ASSERT_TRUE(player.AwaitNote(vel::PREPARE));
        ASSERT_TRUE(player.AwaitFrames(1));
        // The pull loop now waits for the queue, which waits for the paused clock.
        player.Release();
        EXPECT_EQ(player.Frames().size(), 1u);
    }
    EXPECT_LE(ThreadCountAtMost(threadsBefore), threadsBefore);
}

TEST_F(Previewer2Test, RefusedCallsChangeNothing) {
    Harness player(Short(), cache_.path().string());
    EXPECT_EQ(player->Seek(100), -1);
    player->Play();
    EXPECT_TRUE(player->IsPaused());
    player->SetPlayRate(0);
    player->SetPlayRate(-1);
    player->SetPlayRate(std::nan(""));
    EXPECT_DOUBLE_EQ(player->GetVolume(), 0.4);
    EXPECT_EQ(player->GetPlayPosition().position, 0);
    player.Release();
}

}  // namespace
