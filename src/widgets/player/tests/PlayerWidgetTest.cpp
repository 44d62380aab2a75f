// The player widget over generated camera files with the real preview: opening, playing,
// pausing, errors, stills, seeks, volume and snapshots.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <atomic>
#include <functional>
#include <tuple>

#include "CameraModel/CameraController.h"
#include "ModalBoxResponder.h"
#include "ProjectFootage.h"
#include "RenderModel/SphereRenderModel.h"
#include "Renderer/HybridRender.h"
#include "WorkspaceTestSupport.h"
#include "editor2/preview2/Previewer2.h"
#include "project/rendering/ProjectPreviewer.h"
#include "project/rendering/ProjectRenderDelegate.h"
#include "utilities/WorkspaceSettings.h"
#include "widgets/common/CustomButton.h"
#include "widgets/common/LoadingWidget.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerSwitcher.h"
#include "widgets/player/PlayerToolBar.h"
#include "widgets/player/PlayerWidget.h"
#include "widgets/player/RenderingWidget.h"

namespace {

using studio::PlayerCanvas;
using studio::PlayerWidget;
using vel_testing::App;
using vel_testing::Footage;
using vel_testing::KeepGrab;
using vel_testing::MakeCurrent;
using vel_testing::TestWindow;
using vel_testing::WaitFor;

// Counts the input events that get past the rendering widget to its parent.
class InputCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseMove:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel: ++count; break;
            default: break;
        }
        return false;
    }
    int count = 0;
};

// A panoramic camera clip long enough to seek 5 s into.
QString PanoramicClip() {
    static QString path;
    if (path.isEmpty()) {
        vel_testing::FootageConfig config = vel_testing::TinyClip("Velmora 4K", 10);
        config.duration = 6.0;
        const std::vector<std::string> files = vel_testing::MakeClip(config, "panoramic6s");
        if (!files.empty()) path = QString::fromStdString(files.front());
    }
    return path;
}

// Puts the stored projection back: a user's pick goes into the shared settings.
class ProjectionKept {
public:
    ProjectionKept() : mode_(studio::WorkspaceSettings::instance()->lastPreviewPanoMode()) {}
    ~ProjectionKept() { studio::WorkspaceSettings::instance()->setLastPreviewPanoMode(mode_); }

private:
    int mode_;
};

class PlayerWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        player = new PlayerWidget(&window);
        player->setGeometry(0, 0, 800, 560);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        canvas = player->canvas();
    }
    void TearDown() override { MakeCurrent(QString()); }

    // Opens the file as the main window does and waits until it plays (videos) or shows (stills).
    void open(const QString& path, bool video = true) {
        MakeCurrent(path);
        QSignalSpy prepared(canvas, &PlayerCanvas::playerPrepareFinished);
        player->onPreviewFile(path);
        if (video) {
            ASSERT_TRUE(WaitFor([&] { return prepared.count() == 1; })) << path.toStdString();
            duration = prepared.at(0).at(0).value<int64_t>();
        } else {
            ASSERT_TRUE(WaitFor([&] { return canvas->loadingWidget() == nullptr; }));
        }
    }
    std::shared_ptr<vel::Previewer2> player2() { return canvas->previewer()->player; }
    // The sphere camera of the preview, read on its render thread through the camera's controller.
    struct SphereCamera {
        bool flat = false;    // the preview shows the file's stitched flat panorama
        bool sphere = false;  // ... or a view of the sphere
        int viewMode = -1;
        bool still = false;  // no preset transition or fling moves the camera
        kelrender::CameraTransform pose;
    };
    SphereCamera camera() {
        const std::shared_ptr<studio::ProjectPreviewer> previewer = canvas->previewer();
        if (!previewer || !previewer->render) return SphereCamera();
        auto seen = std::make_shared<SphereCamera>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        // The task keeps the delegate, not the previewer: the previewer must not end on its own thread.
        previewer->render->PostTask([seen, delegate = previewer->delegate, done] {
            const std::shared_ptr<kelrender::RenderModel> root = delegate->GetRootModel();
            seen->flat = root && root->GetRenderModelType().GetType() == kelrender::RenderModelType::PLANE_STITCHING;
            const auto sphere = std::dynamic_pointer_cast<kelrender::SphereRenderModel>(root);
            auto* controller =
                sphere ? dynamic_cast<kelrender::CameraController*>(sphere->GetCameraController().get()) : nullptr;
            if (controller) {
                controller->Lock();
                seen->sphere = true;
                seen->viewMode = controller->GetViewMode().GetType();
                seen->still = !controller->IsTransitionRunning() && !controller->IsFlingRunning();
                seen->pose = controller->GetPose();
                controller->Unlock();
            }
            *done = true;
        });
        if (!WaitFor([&] { return done->load(); })) {
            ADD_FAILURE() << "the render thread did not run the read";
            return SphereCamera();
        }
        return *seen;
    }
    studio::PlayerToolBar* toolBar() { return player->toolBar(); }

    TestWindow window;
    PlayerWidget* player = nullptr;
    PlayerCanvas* canvas = nullptr;
    int64_t duration = 0;
};

TEST_F(PlayerWidgetTest, NothingIsOpenBeforeTheFirstFile) {
    EXPECT_EQ(canvas->currentTimeMs(), 0);
    EXPECT_EQ(canvas->durationMs(), 0);
    EXPECT_FALSE(canvas->isPlaying());
    EXPECT_EQ(canvas->currentAsset(), nullptr);
    EXPECT_EQ(canvas->currentCameraPose(0), nullptr);
    player->onPreviewFile(QString());
    EXPECT_EQ(canvas->previewer(), nullptr);
    canvas->setPreviewPath({}, true);
    EXPECT_EQ(canvas->previewer(), nullptr);
}

TEST_F(PlayerWidgetTest, OpensAVideoShowsLoadingPlaysAndRunsTheTimeCode) {
    const QString path = Footage("long");
    MakeCurrent(path);
    QSignalSpy prepared(canvas, &PlayerCanvas::playerPrepareFinished);
    player->onPreviewFile(path);
    // The previewer announces its preparation before the call returns.
    ASSERT_NE(canvas->loadingWidget(), nullptr);
    EXPECT_TRUE(canvas->loadingWidget()->isVisible());
    ASSERT_TRUE(WaitFor([&] { return prepared.count() == 1; }));
    EXPECT_EQ(canvas->loadingWidget(), nullptr);
    EXPECT_NEAR(double(prepared.at(0).at(0).value<int64_t>()), 12500.0, 100.0);
    EXPECT_TRUE(prepared.at(0).at(1).toBool());
    EXPECT_TRUE(canvas->isPlaying());
    EXPECT_TRUE(player->timeCodeTimer()->isActive());
    EXPECT_EQ(toolBar()->playButton()->iconBasePath(), ":/player/pause");
    EXPECT_NE(canvas->currentAsset(), nullptr);

    QSignalSpy timeCodes(player, &PlayerWidget::timeCodeChanged);
    ASSERT_TRUE(WaitFor([&] { return toolBar()->timeCodeLabel()->text().startsWith("00:00:01/"); }))
        << toolBar()->timeCodeLabel()->text().toStdString();
    EXPECT_EQ(toolBar()->timeCodeLabel()->text(), "00:00:01/00:00:12");
    EXPECT_GT(timeCodes.count(), 0);
    KeepGrab(&window, "player_playing");

    QSignalSpy status(player, &PlayerWidget::playerStatusChanged);
    toolBar()->playButton()->click();
    ASSERT_EQ(status.count(), 1);
    EXPECT_FALSE(status.at(0).at(0).toBool());
    EXPECT_FALSE(canvas->isPlaying());
    EXPECT_FALSE(player->timeCodeTimer()->isActive());
    EXPECT_EQ(toolBar()->playButton()->iconBasePath(), ":/player/play");
    toolBar()->playButton()->click();
    EXPECT_TRUE(status.at(1).at(0).toBool());
    EXPECT_TRUE(player->timeCodeTimer()->isActive());
    EXPECT_EQ(toolBar()->playButton()->iconBasePath(), ":/player/pause");
}

TEST_F(PlayerWidgetTest, ACorruptFileIsReportedWithACriticalMessage) {
    const QString path = vel_testing::TempFolder("corrupt") + "/broken.mp4";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, '\x17'));
    file.close();
    MakeCurrent(path);
    QSignalSpy failed(canvas, &PlayerCanvas::playerPrepareErrorOccured);
    QSignalSpy prepared(canvas, &PlayerCanvas::playerPrepareFinished);
    vel_testing::ModalBoxResponder responder;
    responder.arm("OK");
    player->onPreviewFile(path);
    ASSERT_TRUE(responder.waitAnswered(20000)) << responder.error().toStdString();
    EXPECT_EQ(responder.seen().text, "Failed to load the file since it's corrupted.");
    EXPECT_EQ(responder.seen().icon, int(QMessageBox::Critical));
    ASSERT_TRUE(WaitFor([&] { return failed.count() == 1; }));
    EXPECT_EQ(prepared.count(), 0);
    EXPECT_EQ(canvas->loadingWidget(), nullptr);
    // The canvas keeps its previewer: the next file plays.
    open(Footage("video"));
    EXPECT_TRUE(canvas->isPlaying());
}

TEST_F(PlayerWidgetTest, ASecondFileRecreatesThePlayerAndKeepsLooping) {
    open(Footage("video"));
    const std::shared_ptr<studio::ProjectPreviewer> first = canvas->previewer();
    EXPECT_TRUE(first->looping);  // "menu/loop_playback" defaults to on
    canvas->onEnableLooping(false);
    QSignalSpy recreated(canvas, &PlayerCanvas::playerPreviewerRecreated);
    open(Footage("long"));
    EXPECT_EQ(recreated.count(), 1);
    EXPECT_EQ(canvas->previewer(), first);
    EXPECT_FALSE(canvas->previewer()->looping);
    EXPECT_NEAR(double(duration), 12500.0, 100.0);
}

TEST_F(PlayerWidgetTest, AStillDisablesTrimAndPlayAndHidesTheTimeCode) {
    QSignalSpy prepared(canvas, &PlayerCanvas::playerPrepareFinished);
    open(Footage("photo"), false);
    EXPECT_EQ(prepared.count(), 0);
    EXPECT_FALSE(canvas->isPlaying());
    EXPECT_FALSE(player->timeCodeTimer()->isActive());
    EXPECT_EQ(toolBar()->timeCodeLabel()->styleSheet(), "color: transparent;");
    for (auto* button : {toolBar()->trimLeftButton(), toolBar()->trimBeginButton(), toolBar()->playButton(),
                         toolBar()->trimEndButton(), toolBar()->trimRightButton()})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(toolBar()->snapshotButton()->isEnabled());
    KeepGrab(&window, "player_still");
    // A video afterwards gives the buttons and the time code back.
    open(Footage("video"));
    EXPECT_TRUE(toolBar()->playButton()->isEnabled());
    EXPECT_EQ(toolBar()->timeCodeLabel()->styleSheet(), "color: rgba(255, 255, 255, 0.8);");
}

TEST_F(PlayerWidgetTest, ASeekWhilePausedKeepsInputFromTheCameraUntilItCompletesThenADragReachesIt) {
    const QString path = PanoramicClip();
    const ProjectionKept keep;
    studio::WorkspaceSettings::instance()->setLastPreviewPanoMode(4);  // the flat panorama, the default
    player->setControlsEnabled(true, path);
    open(path);
    // The file opens in the stored projection.
    ASSERT_TRUE(WaitFor([&] { return camera().flat; }));
    toolBar()->playButton()->click();  // pause
    ASSERT_FALSE(canvas->isPlaying());

    // The user picks the perspective view of the sphere from the projection menu.
    studio::PlayerSwitcher* switcher = player->switcher();
    ASSERT_TRUE(switcher->projectionButton()->isEnabled());
    ASSERT_TRUE(switcher->projectionButton()->isVisibleTo(player));
    QAction* perspective = nullptr;
    for (QAction* action : switcher->projectionMenu()->actions()) {
        if (action->text() == "Perspective") perspective = action;
    }
    ASSERT_NE(perspective, nullptr);
    perspective->trigger();
    SphereCamera before;
    ASSERT_TRUE(WaitFor([&] {
        before = camera();
        return before.sphere && before.viewMode == 1 && before.still;
    })) << before.sphere
        << before.viewMode << before.still;

    // Every change the controller makes from input is reported through the delegate, from the
    // render thread; counted here in the GUI thread.
    int reports = 0;
    QObject receiver;
    QObject::connect(
        canvas->previewer()->delegate.get(), &studio::ProjectRenderDelegate::cameraTransformChanged, &receiver,
        [&] { ++reports; }, Qt::QueuedConnection);

    studio::RenderingWidget* view = canvas->renderingWidget();
    InputCounter reached;
    canvas->installEventFilter(&reached);
    QSignalSpy status(canvas, &PlayerCanvas::playerStatusChanged);
    QSignalSpy seeked(canvas, &PlayerCanvas::playerSeekCompleted);
    canvas->onSeekPlayer(5000);
    EXPECT_FALSE(view->interactive);
    EXPECT_EQ(status.count(), 0);
    // A drag, the Down arrow (steps the camera back) and a wheel notch (zooms), sent without running
    // the event loop: the seek cannot complete before all of them have arrived.
    const QPoint centre = view->rect().center();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, centre);
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = centre + QPoint(15 * step, 5 * step);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QTest::keyPress(view, Qt::Key_Down);
    QTest::keyRelease(view, Qt::Key_Down);
    QWheelEvent wheel(QPointF(centre), view->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, centre + QPoint(60, 20));
    ASSERT_EQ(seeked.count(), 0);
    EXPECT_EQ(reached.count, 0);
    canvas->removeEventFilter(&reached);

    ASSERT_TRUE(WaitFor([&] { return seeked.count() == 1; }));
    EXPECT_TRUE(view->interactive);
    EXPECT_NEAR(double(canvas->currentTimeMs()), 5000.0, 110.0);
    EXPECT_EQ(toolBar()->timeCodeLabel()->text(), "00:00:05/00:00:06");
    // The render thread has handled whatever input was forwarded before this read, and its reports
    // are delivered: the camera stands where it stood before the seek and heard nothing.
    const SphereCamera afterSeek = camera();
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(afterSeek.sphere);
    EXPECT_EQ(afterSeek.pose, before.pose);
    EXPECT_EQ(reports, 0);

    // Now a drag across the view reaches the camera's controller (through the window, as the
    // pointer would: the moves carry the held button).
    QWindow* window = view->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint start = view->mapTo(view->window(), centre);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(window, start + QPoint(15 * step, 5 * step));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start + QPoint(60, 20));
    ASSERT_TRUE(WaitFor([&] { return reports >= 3; })) << reports;
    // A drag turns the camera both ways; it neither zooms nor steps back, so the wheel and the key
    // never arrived.
    SphereCamera dragged;
    ASSERT_TRUE(WaitFor([&] {
        dragged = camera();
        return std::get<0>(dragged.pose) != std::get<0>(before.pose) &&
               std::get<1>(dragged.pose) != std::get<1>(before.pose);
    }));
    EXPECT_EQ(std::get<2>(dragged.pose), std::get<2>(before.pose));
    EXPECT_EQ(std::get<3>(dragged.pose), std::get<3>(before.pose));
}

// Paused, the preview draws when its picture changes and only then: a tick of the render loop
// with nothing new draws nothing, a seek draws the frame it finds, a setting one new picture.
TEST_F(PlayerWidgetTest, APausedPreviewDrawsOnlyWhenItsPictureChanges) {
    const QString path = PanoramicClip();
    const ProjectionKept keep;
    studio::WorkspaceSettings::instance()->setLastPreviewPanoMode(4);
    player->setControlsEnabled(true, path);
    open(path);
    toolBar()->playButton()->click();  // pause
    ASSERT_FALSE(canvas->isPlaying());
    const std::shared_ptr<studio::ProjectPreviewer> previewer = canvas->previewer();
    kelrender::HybridRender& host = *previewer->render;
    const auto waitTicks = [&](uint64_t ticks) {
        const uint64_t until = host.GetTickCount() + ticks;
        return WaitFor([&] { return host.GetTickCount() >= until; });
    };
    // The draws once 15 ticks in a row drew nothing (frames in flight at the pause come first).
    const auto rest = [&] {
        for (int tries = 0; tries < 40; ++tries) {
            const uint64_t draws = host.GetDrawCount();
            if (!waitTicks(15)) break;
            if (host.GetDrawCount() == draws) return draws;
        }
        ADD_FAILURE() << "the preview never rested";
        return host.GetDrawCount();
    };

    const uint64_t paused = rest();
    ASSERT_GT(paused, 0u);
    ASSERT_TRUE(waitTicks(30));
    EXPECT_EQ(host.GetDrawCount(), paused) << "ticks with nothing new drew";
    // A repaint of the window shows the kept frame and asks the render loop for nothing.
    canvas->renderingWidget()->repaint();
    ASSERT_TRUE(waitTicks(15));
    EXPECT_EQ(host.GetDrawCount(), paused);

    QSignalSpy seeked(canvas, &PlayerCanvas::playerSeekCompleted);
    canvas->onSeekPlayer(3000);
    ASSERT_TRUE(WaitFor([&] { return seeked.count() > 0; }));
    ASSERT_TRUE(WaitFor([&] { return previewer->delegate->ShownFrameTime() >= 2900; }))
        << previewer->delegate->ShownFrameTime();
    const uint64_t seekDraws = rest();
    EXPECT_GT(seekDraws, paused) << "the frame the seek found was not drawn";

    canvas->notifyKeyframesChanged();
    ASSERT_TRUE(WaitFor([&] { return host.GetDrawCount() > seekDraws; }));
    EXPECT_EQ(rest(), seekDraws + 1) << "a setting drew other than one picture";

    // Another projection: drawn through its transition, then still on the new view.
    canvas->onPanoModeChanged(3);
    SphereCamera view;
    ASSERT_TRUE(WaitFor([&] {
        view = camera();
        return view.sphere && view.still;
    }));
    const uint64_t moved = rest();
    EXPECT_GT(moved, seekDraws + 1);
    ASSERT_TRUE(waitTicks(30));
    EXPECT_EQ(host.GetDrawCount(), moved);
}

TEST_F(PlayerWidgetTest, AVolumeStepStopsAtTheEnds) {
    open(Footage("video"));
    auto previewer = player2();
    ASSERT_NE(previewer, nullptr);
    previewer->SetVolume(0.995);
    canvas->onVolumeLevelUp();
    EXPECT_NEAR(previewer->GetVolume(), 1.0, 1e-6);
    previewer->SetVolume(0.005);
    canvas->onVolumeLevelDown();
    EXPECT_NEAR(previewer->GetVolume(), 0.0, 1e-6);
    canvas->onVolumeChanged(40);
    EXPECT_NEAR(previewer->GetVolume(), 0.4, 1e-6);
    player->onVolumeMute();
    EXPECT_NEAR(previewer->GetVolume(), 0.0, 1e-6);
    EXPECT_EQ(toolBar()->volumeButton()->iconBasePath(), ":/player/mute");
}

// A player let go during an export stays gone through volume keys: the volume waits for its return.
TEST_F(PlayerWidgetTest, AVolumeKeyWhileThePlayerIsLetGoIsKeptForItsReturn) {
    const struct {
        const char* name;
        std::function<void()> key;
        double volume;
    } cases[] = {
        {"up", [&] { canvas->onVolumeLevelUp(); }, 0.51},
        {"down", [&] { canvas->onVolumeLevelDown(); }, 0.49},
        {"set", [&] { canvas->onVolumeChanged(70); }, 0.70},
        {"mute", [&] { canvas->onVolumeMute(); }, 0.0},
    };
    open(Footage("video"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (canvas->isPlaying()) canvas->onPlayClicked();
        ASSERT_TRUE(player2());
        player2()->SetVolume(0.5);
        const std::shared_ptr<studio::ProjectPreviewer> previewer = canvas->previewer();
        canvas->suspendPlayer();
        ASSERT_TRUE(previewer->IsPlayerSuspended());
        c.key();
        EXPECT_TRUE(previewer->IsPlayerSuspended());
        EXPECT_FALSE(player2());
        canvas->resumePlayer();
        ASSERT_TRUE(player2());
        EXPECT_NEAR(player2()->GetVolume(), c.volume, 1e-6);
    }
}

TEST_F(PlayerWidgetTest, TheSnapshotButtonWritesTheShownFrame) {
    open(Footage("video"));
    // The shot is of the frame on show: wait until the preview shows the file.
    ASSERT_TRUE(WaitFor([&] { return camera().flat; }));
    const QString path = vel_testing::TempFolder("snapshots") + "/shot.jpg";
    QFile::remove(path);
    QObject::connect(toolBar(), &studio::PlayerToolBar::takeSnapshotClicked, canvas,
                     [&] { canvas->takeSnapshot(path); });
    toolBar()->snapshotButton()->click();
    QImage shot;
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(path) && shot.load(path); }));
    EXPECT_GT(shot.width(), 0);
    shot.save(QString(WORKSPACE_TEST_OUTPUT) + "/player_snapshot.png");
}

TEST_F(PlayerWidgetTest, ClearingTheFootageReleasesThePreview) {
    open(Footage("video"));
    player->onFootageCleared();
    EXPECT_EQ(canvas->previewer(), nullptr);
    EXPECT_FALSE(player->timeCodeTimer()->isActive());
    EXPECT_EQ(toolBar()->timeCodeLabel()->text(), "00:00:00/00:00:00");
    EXPECT_EQ(toolBar()->playButton()->iconBasePath(), ":/player/play");
    // The next file makes a new previewer.
    open(Footage("video"));
    EXPECT_NE(canvas->previewer(), nullptr);
}

}  // namespace
