#include "Renderer/HybridRender.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <list>
#include <malloc.h>
#include <mutex>
#include <thread>

#include "Core/private/qt/OryolWidget.h"
#include "Core/AppContext.h"
#include "Engine/Control/InteractionArea.h"
#include "Gfx/Gfx.h"
#include "LoaderTestSupport.h"
#include "PixelCompare.h"
#include "QtTestEnvironment.h"
#include "RenderModel/PlaneRenderModel.h"
#include "Renderer/OffscreenRender.h"
#include "Source/SequenceSource.h"
#include "TempDir.h"
#include "editor2/MediaSample.h"
#include "footage/FootageGenerator.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

// The program's allocator setting, made as the program makes it: once, at the start, for the whole
// process (glibc has no way back to its sliding threshold). Each picture plane then has a mapping
// of its own, which the count of mapped bytes follows.
const bool kProgramMappingThreshold = mallopt(M_MMAP_THRESHOLD, 1 << 20) == 1;

using Frames = std::vector<std::shared_ptr<AVFrame>>;
using Notes = std::vector<int>;

::testing::Environment* const qtEnvironment = vel_testing::AddQtTestEnvironment("kelrender_hybridrender_tests");

constexpr int kFps = 30;
constexpr int kClipFrames = 8;

// A plane model that reports the frame times it is handed and the input that reaches its
// interaction area, which covers the whole framebuffer.
class ProbeModel : public PlaneRenderModel, public Oryol::InteractionArea {
public:
    ProbeModel() : PlaneRenderModel(RenderModelType(RenderModelType::PLANE)) {}

    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            times_.push_back(time);
        }
        return PlaneRenderModel::UpdateFrame(frames, time);
    }
    void AttachInteraction(Oryol::InteractionDispatcher* dispatcher) override {
        dispatcher->AddInteractionArea(this, glm::vec4(0.0f), 0);
    }
    void DetachInteraction(Oryol::InteractionDispatcher* dispatcher) override {
        dispatcher->RemoveInteractionArea(this);
    }
    void AdjustInteraction(Oryol::InteractionDispatcher* dispatcher, const glm::vec4& rect, int order) override {
        dispatcher->AdjustInteractionArea(this, rect, order);
        std::lock_guard<std::mutex> lock(mutex_);
        rect_ = rect;
    }
    void OnInputEvent(const Oryol::InputEvent& event) override {
        if (event.Type != Oryol::InputEvent::Type::MouseButtonDown) return;
        ++presses_;
    }
    void Activate() override {}
    void DeActivate() override {}
    bool IsActive() override { return true; }
    void ResetAreas() override {}

    std::vector<double> Times() {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_;
    }
    glm::vec4 Rect() {
        std::lock_guard<std::mutex> lock(mutex_);
        return rect_;
    }
    int Presses() const { return presses_; }

private:
    std::mutex mutex_;
    std::vector<double> times_;
    glm::vec4 rect_{0.0f};
    std::atomic<int> presses_{0};
};

// The log file of the whole program, read from a mark on.
class LogFile {
public:
    explicit LogFile(const std::string& path) : path_(path) { llog::LogSink::Instance().OpenFile(path); }
    size_t Mark() const { return Read().size(); }
    std::string Since(size_t mark) const { return Read().substr(mark); }

private:
    std::string Read() const {
        const std::vector<uint8_t> bytes = vel_testing::ReadFileBytes(path_);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string path_;
};

std::shared_ptr<vel::VideoSampleGroup> GroupOf(const std::shared_ptr<AVFrame>& frame, int index) {
    auto sample = vel_testing::SampleOf(frame);
    auto meta = std::make_shared<vel::MediaSampleMeta>();
    meta->sourceTimeMs = meta->mediaTimeMs = int64_t(index) * 1000 / kFps;
    sample->SetMeta(meta);
    return std::make_shared<vel::VideoSampleGroup>(std::vector<std::shared_ptr<vel::MediaSample>>{sample});
}

double TimeOf(int index) { return double(int64_t(index) * 1000 / kFps); }

vel_testing::Pixels ImagePixels(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    vel_testing::Pixels pixels(size_t(rgba.width()) * size_t(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y) {
        std::memcpy(static_cast<void*>(&pixels[size_t(y) * size_t(rgba.width())]), rgba.constScanLine(y),
                    size_t(rgba.width()) * 4);
    }
    return pixels;
}

using vel_testing::MeanDifference;

bool IsGrey(QRgb c) {
    return std::abs(qRed(c) - 26) <= 1 && std::abs(qGreen(c) - 26) <= 1 && std::abs(qBlue(c) - 26) <= 1;
}

// A host shown in a widget, with what its callbacks saw.
class HybridRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new vel_testing::TempDir();
        log = new LogFile(dir->File("host.log"));
        vel_testing::FootageConfig config;
        config.width = 256;
        config.height = 128;
        config.fps = kFps;
        config.duration = double(kClipFrames) / kFps;
        config.audio = false;
        vel_testing::FootageResult result;
        std::string error;
        ASSERT_TRUE(vel_testing::FootageGenerator(config).MakeVideo(dir->File(""), &result, &error)) << error;
        clip = new Frames(vel_testing::DecodeFrames(result.files[0], kClipFrames));
        ASSERT_EQ(int(clip->size()), kClipFrames);
    }
    static void TearDownTestSuite() {
        delete clip;
        delete log;
        delete dir;
    }

    void SetUp() override {
        widget.resize(256, 128);
        widget.show();
        host = new HybridRender();
        host->SetNotifyCallback([this](HybridRender::NotifyType type, int a, int b, const HybridRender::State&) {
            EXPECT_TRUE(host->IsInsideRenderThread());
            EXPECT_EQ(a, 0);
            EXPECT_EQ(b, 0);
            std::lock_guard<std::mutex> lock(mutex);
            notes.push_back(type);
        });
        host->SetFrameRate(kFps);
        host->SetPreRenderCallback([this] {
            auto group = host->GetSource() ? host->GetSource()->GetRenderFrameGroup() : nullptr;
            std::lock_guard<std::mutex> lock(mutex);
            if (group) groupTimes.push_back(group->GetTimestamp());
            ++drawn;
        });
    }
    void TearDown() override {
        if (host) Shut();
    }

    // Starts the host with the model and a sequence source fed from its loader thread, shown in the widget.
    void Run(const std::shared_ptr<RenderModel>& model) {
        host->SetRootRenderModel(model);
        source = std::make_shared<SequenceSource>(1);
        source->SetPushMode(1);
        host->SetSource(source);
        host->Start();
        widget.SetRenderer(host);
        // Groups queued before the first drawn frame prepares the source are dropped.
        ASSERT_TRUE(WaitFor([&] { return Count(HybridRender::INITED) == 1 && Drawn() > 0; }));
    }
    // Models hold engine resources of the render thread: the test's references go there too.
    std::shared_ptr<ProbeModel>& NewModel() {
        models.push_back(std::make_shared<ProbeModel>());
        return models.back();
    }
    void Shut() {
        OnRenderThread([&] { models.clear(); });
        widget.RemoveRenderer();
        host->StopMainLoop();
        delete host;
        host = nullptr;
    }

    // Queues the group and waits until a frame has shown it.
    void Show(int index) {
        source->QueueSampleGroup(GroupOf((*clip)[size_t(index)], index));
        ASSERT_TRUE(WaitFor([&] { return LastGroupTime() == TimeOf(index); }));
        WaitFrames(2);
    }
    void WaitFrames(int count) {
        const int target = Drawn() + count;
        ASSERT_TRUE(WaitFor([&] { return Drawn() >= target; }));
    }
    // Runs the task on the render thread and waits for it.
    void OnRenderThread(const std::function<void()>& task) {
        std::atomic<bool> done{false};
        host->PostTask([&] {
            task();
            done = true;
        });
        ASSERT_TRUE(WaitFor([&] { return done.load(); }));
    }
    static bool WaitFor(const std::function<bool()>& condition) { return vel_testing::PumpUntil(condition, 30000); }
    // Whether ten ticks of the render loop went by without a draw.
    bool Rests() {
        const uint64_t draws = host->GetDrawCount();
        WaitFrames(10);
        return host->GetDrawCount() == draws;
    }

    int Count(int type) {
        std::lock_guard<std::mutex> lock(mutex);
        return int(std::count(notes.begin(), notes.end(), type));
    }
    Notes NotesSince(size_t from) {
        std::lock_guard<std::mutex> lock(mutex);
        return Notes(notes.begin() + long(std::min(from, notes.size())), notes.end());
    }
    size_t NoteMark() {
        std::lock_guard<std::mutex> lock(mutex);
        return notes.size();
    }
    int Drawn() {
        std::lock_guard<std::mutex> lock(mutex);
        return drawn;
    }
    double LastGroupTime() {
        std::lock_guard<std::mutex> lock(mutex);
        return groupTimes.empty() ? -1.0 : groupTimes.back();
    }

    static vel_testing::TempDir* dir;
    static LogFile* log;
    static Frames* clip;

    Oryol::OryolWidget widget;
    HybridRender* host = nullptr;
    std::shared_ptr<SequenceSource> source;
    std::list<std::shared_ptr<ProbeModel>> models;
    std::mutex mutex;
    Notes notes;
    std::vector<double> groupTimes;
    int drawn = 0;
};
vel_testing::TempDir* HybridRenderTest::dir = nullptr;
LogFile* HybridRenderTest::log = nullptr;
Frames* HybridRenderTest::clip = nullptr;

TEST_F(HybridRenderTest, PlaysGroupsQueuedAtTheClipRateAndShowsTheLastOne) {
    auto& model = NewModel();
    std::atomic<int> early{0};
    host->PostAfterInit([&] { early = host->IsInsideRenderThread() ? 1 : -1; });
    Run(model);
    std::atomic<int> late{0};
    host->PostAfterInit([&] { late = host->IsInsideRenderThread() ? 1 : -1; });
    ASSERT_TRUE(WaitFor([&] { return early != 0 && late != 0; }));
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 1);

    // The feeder stands in for the player: one decoded group per frame interval.
    std::thread feeder([&] {
        auto next = std::chrono::steady_clock::now();
        for (int k = 0; k < kClipFrames; ++k) {
            source->QueueSampleGroup(GroupOf((*clip)[size_t(k)], k));
            next += std::chrono::milliseconds(1000 / kFps);
            std::this_thread::sleep_until(next);
        }
    });
    ASSERT_TRUE(WaitFor([&] { return LastGroupTime() == TimeOf(kClipFrames - 1); }));
    feeder.join();
    WaitFrames(3);

    std::vector<double> seen;
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen = groupTimes;
    }
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    const std::vector<double> times = model->Times();
    EXPECT_TRUE(std::adjacent_find(times.begin(), times.end(), std::greater_equal<double>()) == times.end());
    EXPECT_EQ(times.back(), TimeOf(kClipFrames - 1));

    const AVFrame& last = *clip->back();
    const QImage grab = widget.grabFramebuffer();
    ASSERT_EQ(grab.width(), last.width);
    ASSERT_EQ(grab.height(), last.height);
    const vel_testing::Pixels reference =
        vel_testing::SwscaleRgba(last, last.colorspace == AVCOL_SPC_BT709, last.color_range == AVCOL_RANGE_JPEG);
    EXPECT_LT(MeanDifference(ImagePixels(grab), reference), 3.0);

    EXPECT_EQ(NotesSince(0),
              (Notes{HybridRender::INITED, HybridRender::SOURCE_DESTROY, HybridRender::SOURCE_PREPARED}));
    Shut();
    EXPECT_EQ(NotesSince(3),
              (Notes{HybridRender::RENDERMODEL_DESTROYED, HybridRender::SOURCE_DESTROY, HybridRender::PRE_CLEANUP}));
}

TEST_F(HybridRenderTest, ReplacementsOnTheRenderThreadAreSetUpAndFedAtOnce) {
    auto& first = NewModel();
    Run(first);
    Show(0);

    // A new model gets the current group on the next frame, without a new group from the source.
    auto& second = NewModel();
    size_t mark = NoteMark();
    OnRenderThread([&] { host->SetRootRenderModel(second); });
    EXPECT_EQ(NotesSince(mark), Notes{HybridRender::RENDERMODEL_DESTROYED});
    WaitFrames(2);
    EXPECT_EQ(second->Times(), std::vector<double>{TimeOf(0)});

    // A new source is released and prepared in the same call; the old one is only dropped.
    auto replacement = std::make_shared<SequenceSource>(1);
    auto old = source;
    mark = NoteMark();
    OnRenderThread([&] {
        host->SetSource(replacement);
        EXPECT_EQ(NotesSince(mark), (Notes{HybridRender::SOURCE_DESTROY, HybridRender::SOURCE_PREPARED}));
    });
    source = replacement;
    Show(3);
    EXPECT_EQ(second->Times().back(), TimeOf(3));
    OnRenderThread([&] { old->ReleaseResources(); });

    // An emptied model: RENDERMODEL_DESTROYED, then grey frames.
    mark = NoteMark();
    OnRenderThread([&] { host->SetRootRenderModel(nullptr); });
    EXPECT_EQ(NotesSince(mark), Notes{HybridRender::RENDERMODEL_DESTROYED});
    WaitFrames(3);
    const QImage grab = widget.grabFramebuffer();
    EXPECT_TRUE(IsGrey(grab.pixel(10, 10)));
    EXPECT_TRUE(IsGrey(grab.pixel(128, 64)));
}

TEST_F(HybridRenderTest, CallsFromTheWrongThreadOrStateOnlyLog) {
    size_t at = log->Mark();
    host->Pause();
    EXPECT_NE(log->Since(at).find("Pause render: "), std::string::npos);

    // Started before the widget gives a display: draws once the loop is set up.
    auto& model = NewModel();
    Run(model);
    Show(1);

    at = log->Mark();
    auto& other = NewModel();
    host->SetRootRenderModel(other);
    EXPECT_EQ(host->GetRootRenderModel(), model);
    host->StartRecording(CaptureOptions(16, 16, [](const std::shared_ptr<AVFrame>&) {}));
    host->StopRecording();
    const std::string lines = log->Since(at);
    EXPECT_NE(lines.find("can't set render model in non-render thread after started"), std::string::npos);
    EXPECT_NE(lines.find("get render model outside render thread after started is not safe"), std::string::npos);
    EXPECT_NE(lines.find("can't StartRecording in non-render thread after started"), std::string::npos);
    EXPECT_NE(lines.find("can't StopRecording in non-render thread after started"), std::string::npos);
    Show(2);
    EXPECT_EQ(model->Times().back(), TimeOf(2));
    EXPECT_TRUE(other->Times().empty());

    // Paused: nothing drawn until the next Start.
    host->Pause();
    std::atomic<int> paused{-1};
    OnRenderThread([&] { paused = Drawn(); });
    std::atomic<bool> probed{false};
    OnRenderThread([&] { probed = true; });
    EXPECT_EQ(Drawn(), paused.load());

    // Reset, then a new model and Start: renderer, source and model are set up again.
    size_t mark = NoteMark();
    host->StopAndReset();
    EXPECT_EQ(NotesSince(mark), (Notes{HybridRender::RENDERMODEL_DESTROYED, HybridRender::SOURCE_DESTROY}));
    EXPECT_EQ(host->GetRootRenderModel(), nullptr);
    host->SetRootRenderModel(other);
    host->Start();
    ASSERT_TRUE(WaitFor([&] { return Count(HybridRender::SOURCE_PREPARED) == 2; }));
    Show(4);
    EXPECT_EQ(other->Times(), std::vector<double>{TimeOf(4)});

    mark = NoteMark();
    Shut();
    EXPECT_EQ(NotesSince(mark),
              (Notes{HybridRender::RENDERMODEL_DESTROYED, HybridRender::SOURCE_DESTROY, HybridRender::PRE_CLEANUP}));
}

TEST_F(HybridRenderTest, SnapshotOfAFullSizePictureMatchesAnOffscreenRender) {
    widget.resize(800, 600);
    auto& model = NewModel();
    Run(model);
    Show(5);

    const int width = 5760, height = 2880;
    std::atomic<int> calls{0};
    std::shared_ptr<AVFrame> shot;
    const std::string png = dir->File("snapshot.png");
    // The callback runs on the render thread under the host's lock: it only keeps the frame.
    host->SnapShot(CaptureOptions(width, height, [&](const std::shared_ptr<AVFrame>& frame) {
        shot = frame;
        ++calls;
    }));
    ASSERT_TRUE(WaitFor([&] { return calls == 1; }));
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->format, AV_PIX_FMT_RGBA);
    ASSERT_EQ(shot->width, width);
    ASSERT_EQ(shot->height, height);
    const QImage image(shot->data[0], shot->width, shot->height, shot->linesize[0], QImage::Format_RGBA8888);
    ASSERT_TRUE(image.save(QString::fromStdString(png)));

    std::shared_ptr<AVFrame> reference;
    OnRenderThread([&] {
        OffscreenRender offscreen(width, height, false);
        offscreen.Init(host->GetAppContext(), nullptr);
        offscreen.SetRootRenderModel(std::make_shared<PlaneRenderModel>(RenderModelType(RenderModelType::PLANE)));
        offscreen.UpdateFrameGroup(host->GetSource()->GetRenderFrameGroup());
        reference = vel_testing::AllocFrame(AV_PIX_FMT_RGBA, width, height);
        EXPECT_TRUE(offscreen.RenderToSample(vel_testing::SampleOf(reference)));
    });
    const QImage saved(QString::fromStdString(png));
    ASSERT_EQ(saved.width(), width);
    ASSERT_EQ(saved.height(), height);
    EXPECT_LT(MeanDifference(ImagePixels(saved), vel_testing::RgbaPixels(*reference)), 0.5);
    WaitFrames(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(HybridRenderTest, TheWindowShowsTheCapturedPictureWhileARecordingRuns) {
    widget.resize(400, 200);
    auto& model = NewModel();
    Run(model);
    Show(6);
    // The whole 2:1 picture fills the window; a square capture of it shows with bars at the sides.
    EXPECT_FALSE(IsGrey(widget.grabFramebuffer().pixel(10, 100)));

    std::atomic<int> frames{0};
    OnRenderThread([&] {
        CaptureOptions options(100, 100, [&](const std::shared_ptr<AVFrame>& frame) {
            EXPECT_TRUE(frame);
            ++frames;
        });
        options.frameCount = 0;
        host->StartRecording(options);
    });
    ASSERT_TRUE(WaitFor([&] { return frames >= 4; }));
    QImage grab = widget.grabFramebuffer();
    const QRgb side = grab.pixel(10, 100);
    EXPECT_EQ(qRed(side) + qGreen(side) + qBlue(side), 0) << std::hex << side;

    std::atomic<int> atStop{0};
    OnRenderThread([&] {
        host->StopRecording();
        atStop = frames.load();
    });
    WaitFrames(3);
    EXPECT_EQ(frames, atStop.load());
    grab = widget.grabFramebuffer();
    EXPECT_NE(grab.pixel(10, 100), side);
}

TEST_F(HybridRenderTest, CapturesCountFormatsAndFailures) {
    auto& model = NewModel();
    Run(model);
    Show(2);

    // Two snapshots before a frame: one capture and one error line.
    host->Pause();
    OnRenderThread([] {});
    size_t at = log->Mark();
    std::atomic<int> shots{0};
    const CaptureOptions one(32, 16, [&](const std::shared_ptr<AVFrame>& frame) {
        EXPECT_TRUE(frame);
        ++shots;
    });
    host->SnapShot(one);
    host->SnapShot(one);
    host->Start();
    ASSERT_TRUE(WaitFor([&] { return shots == 1; }));
    WaitFrames(3);
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(vel_testing::Count(log->Since(at), "There is still a running capturer!"), 1);

    // A recording of 3 frames: three consecutive drawn frames, then it is gone.
    std::vector<int> recorded;
    OnRenderThread([&] {
        CaptureOptions three(32, 16, [&](const std::shared_ptr<AVFrame>&) { recorded.push_back(drawn); });
        three.frameCount = 3;
        host->StartRecording(three);
    });
    WaitFrames(5);
    std::vector<int> copy;
    OnRenderThread([&] { copy = recorded; });
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy[1], copy[0] + 1);
    EXPECT_EQ(copy[2], copy[1] + 1);

    // Formats: the first the reader delivers; a failed read hands over no frame.
    struct Case {
        std::vector<int> formats;
        bool read;
        int format;
    };
    for (const Case& c : {Case{{AV_PIX_FMT_NV12, AV_PIX_FMT_RGBA}, true, AV_PIX_FMT_NV12},
                          Case{{AV_PIX_FMT_RGBA}, true, AV_PIX_FMT_RGBA}, Case{{AV_PIX_FMT_GRAY16LE}, false, -1}}) {
        at = log->Mark();
        std::atomic<int> got{0};
        std::shared_ptr<AVFrame> frame;
        CaptureOptions options(32, 16, [&](const std::shared_ptr<AVFrame>& f) {
            frame = f;
            ++got;
        });
        options.formats = c.formats;
        host->SnapShot(options);
        ASSERT_TRUE(WaitFor([&] { return got == 1; }));
        EXPECT_EQ(bool(frame), c.read);
        if (frame) {
            EXPECT_EQ(frame->format, c.format);
        }
        EXPECT_EQ(vel_testing::Count(log->Since(at), "ReadFrame failed"), c.read ? 0 : 1);
    }

    // Without a root model the capture is grey.
    OnRenderThread([&] { host->SetRootRenderModel(nullptr); });
    std::atomic<int> got{0};
    std::shared_ptr<AVFrame> grey;
    host->SnapShot(CaptureOptions(32, 16, [&](const std::shared_ptr<AVFrame>& f) {
        grey = f;
        ++got;
    }));
    ASSERT_TRUE(WaitFor([&] { return got == 1; }));
    ASSERT_TRUE(grey);
    for (const glm::u8vec4& p : vel_testing::RgbaPixels(*grey)) {
        ASSERT_TRUE(IsGrey(qRgb(p.r, p.g, p.b))) << int(p.r) << " " << int(p.g) << " " << int(p.b);
        ASSERT_EQ(p.a, 255);
    }
}

TEST_F(HybridRenderTest, InputReachesTheModelsAreaWhichFollowsAResize) {
    widget.resize(200, 150);
    auto& model = NewModel();
    Run(model);
    Show(0);
    EXPECT_EQ(model->Rect(), glm::vec4(0.0f, 0.0f, 200.0f, 150.0f));

    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(100, 75));
    ASSERT_TRUE(WaitFor([&] { return model->Presses() == 1; }));

    widget.resize(320, 240);
    ASSERT_TRUE(WaitFor([&] { return model->Rect() == glm::vec4(0.0f, 0.0f, 320.0f, 240.0f); }));
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(300, 220));
    ASSERT_TRUE(WaitFor([&] { return model->Presses() == 2; }));
}

// A tick with nothing new draws nothing; a new group and a request each draw one frame, a new
// framebuffer size draws into the new framebuffers, and a capture draws though nothing changed.
TEST_F(HybridRenderTest, DrawsOnlyTheTicksThatBringSomethingNew) {
    auto& model = NewModel();
    Run(model);
    Show(0);
    ASSERT_TRUE(WaitFor([this] { return Rests(); }));
    uint64_t draws = host->GetDrawCount();
    const uint64_t pictures = host->GetPictureCount();
    const uint64_t frames = host->GetSourceFrameCount();
    WaitFrames(20);
    EXPECT_EQ(host->GetDrawCount(), draws);

    Show(1);
    ASSERT_TRUE(WaitFor([this] { return Rests(); }));
    EXPECT_EQ(host->GetDrawCount(), draws + 1);
    EXPECT_EQ(host->GetPictureCount(), pictures + 1);
    EXPECT_EQ(host->GetSourceFrameCount(), frames + 1);

    draws = host->GetDrawCount();
    host->RequestRedraw();
    ASSERT_TRUE(WaitFor([&] { return host->GetDrawCount() > draws; }));
    ASSERT_TRUE(WaitFor([this] { return Rests(); }));
    EXPECT_EQ(host->GetDrawCount(), draws + 1);

    draws = host->GetDrawCount();
    widget.resize(200, 100);
    ASSERT_TRUE(WaitFor([&] { return model->Rect() == glm::vec4(0.0f, 0.0f, 200.0f, 100.0f); }));
    ASSERT_TRUE(WaitFor([this] { return Rests(); }));
    EXPECT_GT(host->GetDrawCount(), draws);
    draws = host->GetDrawCount();
    std::atomic<bool> captured{false};
    host->SnapShot(CaptureOptions(64, 32, [&](const std::shared_ptr<AVFrame>& frame) { captured = frame != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return captured.load(); }));
    // The capture, then the view again in place of the captured picture.
    ASSERT_TRUE(WaitFor([this] { return Rests(); }));
    EXPECT_EQ(host->GetDrawCount(), draws + 2);
}

// Resting draws and presents nothing, yet what the engine was told to destroy goes within a few ticks.
TEST_F(HybridRenderTest, ARestingHostStillDestroysWhatWasDropped) {
    auto& model = NewModel();
    Run(model);
    Show(0);
    ASSERT_TRUE(WaitFor([this] { return Rests(); }));
    const uint64_t draws = host->GetDrawCount();
    const auto freeTextureSlots = [&] {
        int count = -1;
        OnRenderThread([&] { count = host->GetAppContext()->GetGfx()->QueryFreeSlots(Oryol::GfxResourceType::Texture); });
        return count;
    };
    const int spare = freeTextureSlots();
    int held = -1;
    OnRenderThread([&] {
        Oryol::Gfx* gfx = host->GetAppContext()->GetGfx();
        const Oryol::ResourceLabel label = gfx->PushResourceLabel();
        gfx->CreateTexture(Oryol::TextureSetup::RenderTarget2D(64, 64));
        gfx->PopResourceLabel();
        held = gfx->QueryFreeSlots(Oryol::GfxResourceType::Texture);
        gfx->DestroyResources(label);
    });
    EXPECT_EQ(held, spare - 1);
    const uint64_t ticks = host->GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return host->GetTickCount() > ticks + 5; }));
    EXPECT_EQ(freeTextureSlots(), spare);
    EXPECT_EQ(host->GetDrawCount(), draws);
}

// A paused host gives back the pooled textures its loader freed, though the render context drew
// from them: the rasterizer keeps a store while a context holds a view of it.
TEST_F(HybridRenderTest, APausedHostGivesBackTheTexturesItsLoaderFreed) {
    auto& model = NewModel();
    Run(model);
    const int width = 2048, height = 1024;
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<AVFrame> frame = vel_testing::AllocFrame(AV_PIX_FMT_YUV420P, width, height);
        for (int p = 0; p < 3; ++p)
            std::memset(frame->data[p], 40 * (i + 1), size_t(frame->linesize[p]) * (p ? height / 2 : height));
        source->QueueSampleGroup(GroupOf(frame, i));
        ASSERT_TRUE(WaitFor([&] { return LastGroupTime() == TimeOf(i); }));
    }
    const size_t loaded = mallinfo2().hblkhd;
    const QImage shown = widget.grabFramebuffer();
#ifdef VEL_SANITIZED
    // A sanitizer's allocator keeps its own books: the count of mapped bytes says nothing there.
    (void)loaded;
    const uint64_t ticks = host->GetTickCount();
    ASSERT_TRUE(WaitFor([&] { return host->GetTickCount() > ticks + 90; }));  // past the loader's idle release
#else
    // Three pooled pictures, of which the loader keeps the one on screen once it has been idle; a
    // picture's luma plane is mapped on its own.
    ASSERT_TRUE(kProgramMappingThreshold);
    const size_t twoPictures = size_t(2) * width * height;
    EXPECT_TRUE(WaitFor([&] { return mallinfo2().hblkhd + twoPictures <= loaded; }))
        << "mapped: " << mallinfo2().hblkhd << " of " << loaded;
#endif
    // The picture kept still draws.
    const uint64_t draws = host->GetDrawCount();
    host->RequestRedraw();
    ASSERT_TRUE(WaitFor([&] { return host->GetDrawCount() > draws; }));
    const QImage redrawn = widget.grabFramebuffer();
    EXPECT_FALSE(IsGrey(redrawn.pixel(width / 32, height / 32)));
    EXPECT_LT(MeanDifference(ImagePixels(redrawn), ImagePixels(shown)), 1.0);
}

TEST(HybridRenderNames, NotifyTypesHaveTheirNames) {
    const std::vector<std::pair<int, std::string>> names{
        {1, "INITED"},          {2, "PRE_CLEANUP"},          {10, "SOURCE_PREPARED"},       {11, "SOURCE_EOS"},
        {12, "SOURCE_DESTROY"}, {20, "RENDERMODEL_CREATED"}, {21, "RENDERMODEL_DESTROYED"}, {0, "Unknown"},
        {13, "Unknown"}};
    for (const auto& n : names) EXPECT_EQ(HybridRender::NotifyTypeName(n.first), n.second) << n.first;
}

}  // namespace
}  // namespace kelrender
