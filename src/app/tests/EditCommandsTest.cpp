// The main window's editing and view commands and its lens-offset commands, with the real
// panels over small generated camera files.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

#include <Eigen/Geometry>

#include "CameraModel/CameraController.h"
#include "GeneratedFootage.h"
#include "StudioState.h"
#include "ModalBoxResponder.h"
#include "QtTestEnvironment.h"
#include "RegionDifference.h"
#include "RunProcess.h"
#include "RenderModel/SphereRenderModel.h"
#include "Renderer/HybridRender.h"
#include "app/StudioApplication.h"
#include "app/VelmoraStudio.h"
#include "extra_info/serializer/metadata_keys.h"
#include "extra_info/serializer/offset_text.h"
#include "footage/CameraTable.h"
#include "footage/FootageGenerator.h"
#include "footage/RawDng.h"
#include "models/KeyframeModel.h"
#include "models/ProjectManager.h"
#include "models/ProjectSettings.h"
#include "models/TimelinePanel.h"
#include "models/TimelineTracksModel.h"
#include "models/TimelineWidget.h"
#include "project/rendering/ProjectPreviewer.h"
#include "project/rendering/ProjectRenderDelegate.h"
#include "utilities/StitchingOptions.h"
#include "utilities/WorkspaceSettings.h"
#include "utilities/helpers.h"
#include "utilities/metadata_cache.h"
#include "utilities/path_resolver.h"
#include "widgets/common/CustomButton.h"
#include "widgets/common/ToastWidget.h"
#include "widgets/docks/StitchingPreferencePanel.h"
#include "widgets/footage/FootageListPanel.h"
#include "widgets/footage/FootageListWidget.h"
#include "widgets/keyframe/KeyFrameSettingsDock.h"
#include "widgets/player/PlayerCanvas.h"
#include "widgets/player/PlayerToolBar.h"
#include "widgets/player/PlayerWidget.h"
#include "widgets/player/RenderingWidget.h"

namespace {

using studio::VelmoraStudio;
using vel_testing::ModalBoxResponder;
using vel_testing::PumpUntil;
namespace key = extra_info::metadata_key;

// One check of a snapshot's timer, as its interval ends.
void tick(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout"); }

// The cast is unchecked, so these tests need a main() that has already created a
// studio::StudioApplication as the application object.
studio::StudioApplication* app() { return static_cast<studio::StudioApplication*>(qApp); }
const QString kApp = QStringLiteral("Velmora Studio for ARC X");

// A small camera file of the generator: a still camera, no sound.
struct Made {
    // Both open() and offTruth() check this for being empty before they use the file, so a clip
    // that could not be generated shows up there.
    QString path;
    std::string offset;  // the offset the pictures were made with
};

// The defaults give 20 small frames, one each 100 ms, so round times such as 500 or 1500 ms fall
// on a frame. The tweak runs after the defaults and can therefore replace each of them. The
// generator writes the offset it drew the pictures with into file.offset.
Made make(const QString& folder, bool video, const std::function<void(vel_testing::FootageConfig&)>& tweak = {}) {
    vel_testing::FootageConfig config;
    config.width = 320;
    config.height = 160;
    config.duration = 2.0;
    config.fps = 10;
    config.audio = false;
    config.motion = vel_testing::MotionConfig{};
    if (tweak) tweak(config);
    Made file;
    file.path = generatedFrom(folder, video, config, &file.offset);
    return file;
}

// Answers the save dialog of a snapshot with a path of the test's choice.
class SaveDialogAnswer : public QObject {
public:
    // Installed on the application object, the filter sees the events of all widgets in the GUI
    // thread, so it finds a dialog that the window creates and runs by itself. It must be gone
    // before the application is.
    SaveDialogAnswer() { qApp->installEventFilter(this); }
    ~SaveDialogAnswer() override { qApp->removeEventFilter(this); }
    // Read when the queued answer runs, not when the dialog appears. An empty path cancels the
    // dialog.
    QString path;
    QString caption;
    QString proposed;
    // Counts over the life of the object and is not reset: the snapshot test expects 3 after one
    // single request and then two more.
    int shown = 0;

protected:
    // Notes what the dialog proposes at the moment it is shown and queues the answer. Returning
    // false lets the show event go on to the dialog as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (dialog && event->type() == QEvent::Show) {
            ++shown;
            caption = dialog->windowTitle();
            const QStringList chosen = dialog->selectedFiles();
            proposed = chosen.isEmpty() ? QString() : chosen.first();
            // The dialog is still in the middle of being shown here, so closing it has to wait for
            // the next pass of its event loop. With the dialog as context object, the answer is
            // dropped if the dialog is destroyed first.
            QTimer::singleShot(0, dialog, [dialog, this] {
                if (path.isEmpty()) {
                    dialog->reject();
                    return;
                }
                dialog->selectFile(path);
                // QFileDialog declares done() protected while QDialog has it public, so the cast
                // makes the call possible; being virtual, it still runs the file dialog's version.
                // Going past accept() also avoids the overwrite question, which would otherwise
                // wait for a user when the chosen file exists.
                static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
            });
        }
        return false;
    }
};

// Each test gets a fresh window and folder, but the application object, the workspace settings and
// the metadata cache are shared by the whole process. The helpers work on the real window: open()
// starts a clip, pause() and seek() bring it to a known frame, and settledGrab() reads what the
// user would see.
class EditCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QDir().mkpath(studio::util::PathResolver::defaultProjectDir());
        // The setting outlives a test, and PanelsFollowThePlayerAndThePlayhead leaves it off. The
        // full-screen test depends on starting with it on, because its first trigger is expected
        // to turn it off.
        studio::WorkspaceSettings::instance()->setLoopPlayback(true);
        window = std::make_unique<VelmoraStudio>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a failed ASSERT in SetUp, when the window may not
        // exist yet.
        if (window) window->setWindowModified(false);
        // The window goes first and the shared state is reset afterwards, so that no live panel is
        // still working on it.
        window.reset();
        resetStudioState();
    }

    // These accessors search the window anew on each call and keep nothing, so they hold only
    // between SetUp and TearDown.
    studio::PlayerWidget* player() { return window->findChild<studio::PlayerWidget*>(); }
    studio::PlayerCanvas* canvas() { return player()->canvas(); }
    studio::TimelinePanel* timeline() { return window->findChild<studio::TimelinePanel*>(); }
    studio::KeyframeModel* keyframes() { return timeline()->timelineWidget()->keyframeModel(); }
    studio::TimelineTracksModel* tracks() { return timeline()->timelineWidget()->tracksModel(); }
    // Finds the action by its object name, so the names in the tests must match the window's own;
    // findChild gives null for an unknown one.
    QAction* action(const char* name) { return window->findChild<QAction*>(name); }
    QString status() { return window->findChild<QStatusBar*>()->currentMessage(); }
    // The "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as it was set,
    // marked or not, so comparing titles checks the text and isWindowModified() has to be checked
    // separately.
    QString markedTitle(const QString& path) { return path + "[*] - " + kApp; }

    // Opens the file and waits until a video plays or a still shows.
    void open(const QString& path, bool video) {
        // A failed ASSERT in a helper ends the helper, not the test that called it; the failure is
        // still recorded.
        ASSERT_FALSE(path.isEmpty());
        // Created before the file is opened, so that a signal sent during openFiles() is counted
        // too.
        QSignalSpy prepared(canvas(), &studio::PlayerCanvas::playerPrepareFinished);
        window->openFiles(path);
        // The file has to be the current one as soon as openFiles() returns; just the loading is
        // waited for.
        ASSERT_EQ(app()->currentFile(), path);
        if (video) {
            ASSERT_TRUE(PumpUntil([&] { return prepared.count() > 0; })) << path.toStdString();
        }
        // For a still this is the sole sign that it is shown, as the prepare signal is awaited for
        // videos alone.
        ASSERT_TRUE(PumpUntil([&] { return canvas()->loadingWidget() == nullptr; }));
    }
    void pause() {
        // The button toggles, so clicking it while paused would start playback instead.
        if (canvas()->isPlaying()) player()->toolBar()->onFakePlayClicked();
        ASSERT_FALSE(canvas()->isPlaying());
    }
    // Seeks the paused player and waits for the seek to land.
    void seek(int64_t ms) {
        // Listens before the seek is requested, so that a seek that completes at once is not
        // missed and waited for until the timeout.
        QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
        canvas()->onSeekPlayer(ms);
        ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
    }
    void setTrims(double in, double out) {
        // The end is first moved to the clip's full length so that the new start cannot run past
        // an end left by the row before. Going from 1.0-1.5 to 1.501-2.0, setting the start first
        // would put 1.501 behind 1.5.
        tracks()->setTrimOut(tracks()->duration());
        tracks()->setTrimIn(in);
        tracks()->setTrimOut(out);
    }
    int keyframeCount() {
        int count = 0;
        // The rows mix keyframes, which have type 0, with the transitions between them. Keyframes
        // at 500 and 1000 ms also give a transition row between the two, yet the count is 2.
        for (const auto& row : keyframes()->rows()) count += row.type == 0 ? 1 : 0;
        return count;
    }
    // Empties the model before it is written to the project, so that the project's recording ends
    // up empty as well. The copied name is dropped too, or a later paste could still refer to a
    // keyframe that is gone.
    void clearKeyframes() {
        keyframes()->removeAllKeyframeNodes();
        keyframes()->syncToProject();
        app()->setCopiedKeyframe(QString());
    }
    // The text of the warning (or question) a slot showed, answered with the caption; empty when
    // none showed.
    QString shownBy(const char* slot, const QString& caption = "OK") {
        // The responder must be armed before the slot runs: a modal box keeps the call from
        // returning until it is answered. An empty result stands for no box at all.
        ModalBoxResponder responder;
        responder.arm(caption);
        // Calls the slot by name, directly in this thread, so its effects are complete on return.
        // The result is false when the window has no such slot, which keeps a misspelled name from
        // passing as "no warning".
        EXPECT_TRUE(QMetaObject::invokeMethod(window.get(), slot));
        if (!responder.answered()) return QString();
        EXPECT_EQ(responder.seen().title, kApp);
        return responder.seen().text;
    }
    // The picture the player shows once it no longer changes.
    QImage settledGrab() {
        // Grabs the view until three comparisons in a row find no difference, which takes at least
        // four grabs. After a timeout the failure is recorded and the last grab is returned
        // anyway, so callers go on with a picture that may be unsettled.
        studio::RenderingWidget* view = canvas()->renderingWidget();
        QImage last;
        QImage grab;
        int same = 0;
        const bool settled = PumpUntil([&] {
            grab = view->grabFramebuffer();
            // The middle pixel must not be black, so a view that has not drawn yet does not count
            // as settled. For the same reason a picture that is really black never settles, and
            // the failed-calibration test leaves this helper out for it.
            const bool lit = !grab.isNull() && qGray(grab.pixel(grab.width() / 2, grab.height() / 2)) > 0;
            const auto cells = vel_testing::RegionDifference::Compute(grab, last);
            // One differing, unlit or incomparable grab sets the count back to zero; the matches
            // must be consecutive.
            same = lit && !cells.empty() && vel_testing::RegionDifference::Max(cells) < 0.5 ? same + 1 : 0;
            last = grab;
            return same >= 3;
        });
        EXPECT_TRUE(settled) << "the view never showed one lit picture three times running";
        return grab;
    }
    // Runs the offscreen stitch of the file with the given offset at the grab's size.
    // A recording stored one file per lens is given by both files.
    QImage offscreen(const QString& path, const std::string& offset, const QSize& size) {
        const QString out = folder.filePath("offscreen.png");
        // The output name is the same on each call. Without this, a run that wrote nothing would
        // leave the previous picture to be read as its result.
        QFile::remove(out);
        QStringList args;
        // A recording kept as one file per lens becomes several arguments here, all ahead of the
        // options.
        for (const QString& file : studio::util::PathResolver::resolveInputFileNames(path)) args << file;
        args << "--out" << out << "--no-stabilize"
             << "--offset" << QString::fromStdString(offset) << "--size"
             << QString("%1x%2").arg(size.width()).arg(size.height());
        std::vector<std::string> argv = {VEL_STITCH_FRAME_PATH};
        for (const QString& arg : args) argv.push_back(arg.toStdString());
        const vel_testing::ProcessResult tool = vel_testing::RunProcess(argv, std::chrono::seconds(60));
        EXPECT_FALSE(tool.timedOut) << tool.describe();
        EXPECT_EQ(tool.exitCode, 0) << tool.describe();
        // A null image if the tool wrote nothing; its failure has been recorded by the checks
        // above.
        return QImage(out);
    }
    // The sphere camera's yaw, pitch, distance and field of view, read on the render thread.
    kelrender::CameraTransform cameraPose() {
        // The pose belongs to the render thread, so a task posted there copies it out while this
        // thread waits and keeps the GUI's events going. If the root model is not a sphere, the
        // task still finishes and the result is a default pose.
        const std::shared_ptr<studio::ProjectPreviewer> previewer = canvas()->previewer();
        // The task shares ownership of the result and the flag. If the wait below times out and
        // this function returns, a task that runs late still writes to live memory.
        auto pose = std::make_shared<kelrender::CameraTransform>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        previewer->render->PostTask([pose, done, delegate = previewer->delegate] {
            const auto sphere = std::dynamic_pointer_cast<kelrender::SphereRenderModel>(delegate->GetRootModel());
            if (sphere) {
                kelrender::ICameraController& controller = *sphere->GetCameraController();
                // The controller's lock keeps the four values of the pose from being changed
                // halfway through the copy.
                controller.Lock();
                *pose = controller.GetPose();
                controller.Unlock();
            }
            *done = true;
        });
        // The flag is set after the pose is written and is atomic, so once it reads true the copy
        // below sees the complete pose.
        EXPECT_TRUE(PumpUntil([&] { return done->load(); }));
        return *pose;
    }
    // Lists the toasts that still exist as objects under the window, which is why the snapshot
    // test deletes them between its steps.
    QStringList toasts() {
        QStringList texts;
        for (studio::ToastWidget* toast : window->findChildren<studio::ToastWidget*>())
            texts << toast->findChild<QLabel*>()->text();
        return texts;
    }
    // Recognises the snapshot timers by what they look like: active, with a 1000 ms interval, and
    // direct children of the window. Another timer of that kind on the window would be counted as
    // well. A check that has stopped drops out, so an empty list means none is pending.
    QList<QTimer*> snapshotChecks() {
        QList<QTimer*> checks;
        for (QTimer* timer : window->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (timer->interval() == 1000 && timer->isActive()) checks << timer;
        }
        return checks;
    }

    // Declared before the window and so destroyed after it: the generated files outlast whatever
    // has them open.
    QTemporaryDir folder;
    std::unique_ptr<VelmoraStudio> window;
};

// The playhead stays at 1500 ms for the whole table, and the trims and keyframes are moved around
// it. The rows share one window and clip, so each has to rebuild the keyframes, trims, selection
// and copied name that it depends on.
TEST_F(EditCommandsTest, KeyframeAndTrimCommandsEditInsideTheTrimsAndRefusalsChangeNothing) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    seek(1500);
    ASSERT_EQ(canvas()->currentTimeMs(), 1500);

    // Keyframes made beforehand, the selection and whether a name was copied; then the slot, and
    // either its warning or what it changed.
    enum Select { kNone, kKeyframe, kTransition };
    // Trims are in seconds and keyframe times in milliseconds. The warning decides which
    // expectations apply: with one, the project's recording and the modified mark must stay as
    // they were; without one, the recording must match keyframesAfter and the window must be
    // marked.
    struct Row {
        const char* what;
        const char* slot;
        double trimIn, trimOut;
        // In ascending order. A row that selects a transition needs at least two keyframes here.
        std::vector<int64_t> made;
        // kKeyframe takes the last keyframe, kTransition the row between the first two.
        Select select;
        bool copied;
        const char* warning;  // nullptr: accepted
        int keyframesAfter;
        double trimInAfter, trimOutAfter;
    };
    const char* kRange = "Key frames should be located in the trim range!";
    const char* kSame = "Key frames should not locate at the same time point!";
    const char* kContain = "Trimmer range should contain all keyframes!";
    const char* kOrder = "Start trimmer should be larger than end trimmer!";
    // Both trims belong to the range: with the playhead at 1500 ms an add passes at a start of 1.5
    // or an end of 1.5, and fails at 1.501 or 1.499. A trim start may likewise lie exactly on a
    // keyframe. With the keyframe at 500 selected an add is refused with the same-time text
    // although the playhead is at 1500, so a selection alone is enough to refuse it.
    const Row rows[] = {
        {"add at the trim start", "onAddKeyframe", 1.5, 2.0, {}, kNone, false, nullptr, 1, 1.5, 2.0},
        {"add at the trim end", "onAddKeyframe", 1.0, 1.5, {}, kNone, false, nullptr, 1, 1.0, 1.5},
        {"add 1 ms before the start", "onAddKeyframe", 1.501, 2.0, {}, kNone, false, kRange, 0, 1.501, 2.0},
        {"add 1 ms after the end", "onAddKeyframe", 1.0, 1.499, {}, kNone, false, kRange, 0, 1.0, 1.499},
        {"add with a keyframe selected", "onAddKeyframe", 0, 2.0, {500}, kKeyframe, false, kSame, 1, 0, 2.0},
        {"add onto a keyframe", "onAddKeyframe", 0, 2.0, {1500}, kNone, false, kSame, 1, 0, 2.0},
        {"copy with nothing selected",
         "onCopyKeyframe",
         0,
         2.0,
         {500},
         kNone,
         false,
         "No keyframe has been selected.",
         1,
         0,
         2.0},
        {"copy a transition",
         "onCopyKeyframe",
         0,
         2.0,
         {500, 1000},
         kTransition,
         false,
         "Transition can't be cloned!",
         2,
         0,
         2.0},
        {"paste outside the trims",
         "onPasteKeyframe",
         0,
         1.0,
         {500},
         kNone,
         true,
         "Key frames should be pasted in the range of trimmers!",
         1,
         0,
         1.0},
        {"paste inside the trims", "onPasteKeyframe", 0, 2.0, {500}, kNone, true, nullptr, 2, 0, 2.0},
        {"paste onto a keyframe", "onPasteKeyframe", 0, 2.0, {1500}, kNone, true, kSame, 1, 0, 2.0},
        {"delete with nothing selected",
         "onDeleteKeyframe",
         0,
         2.0,
         {500},
         kNone,
         false,
         "Please select the key frame you want to delete!",
         1,
         0,
         2.0},
        {"delete a transition",
         "onDeleteKeyframe",
         0,
         2.0,
         {500, 1000},
         kTransition,
         false,
         "Transition can't be deleted manually!",
         2,
         0,
         2.0},
        {"delete the selected keyframe", "onDeleteKeyframe", 0, 2.0, {500, 1000}, kKeyframe, false, nullptr, 1, 0, 2.0},
        {"trim start after the first keyframe", "onMarkAsTrimStart", 0, 2.0, {1000}, kNone, false, kContain, 1, 0, 2.0},
        {"trim start past the trim end", "onMarkAsTrimStart", 0, 1.0, {}, kNone, false, kOrder, 0, 0, 1.0},
        {"trim start at a keyframe", "onMarkAsTrimStart", 0, 2.0, {1500}, kNone, false, nullptr, 1, 1.5, 2.0},
        {"trim end before the last keyframe", "onMarkAsTrimEnd", 0, 2.0, {1800}, kNone, false, kContain, 1, 0, 2.0},
        {"trim end before the trim start", "onMarkAsTrimEnd", 1.8, 2.0, {}, kNone, false, kOrder, 0, 1.8, 2.0},
        {"trim end without keyframes", "onMarkAsTrimEnd", 0, 2.0, {}, kNone, false, nullptr, 0, 0, 1.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        clearKeyframes();
        setTrims(row.trimIn, row.trimOut);
        for (int64_t t : row.made) keyframes()->addKeyframe(t);
        // With keyframes at 500 and 1000 ms the rows are keyframe, transition, keyframe, so the
        // last row is a keyframe. The name stays empty for rows that make none.
        const QString lastKeyframe = keyframes()->rows().isEmpty() ? QString() : keyframes()->rows().last().name;
        // Adding a keyframe also selects it, so "nothing selected" has to be brought about
        // explicitly.
        if (row.select == kNone) timeline()->clearKeyframeSelection();
        if (row.select == kKeyframe) keyframes()->setSelectedKeyframe(lastKeyframe);
        if (row.select == kTransition) keyframes()->setSelectedKeyframe(keyframes()->rows().at(1).name);
        // Takes the name from the model directly and not through the copy command, so the paste
        // rows do not depend on the copy slot.
        if (row.copied) app()->setCopiedKeyframe(keyframes()->rows().first().name);
        // Cleared after the preparation, so that a mark found later can come only from what
        // follows.
        window->setWindowModified(false);
        // Taken after the preparation: this is what a refused command must leave in the project.
        const int recorded = app()->currentProject()->timeline().recording().keyframes().size();
        // Selecting a keyframe seeks the player to it: back to the row's time.
        seek(1500);
        // The slots act at the player's current time, so the numbers in the table mean nothing
        // unless the seek has landed exactly here.
        ASSERT_EQ(canvas()->currentTimeMs(), 1500);

        EXPECT_EQ(shownBy(row.slot), row.warning ? QString(row.warning) : QString());
        EXPECT_EQ(keyframeCount(), row.keyframesAfter);
        // The model and the project are checked separately, because a command could change one and
        // not the other.
        EXPECT_EQ(app()->currentProject()->timeline().recording().keyframes().size(),
                  row.warning ? recorded : row.keyframesAfter);
        EXPECT_DOUBLE_EQ(tracks()->trimIn(), row.trimInAfter);
        EXPECT_DOUBLE_EQ(tracks()->trimOut(), row.trimOutAfter);
        EXPECT_EQ(window->isWindowModified(), row.warning == nullptr);
        if (!row.warning) {
            EXPECT_EQ(window->windowTitle(), markedTitle(clip.path));
        }
    }

    // Copying a keyframe keeps its name for pasting and leaves the window unmarked.
    clearKeyframes();
    setTrims(0, 2.0);
    // The new keyframe is left selected, so the copy below needs no selection step.
    keyframes()->addKeyframe(500);
    window->setWindowModified(false);
    EXPECT_EQ(shownBy("onCopyKeyframe"), QString());
    EXPECT_EQ(app()->copiedKeyframe(), keyframes()->rows().first().name);
    EXPECT_FALSE(window->isWindowModified());
}

// Goes through the menu action for the case without keyframes and through the slot for the others.
// In both ways the call returns after the box is closed, so the results can be checked straight
// away.
TEST_F(EditCommandsTest, ClearingAllKeyframesAsksOnlyWhenThereAreSome) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    window->setWindowModified(false);
    // None: a warning, no question, nothing marked.
    {
        // The block ends this responder's life before shownBy() arms one of its own.
        ModalBoxResponder responder;
        responder.arm("OK");
        action("action_clear_all")->trigger();
        ASSERT_TRUE(responder.answered());
        EXPECT_EQ(responder.seen().text, "No keyframes need to be cleared!");
        EXPECT_EQ(responder.seen().icon, int(QMessageBox::Warning));
        EXPECT_FALSE(window->isWindowModified());
    }
    for (int64_t t : {300, 900, 1500}) keyframes()->addKeyframe(t);
    // Keyframes added to the model reach the project's recording without an explicit sync.
    ASSERT_EQ(app()->currentProject()->timeline().recording().keyframes().size(), 3);
    window->setWindowModified(false);
    // Cancel keeps them.
    EXPECT_EQ(shownBy("onClearAllKeyframes", "Cancel"), "Are you sure to clear all keyframes?");
    EXPECT_EQ(keyframeCount(), 3);
    EXPECT_FALSE(window->isWindowModified());
    // Ok empties the model and the project's recording.
    EXPECT_EQ(shownBy("onClearAllKeyframes", "OK"), "Are you sure to clear all keyframes?");
    EXPECT_TRUE(keyframes()->rows().isEmpty());
    EXPECT_TRUE(app()->currentProject()->timeline().recording().keyframes().isEmpty());
    // Transitions join two keyframes, so none may remain in the project once the keyframes are
    // gone.
    EXPECT_TRUE(app()->currentProject()->timeline().recording().transitions().isEmpty());
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(window->windowTitle(), markedTitle(clip.path));
}

// Follows a trim from the track model in seconds to the previewer in whole milliseconds, then
// checks that the jumps land on those trims.
TEST_F(EditCommandsTest, TrimsReachThePreviewerTruncatedAndTheJumpsSeekThePlayer) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    const std::shared_ptr<studio::ProjectPreviewer> previewer = canvas()->previewer();
    ASSERT_TRUE(previewer);
    // open() leaves a video playing, which the pause check below needs as its starting point.
    ASSERT_TRUE(canvas()->isPlaying());
    // A playing preview pauses before the new trim applies.
    tracks()->setTrimIn(0.5555);
    EXPECT_FALSE(canvas()->isPlaying());
    // 0.5555 s is 555.5 ms and is cut to 555, not rounded to 556. The model itself keeps 0.5555,
    // as checked below.
    EXPECT_EQ(previewer->playRangeStart.load(), 555);
    tracks()->setTrimOut(1.2);
    EXPECT_EQ(previewer->playRangeEnd.load(), 1200);
    EXPECT_DOUBLE_EQ(tracks()->trimIn(), 0.5555);

    // Moved onto a frame of the 10 fps clip, so that the time after a jump can be compared
    // exactly.
    tracks()->setTrimIn(0.5);
    for (const auto& jump :
         {std::make_pair("action_jump_to_start", int64_t(500)), std::make_pair("action_jump_to_end", int64_t(1200))}) {
        SCOPED_TRACE(jump.first);
        // A new spy for each jump, since the count from the first would end the second wait at
        // once.
        QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
        action(jump.first)->trigger();
        ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
        EXPECT_EQ(canvas()->currentTimeMs(), jump.second);
    }
    // The player's own jump buttons go the same way.
    QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
    // Emits the player's signal directly, which tests the window's handling of it without
    // depending on the button.
    emit player()->seekToTrimBegin();
    ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
    EXPECT_EQ(canvas()->currentTimeMs(), 500);
}

TEST_F(EditCommandsTest, PanelsFollowThePlayerAndThePlayhead) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    // The keyframe entries of the Edit menu are on in mode 1 only, and this test and the next need
    // the keyframe panel.
    app()->setPreviewerMode(1);
    studio::TimelineWidget* timelineWidget = timeline()->timelineWidget();
    studio::KeyFrameSettingsDock* dock = timeline()->keyframeDock();
    keyframes()->addKeyframe(1000);
    ASSERT_FALSE(app()->selectedKeyframe().isEmpty());
    // The dock may appear some time after the selection, so it is waited for; its enabled state
    // below means something only once it is shown.
    ASSERT_TRUE(PumpUntil([&] { return dock->isVisible(); }));
    EXPECT_TRUE(timelineWidget->isEnabled());

    // Playing: the timeline and the shown dock are off and the selection is cleared.
    player()->toolBar()->onFakePlayClicked();
    ASSERT_TRUE(canvas()->isPlaying());
    EXPECT_FALSE(timelineWidget->isEnabled());
    EXPECT_FALSE(dock->isEnabled());
    EXPECT_TRUE(app()->selectedKeyframe().isEmpty());
    // The second click pauses again. The panels come back on, but the selection that playing
    // cleared does not return, which is why the next step selects the keyframe anew.
    player()->toolBar()->onFakePlayClicked();
    EXPECT_TRUE(timelineWidget->isEnabled());
    EXPECT_TRUE(dock->isEnabled());

    // Moving the playhead seeks and clears the selection.
    keyframes()->setSelectedKeyframe(keyframes()->rows().first().name);
    {
        QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
        // A playhead position is a whole number, so 800 ms may not be met exactly. The expected
        // time is therefore converted back from the rounded position and not taken as 800.
        const int position = int(tracks()->timeMs2Position(800));
        timelineWidget->setPosition(position);
        ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
        EXPECT_EQ(canvas()->currentTimeMs(), tracks()->position2TimeMs(position));
        EXPECT_TRUE(app()->selectedKeyframe().isEmpty());
    }

    // The loop start seeks, and plays again only with loop playback on.
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        // The first pass ends with the clip playing, so the second has to pause it to show that
        // nothing starts it again.
        pause();
        studio::WorkspaceSettings::instance()->setLoopPlayback(loop);
        QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
        emit timelineWidget->loopPlayback(300);
        ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
        EXPECT_EQ(canvas()->isPlaying(), loop);
        if (!loop) {
            // Compared for the paused case alone: a playing clip has already moved on from 300 ms.
            EXPECT_EQ(canvas()->currentTimeMs(), 300);
        }
    }
}

// The project stores pan and tilt in radians while the panel shows degrees with one decimal. The
// test sends the signal a drag gives and checks both ends.
TEST_F(EditCommandsTest, AViewDraggedOnAKeyframeShowsTheStoredValuesInThePanel) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    app()->setPreviewerMode(1);
    keyframes()->addKeyframe(1000);
    const QString name = app()->selectedKeyframe();
    ASSERT_FALSE(name.isEmpty());
    studio::KeyFrameSettingsDock* dock = timeline()->keyframeDock();
    const double degrees = 180 / M_PI;
    // 27.25 lies on the edge between 27.2 and 27.3 and, stored as a float in radians, may fall on
    // either side. -181.5 goes past half a turn, and fmod() with 360 leaves it as -181.5: only
    // whole turns are taken off and the sign stays.
    for (double pan : {-13.5, 27.25, -181.5}) {
        SCOPED_TRACE(pan);
        // Starts from the stored values, so that just pan and tilt differ from what the keyframe
        // already holds.
        studio::SphericalRenderInfo pose =
            app()->currentProject()->timeline().recording().keyframe(name).keyFrame()->info;
        pose.pan = float(pan / degrees);
        pose.tilt = float(-7.5 / degrees);
        emit canvas()->cameraTransformChanged(pose);
        const studio::SphericalRenderInfo stored =
            app()->currentProject()->timeline().recording().keyframe(name).keyFrame()->info;
        EXPECT_FLOAT_EQ(stored.pan, pose.pan);
        QList<double> shown;
        // The values are looked for among all the number fields of the dock, so the check does not
        // depend on their names or order.
        for (QDoubleSpinBox* field : dock->findChildren<QDoubleSpinBox*>()) shown << field->value();
        // The expected value is computed from the stored float and not from the loop's number, so
        // rounding on an edge goes the same way on both sides.
        EXPECT_TRUE(shown.contains(std::fmod(std::round(stored.pan * degrees * 10) / 10, 360.0)))
            << "stored " << stored.pan * degrees;
        EXPECT_TRUE(shown.contains(std::round(stored.tilt * degrees * 10) / 10));
    }
}

// Emitting aboutToShow runs the refresh without opening a menu, which would otherwise wait for a
// user.
TEST_F(EditCommandsTest, MenusRefreshTheirEntriesWhenTheyOpen) {
    const Made clip = make(folder.filePath("clip"), true);
    const Made photo = make(folder.filePath("photo"), false);
    const Made bullet = make(folder.filePath("bullet"), true, [](vel_testing::FootageConfig& c) {
        c.extraMetadata[key::kSubMediaType] = extra_info::MetadataValue(int32_t(1));
    });
    // Makes sure that the extra metadata really has the file treated as bullet time; the Audio
    // rows below depend on it.
    ASSERT_TRUE(studio::MetadataCache::instance()->resolveMetadata(bullet.path).isBulletTime);
    // Both files are opened so that the footage list has two entries to select. The clip comes
    // last and stays the current one.
    open(photo.path, false);
    open(clip.path, true);
    pause();
    QMenu* editMenu = window->findChild<QMenu*>("editMenu");
    QMenu* fileMenu = window->findChild<QMenu*>("fileMenu");
    QMenu* audioMenu = window->findChild<QMenu*>("audioMenu");

    // The Edit menu: the keyframe entries in mode 1 only; paste with a copied name; copy and
    // delete turned on by a selection and otherwise left as they were.
    struct EditRow {
        // The mode, the selection, the copied name and the earlier state of copy and delete go in;
        // the second and third lines are split the same way: states first, then the enabled state
        // expected of each entry.
        int mode;
        bool selected, copied, before;
        bool clear, add, copy, paste, remove;
    };
    // Mode 0 turns all five entries off, even with a selection and a copied name. The third row
    // has nothing selected, yet copy and delete stay on because they were on before; the second
    // has them off and they stay off.
    const EditRow editRows[] = {
        {0, true, true, true, false, false, false, false, false},
        {1, false, false, false, true, true, false, false, false},
        {1, false, false, true, true, true, true, false, true},
        {1, false, true, false, true, true, false, true, false},
        {1, true, false, false, true, true, true, false, true},
    };
    for (const EditRow& row : editRows) {
        SCOPED_TRACE(QString("mode %1 selected %2 copied %3 before %4")
                         .arg(row.mode)
                         .arg(row.selected)
                         .arg(row.copied)
                         .arg(row.before)
                         .toStdString());
        app()->setPreviewerMode(row.mode);
        // No keyframe exists in this test. The entries go by whether a name is set, so a made-up
        // one is enough.
        app()->setSelectedKeyframe(row.selected ? "point0" : "");
        app()->setCopiedKeyframe(row.copied ? "point0" : "");
        action("action_copy_keyframe")->setEnabled(row.before);
        action("action_delete_keyframe")->setEnabled(row.before);
        emit editMenu->aboutToShow();
        EXPECT_EQ(action("action_clear_all")->isEnabled(), row.clear);
        EXPECT_EQ(action("action_add_keyframe")->isEnabled(), row.add);
        EXPECT_EQ(action("action_copy_keyframe")->isEnabled(), row.copy);
        EXPECT_EQ(action("action_paste_keyframe")->isEnabled(), row.paste);
        EXPECT_EQ(action("action_delete_keyframe")->isEnabled(), row.remove);
    }
    app()->setSelectedKeyframe(QString());

    // The File menu: batch export for a selection of several, export by the mode's rule, save
    // when modified.
    struct FileRow {
        int mode;
        bool bothSelected, modified;
        bool batch, exporting, save;
    };
    // The first row has no file selected and export is still on, so it does not depend on the
    // list's selection, whereas batch export does.
    const FileRow fileRows[] = {
        {0, false, false, false, true, false},
        {0, true, true, true, true, true},
        {1, false, false, false, true, false},
    };
    for (const FileRow& row : fileRows) {
        SCOPED_TRACE(
            QString("mode %1 both %2 modified %3").arg(row.mode).arg(row.bothSelected).arg(row.modified).toStdString());
        app()->setPreviewerMode(row.mode);
        studio::FootageListWidget* list = window->findChild<studio::FootageListPanel*>()->listWidget();
        // Cleared first, since the selection of an earlier row would otherwise remain.
        list->clearSelection();
        if (row.bothSelected) list->selectAll();
        window->setWindowModified(row.modified);
        emit fileMenu->aboutToShow();
        EXPECT_EQ(action("action_batch_exporting")->isEnabled(), row.batch);
        EXPECT_EQ(action("action_export")->isEnabled(), row.exporting);
        EXPECT_EQ(action("action_save_file")->isEnabled(), row.save);
    }
    window->setWindowModified(false);
    app()->setPreviewerMode(0);

    // The Audio menu's level and mute entries: for plain videos only.
    struct AudioRow {
        QString file;
        bool enabled;
    };
    // The clip is generated without sound and its entries are on all the same: they go by the kind
    // of file, not by whether it has an audio track.
    const AudioRow audioRows[] = {{photo.path, false}, {bullet.path, false}, {clip.path, true}};
    for (const AudioRow& row : audioRows) {
        SCOPED_TRACE(row.file.toStdString());
        // Changes just the current file and opens nothing; the clip's own path is put back at the
        // end.
        app()->setCurrentFile(row.file);
        emit audioMenu->aboutToShow();
        for (const char* name : {"action_level_up", "action_level_down", "action_mute"})
            EXPECT_EQ(action(name)->isEnabled(), row.enabled) << name;
    }
    app()->setCurrentFile(clip.path);
}

// A snapshot asks for a path, hands the request to the renderer and then checks the file once a
// second. The test emits the timer's timeout itself, so it controls which check sees which state
// of the file and need not wait for the intervals.
TEST_F(EditCommandsTest, SnapshotsAreReportedOnlyOnceTheirNewPictureStands) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    settledGrab();
    SaveDialogAnswer answer;
    const QString saved = "Screen shot saved successfully";
    const QString failed = "Failed to save screen shot!";

    // Overwriting: the old file counts only once the new picture replaced it.
    const QString old = folder.filePath("old.jpg");
    // Writes three bytes that no image reader accepts, so QImage(old) stays null until a real
    // picture has replaced them.
    auto writeOld = [&] {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    };
    writeOld();
    answer.path = old;
    // Returns after the save dialog has been answered and closed; by then the check timer must be
    // running.
    action("action_take_snapshot")->trigger();
    EXPECT_EQ(answer.caption, "Save Screenshot");
    EXPECT_TRUE(answer.proposed.endsWith("_screenshot.jpg")) << answer.proposed.toStdString();
    QList<QTimer*> checks = snapshotChecks();
    ASSERT_EQ(checks.size(), 1);
    // The picture is written in the background. Checking before it stands would test a different
    // case.
    ASSERT_TRUE(PumpUntil([&] { return !QImage(old).isNull(); }));
    tick(checks[0]);
    EXPECT_EQ(toasts(), QStringList{saved});
    EXPECT_TRUE(snapshotChecks().isEmpty());
    // Removes the toasts already checked, so that toasts() shows just those of the next step.
    qDeleteAll(window->findChildren<studio::ToastWidget*>());

    // Two requests at once: each check answers for its own file. The renderer takes one picture
    // at a time, so the second may never be written; it is then reported as failed.
    const QString first = folder.filePath("first.jpg");
    const QString second = folder.filePath("second.jpg");
    answer.path = first;
    action("action_take_snapshot")->trigger();
    answer.path = second;
    emit player()->toolBar()->takeSnapshotClicked();
    // One dialog from the first step and two from this one.
    ASSERT_EQ(answer.shown, 3);
    checks = snapshotChecks();
    ASSERT_EQ(checks.size(), 2);
    ASSERT_TRUE(PumpUntil([&] { return !QImage(first).isNull(); }));
    for (QTimer* check : checks) {
        // A check stops as soon as it has reported, and the fifth is the last, so the loop ends
        // either way.
        for (int i = 0; i < 5 && check->isActive(); ++i) tick(check);
    }
    const QStringList both = toasts();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0], saved);
    // Either outcome is allowed for the second request, but a reported success must have a
    // readable picture behind it.
    if (both[1] == saved) {
        EXPECT_FALSE(QImage(second).isNull());
    } else {
        EXPECT_EQ(both[1], failed);
    }
    EXPECT_TRUE(snapshotChecks().isEmpty());
    qDeleteAll(window->findChildren<studio::ToastWidget*>());

    // No file can be made under a regular file, even as root: the fifth check says so.
    QFile blocker(folder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answer.path = folder.filePath("blocker/shot.jpg");
    action("action_take_snapshot")->trigger();
    checks = snapshotChecks();
    ASSERT_EQ(checks.size(), 1);
    // The first four checks that find nothing stay silent, as the picture may still be on its way.
    // The fifth gives up and reports the failure.
    for (int i = 0; i < 4; ++i) tick(checks[0]);
    EXPECT_TRUE(toasts().isEmpty());
    tick(checks[0]);
    EXPECT_EQ(toasts(), QStringList{failed});
    EXPECT_TRUE(snapshotChecks().isEmpty());
    qDeleteAll(window->findChildren<studio::ToastWidget*>());

    // A request whose picture never comes (the preview gone) leaves the old file: a failure.
    writeOld();
    answer.path = old;
    // With the canvas cleared there is no preview to deliver a picture. The old file still exists,
    // so a check that looked at nothing more than its presence would report a success here.
    canvas()->clear();
    action("action_take_snapshot")->trigger();
    checks = snapshotChecks();
    ASSERT_EQ(checks.size(), 1);
    for (int i = 0; i < 5; ++i) tick(checks[0]);
    EXPECT_EQ(toasts(), QStringList{failed});

    // Cancelling the dialog asks for nothing.
    answer.path.clear();
    action("action_take_snapshot")->trigger();
    EXPECT_TRUE(snapshotChecks().isEmpty());
}

// Records what revealing a folder would open.
class RevealCapture : public studio::util::DesktopLauncher {
public:
    // Claiming a file manager steers the call to callFileManager(). The expected "ShowFolders"
    // entry shows that this way was taken, as openUrl() would record "open" instead.
    bool hasFileManager() override { return true; }
    void callFileManager(const QString& method, const QUrl& url) override { calls << method + " " + url.toLocalFile(); }
    void openUrl(const QUrl& url) override { calls << "open " + url.toLocalFile(); }
    // One entry for each call, in order, so the comparison with a single entry also shows that
    // nothing else was launched.
    QStringList calls;
};

// The steps build on each other in one window: each leaves the state that the next one starts
// from.
TEST_F(EditCommandsTest, FullScreenKeysLoopLogFolderAndPreferences) {
    const Made clip = make(folder.filePath("clip"), true);
    const Made photo = make(folder.filePath("photo"), false);
    open(photo.path, false);
    open(clip.path, true);
    pause();
    auto* footage = window->findChild<studio::FootageListPanel*>();
    auto* stitching = window->findChild<studio::StitchingPreferencePanel*>();
    QWidget* menuBar = window->findChild<QMenuBar*>();
    QWidget* statusBar = window->findChild<QStatusBar*>();
    studio::CustomButton* fullScreenButton = player()->toolBar()->fullScreenButton();

    // The stitching panel hidden beforehand stays hidden throughout.
    action("action_stitching_panel")->trigger();
    // Hidden before going full screen, to tell restoring the earlier layout from simply showing
    // all the panels.
    ASSERT_FALSE(stitching->isVisible());
    action("action_full_screen")->trigger();
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_FALSE(footage->isVisible());
    EXPECT_FALSE(timeline()->isVisible());
    EXPECT_FALSE(menuBar->isVisible());
    EXPECT_FALSE(statusBar->isVisible());
    EXPECT_FALSE(action("action_footages_panel")->isChecked());
    EXPECT_FALSE(action("action_timeline_panel")->isChecked());
    EXPECT_EQ(fullScreenButton->iconBasePath(), ":/player/quit_fullscreen");
    // "Fullscreen" only enters.
    action("action_full_screen")->trigger();
    EXPECT_TRUE(window->isFullScreen());
    // Just the release of the key is sent here and below, so these shortcuts have to act on the
    // release and not on the press.
    QTest::keyRelease(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(footage->isVisible());
    EXPECT_TRUE(timeline()->isVisible());
    EXPECT_FALSE(stitching->isVisible());
    EXPECT_TRUE(menuBar->isVisible());
    EXPECT_TRUE(statusBar->isVisible());
    EXPECT_TRUE(action("action_footages_panel")->isChecked());
    EXPECT_TRUE(action("action_timeline_panel")->isChecked());
    EXPECT_FALSE(action("action_stitching_panel")->isChecked());
    EXPECT_EQ(fullScreenButton->iconBasePath(), ":/player/fullscreen");
    // Escape in a normal window changes nothing; the player's signal toggles.
    QTest::keyRelease(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(footage->isVisible());
    emit player()->fullScreenMode();
    EXPECT_TRUE(window->isFullScreen());
    emit player()->fullScreenMode();
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(timeline()->isVisible());

    // Ctrl+A: the footage list takes the focus with all its entries selected.
    footage->listWidget()->clearSelection();
    QTest::keyRelease(window.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(footage->listWidget()->selectedItems().size(), 2);
    // focusWidget() tells which child of the window holds its focus even when the window itself is
    // not active, so the result does not depend on the desktop.
    EXPECT_EQ(window->focusWidget(), footage);

    // Ctrl+Backspace deletes the selected keyframe; nothing is kept for undoing it.
    keyframes()->addKeyframe(700);
    ASSERT_EQ(keyframeCount(), 1);
    window->setWindowModified(false);
    // Both slots exist and can be called, but they must change neither the keyframes nor the
    // modified mark.
    EXPECT_TRUE(QMetaObject::invokeMethod(window.get(), "onUndo"));
    EXPECT_TRUE(QMetaObject::invokeMethod(window.get(), "onRedo"));
    EXPECT_EQ(keyframeCount(), 1);
    EXPECT_FALSE(window->isWindowModified());
    // Works on the keyframe that addKeyframe() left selected.
    QTest::keyRelease(window.get(), Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(keyframeCount(), 0);

    // The loop choice is stored and reaches the preview.
    for (bool loop : {false, true}) {
        // SetUp turned the loop on, so the first trigger gives false and the second true. The
        // action, the stored setting and the running preview must agree after each.
        action("action_loop_playback")->trigger();
        EXPECT_EQ(action("action_loop_playback")->isChecked(), loop);
        EXPECT_EQ(studio::WorkspaceSettings::instance()->loopPlayback(), loop);
        EXPECT_EQ(canvas()->previewer()->looping.load(), loop);
    }

    // The log folder is revealed.
    const QString logs = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).first();
    // The folder may not exist yet in a clean test environment.
    QDir().mkpath(logs);
    auto capture = std::make_shared<RevealCapture>();
    // The launcher is shared by the whole process. The previous one is put back right after the
    // trigger, before the result is checked.
    const auto previous = studio::util::Helpers::setDesktopLauncher(capture);
    action("action_log_directory")->trigger();
    studio::util::Helpers::setDesktopLauncher(previous);
    EXPECT_EQ(capture->calls, QStringList{"ShowFolders " + logs});

    // The preferences open on the codec settings.
    ModalBoxResponder responder;
    responder.arm("OK");
    action("action_preference_settings")->trigger();
    EXPECT_TRUE(responder.answered()) << responder.error().toStdString();
    EXPECT_EQ(responder.seen().className, "studio::CodecSettingDialog");
}

// A camera whose pictures were made with one offset while its file says another, a few pixels and
// a fraction of a degree off.
Made offTruth(const QString& folder, bool black = false) {
    const vel_testing::CameraSpec& camera = vel_testing::CameraByName("Velmora Arc2");
    const vel_testing::LensOffset truth = vel_testing::SampleOffset(camera, 960, 480).Rounded();
    // Misstated from the true offset and rounded like it, so the text in the file carries exactly
    // the values the test has in hand.
    const std::string storedText = vel_testing::MisstatedOffset(truth).Rounded().ToText();
    Made file = make(folder, false, [&](vel_testing::FootageConfig& c) {
        c.camera = "Velmora Arc2";
        c.width = 960;
        c.height = 480;
        c.offset = truth;
        c.extraMetadata[key::kOffset] = extra_info::MetadataValue(storedText);
    });
    // Replaces the true offset that make() stored: here the field holds what the file says, not
    // what the pictures were made with.
    file.offset = storedText;
    if (black && !file.path.isEmpty()) {
        // The same trailer behind a black picture.
        QFile in(file.path);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        in.close();
        // A little-endian 32-bit length starts 40 bytes before the end of the file; the bytes 0,
        // 1, 0, 0 give 256. That many bytes at the end are the part to keep.
        const uchar* tail = reinterpret_cast<const uchar*>(bytes.constData()) + bytes.size() - 40;
        // The top byte is shifted as unsigned because a value of 128 or more would not fit into a
        // signed int after the shift.
        const int total = int(tail[0] | tail[1] << 8 | tail[2] << 16 | uint(tail[3]) << 24);
        EXPECT_GT(total, 0);
        // The part to keep must be smaller than the file, which has a picture in front of it.
        EXPECT_LT(total, bytes.size());
        QImage picture(960, 480, QImage::Format_RGB888);
        picture.fill(Qt::black);
        // Saving rewrites the file from the start and so drops the kept part, which has to be
        // appended afterwards.
        EXPECT_TRUE(picture.save(file.path, "JPG"));
        QFile out(file.path);
        EXPECT_TRUE(out.open(QIODevice::Append));
        out.write(bytes.right(total));
    }
    return file;
}

// The offset a calibration found against the one the pictures were made with, within what the
// calibration can tell apart: circles within a pixel and a half, lens 1's turn against lens 0
// within 0.3 degrees.
void expectNearTruth(const vel_testing::CameraSpec& camera, const std::string& text,
                     const vel_testing::LensOffset& truth) {
    extra_info::OffsetParams params;
    ASSERT_TRUE(extra_info::ParseOffsetText(text, &params)) << text;
    ASSERT_EQ(params.lenses.size(), 2u) << text;
    ASSERT_GT(params.imageWidth, 0u) << text;
    ASSERT_GT(params.imageHeight, 0u) << text;
    // The found text may be stated for another picture size, so it is brought to the truth's size
    // first. Found at 3840 wide against a truth of 1920, sx is 0.5 and a distance of 3 pixels
    // counts as 1.5.
    const double sx = double(truth.width) / params.imageWidth, sy = double(truth.height) / params.imageHeight;
    vel_testing::LensOffset found = truth;
    for (int lens = 0; lens < 2; ++lens) {
        const auto& v = params.lenses[size_t(lens)];
        // The first three values are lengths in pixels and are scaled, the third one by height.
        // The other three do not depend on the picture size.
        found.lenses[lens] = {v[0] * sx, v[1] * sx, v[2] * sy, v[3], v[4], v[5]};
        SCOPED_TRACE("lens " + std::to_string(lens) + ": " + text);
        EXPECT_NEAR(found.lenses[lens].centerX, truth.lenses[lens].centerX, 1.5);
        EXPECT_NEAR(found.lenses[lens].centerY, truth.lenses[lens].centerY, 1.5);
        EXPECT_NEAR(found.lenses[lens].radius, truth.lenses[lens].radius, 1.5);
    }
    // Gives lens 1's rotation as seen from lens 0. A turn Q shared by both cancels out, since (R1
    // Q)(R0 Q)^T = R1 R0^T, so turning the whole rig is not counted as an error.
    const auto relative = [&](const vel_testing::LensOffset& o) {
        const vel_testing::LensRig rig(camera, o);
        // Evaluated into a matrix of its own, because an Eigen expression would refer to the rig
        // and to temporaries that end with this call.
        return Eigen::Matrix3d(rig.Lens(1).Matrix() * rig.Lens(0).Matrix().transpose());
    };
    // If both relative rotations agree, the product is the identity and its angle 0. Otherwise it
    // is the single turn that leads from one to the other, here in degrees.
    const double turn = Eigen::AngleAxisd(relative(found) * relative(truth).transpose()).angle() * 180.0 / M_PI;
    EXPECT_LE(turn, 0.3) << text;
}

// Notes, while a calibration runs, whether the GUI thread still handles events and what modal
// window keeps the user out.
struct BusyWatch {
    // With an interval of 0 it fires on each pass of the event loop, so it stands still while the
    // GUI thread is blocked.
    QTimer timer;
    int ticks = 0;
    // Keeps the name of the last modal window seen, so it can still be checked after that window
    // has closed.
    QString modal;
    // The handler holds a pointer to this object, which therefore has to stay where it was
    // created; the QTimer member already makes it impossible to copy.
    BusyWatch() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            ++ticks;
            if (QWidget* w = QApplication::activeModalWidget()) modal = w->objectName();
        });
        timer.start(0);
    }
};

// The pictures are drawn with one offset while the metadata states another. The calibration has to
// get from the second back to the first, which is then checked in the cache, in the project and in
// the preview.
TEST_F(EditCommandsTest, CalibrationStoresTheFoundOffsetAndThePreviewStitchesWithIt) {
    struct Row {
        const char* what;
        const char* camera;
        vel_testing::PictureLayout layout;
    };
    const Row rows[] = {{"sample clip", "Velmora 4K", vel_testing::PictureLayout::kSideBySide},
                        {"Mica recording, one file per lens", "Velmora Mica", vel_testing::PictureLayout::kPerLens}};
    // Gives each row a folder of its own.
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const vel_testing::CameraSpec& camera = vel_testing::CameraByName(row.camera);
        // The truth comes from the generator's own rig, not from the code under test: the sample
        // offset with lens 0 exactly on the rig, since the calibration keeps lens 0 there and the
        // panorama's turn follows lens 0.
        vel_testing::LensOffset truth = vel_testing::SampleOffset(camera, 1920, 960);
        const vel_testing::NominalRig rig = vel_testing::NominalRigOf(camera.cameraType);
        truth.lenses[0].roll = rig.roll[0];
        truth.lenses[0].yaw = rig.yaw[0];
        truth.lenses[0].pitch = 0;
        // Rounded after lens 0 is set, so that the pictures, the text and the later comparison use
        // the same numbers.
        truth = truth.Rounded();
        const std::string stated = vel_testing::MisstatedOffset(truth).Rounded().ToText();
        const Made clip = make(folder.filePath(QString("clip%1").arg(n++)), true, [&](vel_testing::FootageConfig& c) {
            c.camera = row.camera;
            c.width = 1920;
            c.height = 960;
            c.layout = row.layout;
            // Three frames at 10 fps are enough, as the clip is paused at its start.
            c.duration = 0.3;
            c.offset = truth;
            c.extraMetadata[key::kOffset] = extra_info::MetadataValue(stated);
        });
        open(clip.path, true);
        pause();
        // offscreen() passes no time to the tool, so the preview is brought to the start of the
        // clip for the comparison.
        seek(0);
        const QImage before = settledGrab();
        window->setWindowModified(false);

        // Its timer can fire only while an event loop runs, and none does before the signal below,
        // so each tick counted comes from within the calibration.
        BusyWatch watch;
        // Returns after the calibration has finished, so its results can be read straight away.
        emit window->findChild<studio::StitchingPreferencePanel*>()->offsetNeedUpdate(true);
        watch.timer.stop();
        // The work ran off the GUI thread, behind the modal busy indicator.
        EXPECT_GT(watch.ticks, 0);
        EXPECT_EQ(watch.modal, "calibrationBusy");
        const studio::MediaMetadata meta = studio::MetadataCache::instance()->resolveMetadata(clip.path);
        const std::string result = meta.customOffset;
        // The status text is printed on failure, because that is where a failed calibration
        // reports itself.
        ASSERT_FALSE(result.empty()) << status().toStdString();
        EXPECT_NE(result, stated);
        expectNearTruth(camera, result, truth);
        // The found offset must also replace the one in use, beside being kept as the custom one.
        EXPECT_EQ(meta.offset, result);
        EXPECT_EQ(app()->currentProject()->stitching().calibrateOffset(), QString::fromStdString(result));
        EXPECT_TRUE(window->isWindowModified());
        EXPECT_EQ(window->windowTitle(), markedTitle(clip.path));

        // The preview stitches anew, and shows the panorama the true offset gives.
        ASSERT_TRUE(PumpUntil([&] {
            // The old picture would count as settled too, so the test first waits for a visible
            // change and only then lets settledGrab() decide.
            const auto cells =
                vel_testing::RegionDifference::Compute(before, canvas()->renderingWidget()->grabFramebuffer());
            return !cells.empty() && vel_testing::RegionDifference::Max(cells) > 1.0;
        }));
        const QImage after = settledGrab();
        // The comparison picture is made with the true offset and not with the found one;
        // otherwise a wrong result would agree with itself.
        const auto cells =
            vel_testing::RegionDifference::Compute(after, offscreen(clip.path, truth.ToText(), after.size()));
        // A tenth of a degree of lens 1's turn shows as about three levels at this size.
        EXPECT_LE(vel_testing::RegionDifference::Max(cells), 4.0)
            << vel_testing::RegionDifference::Describe(cells).toStdString() << " with " << result;
        window->setWindowModified(false);
    }
}

// The three files give the calibration nothing to work with in different ways: a black picture
// with intact metadata, a picture without any, and a raw photo with an unsupported lens type.
TEST_F(EditCommandsTest, AFailedCalibrationChangesNothingAndSaysSo) {
    const Made black = offTruth(folder.filePath("black"), true);
    QDir().mkpath(folder.filePath("plain"));
    const QString plain = folder.filePath("plain/plain.jpg");
    QImage picture(320, 160, QImage::Format_RGB888);
    picture.fill(Qt::darkGray);
    ASSERT_TRUE(picture.save(plain, "JPG"));
    // A raw photo of a camera whose lens type the raw calibration does not support.
    vel_testing::FootageConfig dngConfig;
    dngConfig.camera = "Velmora 4K";
    dngConfig.width = 640;
    dngConfig.height = 320;
    dngConfig.audio = false;
    const vel_testing::FootageGenerator dngSource(dngConfig);
    vel_testing::RawDngResult dng;
    std::string error;
    ASSERT_TRUE(vel_testing::MakeRawDngPhoto(dngSource, folder.filePath("dng").toStdString(), {}, &dng, &error))
        << error;
    const QString raw = QString::fromStdString(dng.dng);
    for (const QString& path : {black.path, plain, raw}) {
        SCOPED_TRACE(path.toStdString());
        open(path, false);
        ASSERT_TRUE(canvas()->currentAsset());
        // Plain pictures get no project settings.
        const std::shared_ptr<studio::ProjectSettings> project = app()->currentProject();
        if (path != raw) {
            ASSERT_EQ(bool(project), path == black.path);
        }
        // A black picture never settles lit; the others are compared after the attempt.
        const bool lit = path != black.path;
        const QImage shown = lit ? settledGrab() : QImage();
        // Not an offset at all but a marker. If the attempt wrote or cleared anything, the text
        // would no longer be there.
        if (project) project->stitching().setCalibrateOffset("earlier");
        studio::MetadataCache::instance()->setCustomOffset(path, "earlier");
        // Read after the marker is set, so it is the state that the attempt has to leave alone.
        const studio::MediaMetadata before = studio::MetadataCache::instance()->resolveMetadata(path);
        window->setWindowModified(false);

        emit window->findChild<studio::StitchingPreferencePanel*>()->offsetNeedUpdate(true);
        const studio::MediaMetadata after = studio::MetadataCache::instance()->resolveMetadata(path);
        EXPECT_EQ(after.offset, before.offset);
        EXPECT_EQ(after.customOffset, "earlier");
        if (project) {
            EXPECT_EQ(project->stitching().calibrateOffset(), "earlier");
        }
        EXPECT_FALSE(window->isWindowModified());
        EXPECT_EQ(status(), "Lens calibration failed, the offset is unchanged.");
        // The picture stays as it was.
        if (lit) {
            // settledGrab() waits for a steady picture again, so a new stitch caused by the
            // attempt would have time to show.
            const auto cells = vel_testing::RegionDifference::Compute(shown, settledGrab());
            EXPECT_LE(vel_testing::RegionDifference::Max(cells), 1.0)
                << vel_testing::RegionDifference::Describe(cells).toStdString();
        }
    }
}

TEST_F(EditCommandsTest, ResetGivesBackTheOffsetTheFileCameWith) {
    // The two offsets are sampled at 640x320 and 960x480 while the files are 320x160, so the texts
    // can be told apart in the checks.
    const std::string other =
        vel_testing::SampleOffset(vel_testing::CameraByName("Velmora 4K"), 640, 320).Rounded().ToText();
    const std::string original =
        vel_testing::SampleOffset(vel_testing::CameraByName("Velmora 4K"), 960, 480).Rounded().ToText();
    const Made withOriginal = make(folder.filePath("original"), false, [&](vel_testing::FootageConfig& c) {
        c.extraMetadata[key::kOriginalOffset] = extra_info::MetadataValue(original);
    });
    const Made plain = make(folder.filePath("plain"), false);
    const Made kite = make(folder.filePath("kite"), true, [&](vel_testing::FootageConfig& c) {
        c.camera = "Velmora KITE";
        c.duration = 0.5;
        c.extraMetadata[key::kKiteStatusMode] = extra_info::MetadataValue(int32_t(1));
        c.extraMetadata[key::kOriginalOffset3d] = extra_info::MetadataValue(
            vel_testing::SampleOffset(vel_testing::CameraByName("Velmora KITE"), 320, 160).Rounded().ToText());
    });
    struct Row {
        const char* what;
        QString path;
        bool video;
        // Works out the expected offset from the metadata as opened, since two of the rows take it
        // from the file itself.
        std::function<std::string(const studio::MediaMetadata&)> expected;
    };
    const Row rows[] = {
        {"360 file with an original offset", withOriginal.path, false,
         [&](const studio::MediaMetadata&) { return original; }},
        {"file without one", plain.path, false, [](const studio::MediaMetadata& m) { return m.offset; }},
        {"180-degree KITE footage", kite.path, true, [](const studio::MediaMetadata& m) { return m.offset3d; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        open(row.path, row.video);
        // Must be read before the next steps overwrite the cached offset, or the expectation would
        // be the calibrated value.
        const studio::MediaMetadata opened = studio::MetadataCache::instance()->resolveMetadata(row.path);
        const std::string expected = row.expected(opened);
        // With an empty expectation, a reset that merely cleared the offset would pass.
        ASSERT_FALSE(expected.empty());
        // As after a calibration.
        studio::MetadataCache::instance()->setCustomOffset(row.path, other);
        // A calibration leaves its result in three places: the custom offset, the offset in use
        // and the project. All three are set, so the reset has to undo each of them.
        studio::MetadataCache::instance()->setOffset(row.path, other);
        app()->currentProject()->stitching().setCalibrateOffset(QString::fromStdString(other));
        window->setWindowModified(false);

        emit window->findChild<studio::StitchingPreferencePanel*>()->offsetReset();
        const studio::MediaMetadata reset = studio::MetadataCache::instance()->resolveMetadata(row.path);
        EXPECT_EQ(reset.offset, expected);
        EXPECT_TRUE(reset.customOffset.empty());
        EXPECT_TRUE(app()->currentProject()->stitching().calibrateOffset().isEmpty());
        // A reset changes the project and so marks the window just as a calibration does.
        EXPECT_TRUE(window->isWindowModified());
        EXPECT_EQ(window->windowTitle(), markedTitle(row.path));
    }
}

TEST_F(EditCommandsTest, AFieldOfViewAloneChangesOnlyThePreviewsFieldOfView) {
    // The field of view is the bullet-time preview's own setting.
    const Made bullet = make(folder.filePath("bullet"), true, [](vel_testing::FootageConfig& c) {
        c.width = 640;
        c.height = 320;
        c.duration = 1.0;
        c.extraMetadata[key::kSubMediaType] = extra_info::MetadataValue(int32_t(1));
    });
    ASSERT_TRUE(studio::MetadataCache::instance()->resolveMetadata(bullet.path).isBulletTime);
    open(bullet.path, true);
    pause();
    // The same time is given to the offscreen tool below as "--time 500".
    seek(500);
    const QImage before = settledGrab();
    const kelrender::CameraTransform start = cameraPose();
    const double degrees = 100;
    StitchingOptions options;
    // Flags the field of view alone as changed; the other options keep their defaults and must
    // have no effect on the camera.
    options.fovChanged = true;
    // The preview works in radians, so 100 degrees becomes about 1.745, while the tool below takes
    // degrees.
    options.fov = float(degrees * M_PI / 180);
    emit window->findChild<studio::StitchingPreferencePanel*>()->stitchingOptionsChanged(QVariant::fromValue(options));
    // The change is drawn later by the renderer, so the old picture has to be seen to go before a
    // settled one is taken.
    ASSERT_TRUE(PumpUntil([&] {
        const auto cells =
            vel_testing::RegionDifference::Compute(before, canvas()->renderingWidget()->grabFramebuffer());
        return !cells.empty() && vel_testing::RegionDifference::Max(cells) > 1.0;
    }));
    const QImage after = settledGrab();
    // Only the field of view moved.
    const kelrender::CameraTransform now = cameraPose();
    // The pose holds yaw, pitch, distance and field of view, in that order. The first three are
    // compared with the pose read before the change.
    EXPECT_FLOAT_EQ(std::get<0>(now), std::get<0>(start));
    EXPECT_FLOAT_EQ(std::get<1>(now), std::get<1>(start));
    EXPECT_FLOAT_EQ(std::get<2>(now), std::get<2>(start));
    EXPECT_FLOAT_EQ(std::get<3>(now), options.fov);

    // The same view offscreen, stabilised as the preview is.
    const QString out = folder.filePath("sphere.png");
    // The view is described by the pose read back from the preview, with its angles turned into
    // degrees, so both pictures look the same way. Unlike offscreen(), this call does not pass
    // "--no-stabilize".
    const QStringList args = {bullet.path,
                              "--out",
                              out,
                              "--time",
                              "500",
                              "--model",
                              "sphere",
                              "--distance",
                              QString::number(std::get<2>(now)),
                              "--mode",
                              "inside",
                              "--yaw",
                              QString::number(std::get<0>(now) * 180 / M_PI),
                              "--pitch",
                              QString::number(std::get<1>(now) * 180 / M_PI),
                              "--fov",
                              QString::number(degrees),
                              "--size",
                              QString("%1x%2").arg(after.width()).arg(after.height())};
    std::vector<std::string> argv = {VEL_STITCH_FRAME_PATH};
    for (const QString& arg : args) argv.push_back(arg.toStdString());
    const vel_testing::ProcessResult tool = vel_testing::RunProcess(argv, std::chrono::seconds(60));
    // These are ASSERTs, unlike those in offscreen(), because without the tool's picture there is
    // nothing to compare.
    ASSERT_FALSE(tool.timedOut) << tool.describe();
    ASSERT_EQ(tool.exitCode, 0) << tool.describe();
    const auto cells = vel_testing::RegionDifference::Compute(after, QImage(out));
    EXPECT_LE(vel_testing::RegionDifference::Max(cells), 3.0)
        << vel_testing::RegionDifference::Describe(cells).toStdString();
}

}  // namespace
