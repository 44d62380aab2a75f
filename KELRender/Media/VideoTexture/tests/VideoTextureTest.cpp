#include "Media/VideoTexture/VideoTexture.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>

#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "Core/AppContext.h"
#include "Gfx/private/gl/glLoader.h"
#include "GlTestSupport.h"
#include "LoaderTestSupport.h"
#include "HeapTrimCounter.h"
#include "LogCapture.h"
#include "Media/TextureLoader/OpenGLRgbTextureFrame.h"
#include "Source/SequenceSource.h"
#include "editor2/MediaSample.h"

namespace kelrender {
namespace {

using Group = std::shared_ptr<vel::VideoSampleGroup>;

// What the loads of a video texture did, shared with the test; outlives the texture.
struct LoadLog {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    int finished = 0;
    std::set<vel::VideoSampleGroup*> failing;
    // Runs on the loading thread when a load begins.
    std::function<void(vel::VideoSampleGroup*)> onStart;

    // Waits until at least n loads finished; false after a deadline of seconds.
    bool WaitFinished(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return finished >= n; });
    }
};

// The real video texture whose loads report to a log, and fail for the groups it names.
class LoggedVideoTexture : public VideoTexture {
public:
    LoggedVideoTexture(Oryol::AppContext* context, bool loaderThread, LoadLog& log)
        : VideoTexture(context, loaderThread, 2), log_(log) {}

protected:
    std::vector<std::shared_ptr<TextureFrame>> LoadSampleGroup(const Group& group) override {
        std::function<void(vel::VideoSampleGroup*)> onStart;
        bool fail = false;
        {
            std::lock_guard<std::mutex> lock(log_.mutex);
            ++log_.started;
            onStart = log_.onStart;
            fail = log_.failing.count(group.get()) > 0;
        }
        if (onStart) onStart(group.get());
        std::vector<std::shared_ptr<TextureFrame>> frames;
        if (!fail) frames = VideoTexture::LoadSampleGroup(group);
        {
            std::lock_guard<std::mutex> lock(log_.mutex);
            ++log_.finished;
        }
        log_.changed.notify_all();
        return frames;
    }

private:
    LoadLog& log_;
};

// A sample of the test pattern in RGBA.
std::shared_ptr<vel::MediaSample> RgbaSample(int width, int height) {
    auto frame = vel_testing::AllocFrame(AV_PIX_FMT_RGBA, width, height);
    const vel_testing::Picture picture = vel_testing::PatternPicture(width, height);
    for (int y = 0; y < height; ++y) {
        std::memcpy(frame->data[0] + size_t(y) * size_t(frame->linesize[0]), &picture.pixels[size_t(y) * size_t(width)],
                    size_t(width) * 4);
    }
    return vel_testing::SampleOf(frame);
}

Group MakeGroup(int width = 16, int height = 8) {
    return std::make_shared<vel::VideoSampleGroup>(
        std::vector<std::shared_ptr<vel::MediaSample>>{RgbaSample(width, height)});
}

class VideoTextureTest : public vel_testing::GlTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The loader thread's context shares objects with this one.
        ctx->GetPlatformData()->shareContext = QOpenGLContext::currentContext();
    }

    bool LoaderThread() const { return GetParam(); }

    // The next group the render thread gets: with a loader thread, after waiting for the load of
    // the `load`-th group; without, loaded right here. Empty when there is none.
    // Whether a group is ready for Update, once the `load`-th load has finished.
    bool WaitLoaded(VideoTexture& texture, LoadLog& log, int load) {
        if (LoaderThread() && log.WaitFinished(load)) {
            // The loaded task is queued just after the load returns.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!texture.PrepareAndCheckUpdate() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
        }
        return texture.PrepareAndCheckUpdate();
    }
    std::shared_ptr<RenderFrameGroup> Next(VideoTexture& texture, LoadLog& log, int load) {
        return WaitLoaded(texture, log, load) ? texture.Update() : nullptr;
    }
};

// A producer thread that pushes one group and says when the push returned.
struct Producer {
    Producer(VideoTexture& texture, const Group& group)
        : texture(texture), thread([this, &texture, group] {
              texture.PushSampleGroup(group);
              returned = true;
          }) {}
    // A failed check must not leave the producer waiting.
    ~Producer() {
        texture.Stop();
        if (thread.joinable()) thread.join();
    }
    VideoTexture& texture;
    std::atomic<bool> returned{false};
    std::thread thread;
};

TEST_P(VideoTextureTest, QueueCases) {
    struct Case {
        std::string name;
        std::function<void(LoggedVideoTexture&, LoadLog&)> run;
    };
    const bool thread = LoaderThread();
    const std::vector<Case> cases = {
        {"mode 0: the newest push into two loaded groups is shown after them, or replaces the one still waiting",
         [&](LoggedVideoTexture& texture, LoadLog& log) {
             const Group g1 = MakeGroup(), g2 = MakeGroup(), g3 = MakeGroup(), g4 = MakeGroup();
             texture.PushSampleGroup(g1);
             texture.PushSampleGroup(g2);
             // Without a loader thread only the first is loaded when the render thread asks.
             if (thread)
                 ASSERT_TRUE(log.WaitFinished(2));
             else
                 ASSERT_TRUE(texture.PrepareAndCheckUpdate());
             texture.PushSampleGroup(g3);
             texture.PushSampleGroup(g4);
             auto first = Next(texture, log, 2);
             auto second = Next(texture, log, 2);
             ASSERT_TRUE(first && second);
             EXPECT_EQ(first->GetSampleGroup(), g1);
             EXPECT_EQ(second->GetSampleGroup(), thread ? g2 : g4);
             if (thread) {
                 // A paused player's last seek is the group it must end on.
                 auto third = Next(texture, log, 3);
                 ASSERT_TRUE(third);
                 EXPECT_EQ(third->GetSampleGroup(), g4);
                 EXPECT_NE(third->GetFrames().at(0)->GetTextureFrame(), second->GetFrames().at(0)->GetTextureFrame());
             }
             EXPECT_FALSE(texture.PrepareAndCheckUpdate());
             // Replaced groups are never loaded.
             EXPECT_EQ(log.started, thread ? 3 : 2);
         }},
        {"mode 0: a push while one group loads and one waits replaces the waiting one",
         [&](LoggedVideoTexture& texture, LoadLog& log) {
             const Group g1 = MakeGroup(), g2 = MakeGroup(), g3 = MakeGroup();
             log.onStart = [&](vel::VideoSampleGroup* loading) {
                 if (loading != g1.get()) return;
                 texture.PushSampleGroup(g2);
                 texture.PushSampleGroup(g3);
             };
             texture.PushSampleGroup(g1);
             auto first = Next(texture, log, 1);
             auto second = Next(texture, log, 2);
             ASSERT_TRUE(first && second);
             EXPECT_EQ(first->GetSampleGroup(), g1);
             EXPECT_EQ(second->GetSampleGroup(), g3);
             EXPECT_EQ(log.started, 2);
         }},
        {"mode 1: a producer facing full queues waits until Update makes room",
         [&](LoggedVideoTexture& texture, LoadLog& log) {
             texture.SetPushMode(1);
             const Group g1 = MakeGroup(), g2 = MakeGroup(), g3 = MakeGroup();
             texture.PushSampleGroup(g1);
             texture.PushSampleGroup(g2);
             Producer producer(texture, g3);
             ASSERT_TRUE(WaitLoaded(texture, log, 1));
             EXPECT_FALSE(producer.returned);
             auto first = texture.Update();
             producer.thread.join();
             EXPECT_TRUE(producer.returned);
             auto second = Next(texture, log, 2);
             auto third = Next(texture, log, 3);
             ASSERT_TRUE(second && third);
             EXPECT_EQ(first->GetSampleGroup(), g1);
             EXPECT_EQ(second->GetSampleGroup(), g2);
             EXPECT_EQ(third->GetSampleGroup(), g3);
         }},
        {"mode 1: Stop frees a waiting producer without queuing, and later pushes do nothing",
         [&](LoggedVideoTexture& texture, LoadLog& log) {
             texture.SetPushMode(1);
             const Group g1 = MakeGroup(), g2 = MakeGroup(), g3 = MakeGroup(), g4 = MakeGroup();
             texture.PushSampleGroup(g1);
             texture.PushSampleGroup(g2);
             {
                 Producer producer(texture, g3);
                 texture.Stop();
             }
             texture.PushSampleGroup(g4);
             // Whatever was loaded before the stop is all there is.
             std::vector<Group> shown;
             while (texture.PrepareAndCheckUpdate()) shown.push_back(texture.Update()->GetSampleGroup());
             for (const Group& g : shown) EXPECT_TRUE(g == g1 || g == g2);
             if (!thread) {
                 EXPECT_EQ(shown.size(), 2u);
             }
         }},
        {"nothing queued: no update and no load",
         [&](LoggedVideoTexture& texture, LoadLog& log) {
             EXPECT_FALSE(texture.PrepareAndCheckUpdate());
             EXPECT_EQ(log.started, 0);
         }},
        {"a failed load drops its group and frees a producer waiting in mode 1",
         [&](LoggedVideoTexture& texture, LoadLog& log) {
             texture.SetPushMode(1);
             const Group g1 = MakeGroup(), g2 = MakeGroup(), g3 = MakeGroup();
             log.failing.insert(g1.get());
             texture.PushSampleGroup(g1);
             texture.PushSampleGroup(g2);
             Producer producer(texture, g3);
             std::string said;
             if (thread) {
                 said = vel_testing::CaptureAll([&] { ASSERT_TRUE(log.WaitFinished(2)); });
             } else {
                 said = vel_testing::CaptureAll([&] { EXPECT_TRUE(texture.PrepareAndCheckUpdate()); });
                 EXPECT_EQ(vel_testing::Count(said, "drop one sample group because loading failed"), 1) << said;
             }
             producer.thread.join();
             auto first = Next(texture, log, 2);
             auto second = Next(texture, log, 3);
             ASSERT_TRUE(first && second);
             EXPECT_EQ(first->GetSampleGroup(), g2);
             EXPECT_EQ(second->GetSampleGroup(), g3);
         }},
        {"a new resolution resets the pool once and loads normally",
         [&](LoggedVideoTexture& texture, LoadLog& log) {
             // On the drawing thread, kept drawn pictures make two slots take turns.
             const int slotCount = thread ? 3 : 2;
             std::vector<std::shared_ptr<RenderFrameGroup>> shown;
             int pushed = 0;
             auto show = [&](int width) {
                 texture.PushSampleGroup(MakeGroup(width, width / 2));
                 ++pushed;
                 shown.push_back(Next(texture, log, pushed));
             };
             show(16);
             for (int i = 0; i <= slotCount; ++i) show(32);
             ASSERT_EQ(int(shown.size()), slotCount + 2);
             for (const auto& group : shown) ASSERT_TRUE(group);
             const auto frameOf = [](const std::shared_ptr<RenderFrameGroup>& g) {
                 return g->GetFrames().at(0)->GetTextureFrame();
             };
             EXPECT_EQ(frameOf(shown[0])->GetWidth(), 16);
             for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(frameOf(shown[i])->GetWidth(), 32);
             // After every slot was used once, the first frame of the new size is loaded again.
             EXPECT_NE(frameOf(shown[1]), frameOf(shown[2]));
             EXPECT_EQ(frameOf(shown[1]), frameOf(shown.back()));
         }},
        {"two lens samples and a transition sample give three frames in that order",
         [&](LoggedVideoTexture& texture, LoadLog& log) {
             auto a = RgbaSample(16, 8), b = RgbaSample(24, 8), c = RgbaSample(32, 8);
             texture.PushSampleGroup(
                 std::make_shared<vel::VideoSampleGroup>(std::vector<std::shared_ptr<vel::MediaSample>>{a, b},
                                                         std::vector<std::shared_ptr<vel::MediaSample>>{c}));
             auto group = Next(texture, log, 1);
             ASSERT_TRUE(group);
             ASSERT_EQ(group->GetFrames().size(), 3u);
             const std::shared_ptr<vel::MediaSample> samples[] = {a, b, c};
             for (int i = 0; i < 3; ++i) {
                 EXPECT_EQ(group->GetFrames()[i]->GetTextureFrame()->GetWidth(), 16 + 8 * i);
                 EXPECT_EQ(group->GetFrames()[i]->GetMeta(), samples[i]->GetMeta());
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadLog log;
        LoggedVideoTexture texture(ctx, thread, log);
        // On the drawing thread as exports load: the picture drawn last is kept.
        if (!thread) texture.SetKeepsDrawnPicture(true);
        texture.Init();
        c.run(texture, log);
        texture.Stop();
    }
}

TEST_P(VideoTextureTest, FramesLoadedOnEitherThreadHoldTheirPicturesOnTheRenderThread) {
    LoadLog log;
    LoggedVideoTexture texture(ctx, LoaderThread(), log);
    texture.Init();
    texture.PushSampleGroup(MakeGroup(40, 20));
    auto group = Next(texture, log, 1);
    ASSERT_TRUE(group);
    auto* frame = dynamic_cast<OpenGLRgbTextureFrame*>(group->GetFrames().at(0)->GetTextureFrame().get());
    ASSERT_NE(frame, nullptr);
    // Read on this thread's context, whichever context made the texture.
    std::vector<glm::u8vec4> read(40 * 20);
    glBindTexture(GL_TEXTURE_2D, frame->GetGlTexture());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    gfx->ResetStateCache();
    EXPECT_TRUE(read == vel_testing::PatternPicture(40, 20).pixels);
    texture.Stop();
}

// Only a loader thread pools more than the picture shown.
class IdleVideoTextureTest : public VideoTextureTest {};
INSTANTIATE_TEST_SUITE_P(LoaderThread, IdleVideoTextureTest, ::testing::Values(true));

TEST_P(IdleVideoTextureTest, AnIdleLoaderFreesThePooledTexturesButThoseOnScreen) {
    const int trims = vel_testing::HeapTrims();
    LoadLog log;
    LoggedVideoTexture texture(ctx, true, log);
    texture.SetIdleRelease(std::chrono::milliseconds(20));
    texture.Init();
    std::vector<std::weak_ptr<TextureFrame>> loaded;
    std::shared_ptr<RenderFrameGroup> shown;
    for (int i = 1; i <= 3; ++i) {
        texture.PushSampleGroup(MakeGroup());
        shown = Next(texture, log, i);
        ASSERT_TRUE(shown);
        loaded.push_back(shown->GetFrames().at(0)->GetTextureFrame());
    }
    // The host may keep no more of the picture on screen than its texture's name.
    shown.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((!loaded[0].expired() || !loaded[1].expired()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(loaded[0].expired() && loaded[1].expired());
    EXPECT_FALSE(loaded[2].expired()) << "the texture on screen was freed";
    // Playing on makes the pool anew, never into the texture on screen.
    texture.PushSampleGroup(MakeGroup(40, 20));
    const std::shared_ptr<RenderFrameGroup> next = Next(texture, log, 4);
    ASSERT_TRUE(next);
    EXPECT_NE(next->GetFrames().at(0)->GetTextureFrame(), loaded[2].lock());
    texture.Stop();
    // The loader took the next picture after its idle step: the allocator's heaps were left alone.
    EXPECT_EQ(vel_testing::HeapTrims(), trims);
}

// Records what the source hands its listener.
struct Listener : SequenceSource::UpdateListener {
    void OnSourceUpdated(Source* source, const Group& previous,
                         const std::shared_ptr<RenderFrameGroup>& group) override {
        calls.push_back({previous, group});
    }
    std::vector<std::pair<Group, std::shared_ptr<RenderFrameGroup>>> calls;
};

TEST_P(VideoTextureTest, SequenceSourceTellsItsListenerTheReplacedGroup) {
    SequenceSource source(LoaderThread() ? 1 : 0);
    const Group early = MakeGroup();
    source.QueueSampleGroup(early);  // before Prepare: dropped
    source.appContext = ctx;
    source.SetPushMode(1);
    source.Prepare();
    Listener listener;
    source.SetUpdateListener(&listener);
    EXPECT_EQ(source.GetUpdateListener(), &listener);
    EXPECT_TRUE(source.IsEnd());

    const Group g1 = MakeGroup(), g2 = MakeGroup();
    source.QueueSampleGroup(g1);
    source.QueueSampleGroup(g2);
    for (const Group& expected : {g1, g2}) {
        // Mode 1 keeps every group; the source has no other hook to wait on than its own check.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!source.CheckUpdate() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        source.Update();
        ASSERT_TRUE(source.GetRenderFrameGroup());
        EXPECT_EQ(source.GetRenderFrameGroup()->GetSampleGroup(), expected);
    }
    ASSERT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[0].first, nullptr);
    EXPECT_EQ(listener.calls[0].second->GetSampleGroup(), g1);
    EXPECT_EQ(listener.calls[1].first, g1);
    source.ReleaseResources();
    EXPECT_FALSE(source.GetRenderFrameGroup());
    source.QueueSampleGroup(MakeGroup());  // after release: dropped
    EXPECT_FALSE(source.CheckUpdate());
}

TEST_P(VideoTextureTest, ReleasingTheSourceFreesAProducerWaitingForRoom) {
    SequenceSource source(LoaderThread() ? 1 : 0);
    source.appContext = ctx;
    source.SetPushMode(1);
    source.Prepare();
    source.QueueSampleGroup(MakeGroup());
    source.QueueSampleGroup(MakeGroup());
    std::atomic<bool> returned{false};
    std::thread producer([&] {
        source.QueueSampleGroup(MakeGroup());
        source.QueueSampleGroup(MakeGroup());
        returned = true;
    });
    source.ReleaseResources();
    producer.join();
    EXPECT_TRUE(returned);
}

INSTANTIATE_TEST_SUITE_P(LoaderThread, VideoTextureTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithLoaderThread") : std::string("OnRenderThread");
                         });

}  // namespace
}  // namespace kelrender
