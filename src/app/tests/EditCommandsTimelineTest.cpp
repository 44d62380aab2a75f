// The keyframe and trim commands, and the timeline and keyframe panels as they follow the player.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSignalSpy>
#include <cmath>

#include "EditCommandsFixture.h"
#include "widgets/keyframe/KeyFrameSettingsDock.h"

namespace vel_testing {
namespace {

// Runs one table of cases through the window's slots with the player parked at 1500 ms. A row sets
// up trims, keyframes, selection and copied name, calls its slot, then compares the model, the
// project's recording, the trims and the modified mark with what the row expects.
TEST_F(EditCommandsTest, KeyframeAndTrimCommandsEditInsideTheTrimsAndRefusalsChangeNothing) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    seek(1500);
    // Stops here if the seek was not exact: two rows put a trim one millisecond away from 1500, so
    // a position off by one would swap their results.
    ASSERT_EQ(canvas()->currentTimeMs(), 1500);

    // Keyframes made beforehand, the selection and whether a name was copied; then the slot, and
    // either its warning or what it changed.
    enum Select { kNone, kKeyframe, kTransition };
    struct Row {
        const char* what;
        const char* slot;
        // Trims are in seconds while the keyframe times in made are in milliseconds: 1.501 here
        // stands 1 ms after the player's 1500.
        double trimIn, trimOut;
        std::vector<int64_t> made;
        Select select;
        bool copied;
        // Also decides the other expectations: with a warning, the recording keeps its size and
        // the window stays unmarked; without one, the recording must reach keyframesAfter and the
        // window must be marked.
        const char* warning;  // nullptr: accepted
        int keyframesAfter;
        double trimInAfter, trimOutAfter;
    };
    const char* kRange = "Key frames should be located in the trim range!";
    const char* kSame = "Key frames should not locate at the same time point!";
    const char* kContain = "Trimmer range should contain all keyframes!";
    const char* kOrder = "Start trimmer should be larger than end trimmer!";
    // Both trim ends are inclusive for adding: at 1500 ms a range of 1.5 to 2.0 and one of 1.0 to
    // 1.5 accept the keyframe, while 1.501 as start or 1.499 as end refuses it.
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
        // Rows share one window and project, so the keyframes of the row before must go first, or
        // the counts below would include them. The copied name is not reset, but the three paste
        // rows set their own.
        clearKeyframes();
        setTrims(row.trimIn, row.trimOut);
        for (int64_t t : row.made) keyframes()->addKeyframe(t);
        // Read after the keyframes are added, as the rows have names only from then on. It stays
        // empty for rows without keyframes, none of which asks for kKeyframe.
        const QString lastKeyframe = keyframes()->rows().isEmpty() ? QString() : keyframes()->rows().last().name;
        // Adding a keyframe leaves it selected, so a row that needs no selection has to clear it;
        // otherwise "copy with nothing selected" would find the keyframe at 500 selected.
        if (row.select == kNone) timeline()->clearKeyframeSelection();
        if (row.select == kKeyframe) keyframes()->setSelectedKeyframe(lastKeyframe);
        // The model lists transitions among the keyframes: with 500 and 1000 made, index 0 is the
        // first keyframe, index 1 the transition and index 2 the second keyframe.
        if (row.select == kTransition) keyframes()->setSelectedKeyframe(keyframes()->rows().at(1).name);
        if (row.copied) app()->setCopiedKeyframe(keyframes()->rows().first().name);
        // The mark is reset after the setup edits and before the slot, so that a mark found
        // afterwards comes from the slot.
        window->setWindowModified(false);
        // The project's recording is counted apart from the panel's model, so a refused command
        // that touched just one of the two is still noticed.
        const int recorded = app()->currentProject()->timeline().recording().keyframes().size();
        // Selecting a keyframe seeks the player to it: back to the row's time.
        seek(1500);
        ASSERT_EQ(canvas()->currentTimeMs(), 1500);

        // Calls the slot and yields the text of the box it raised; an empty string means no box
        // came up, which is what an accepted row expects.
        EXPECT_EQ(shownBy(row.slot), row.warning ? QString(row.warning) : QString());
        EXPECT_EQ(keyframeCount(), row.keyframesAfter);
        EXPECT_EQ(app()->currentProject()->timeline().recording().keyframes().size(),
                  row.warning ? recorded : row.keyframesAfter);
        // Trims are compared on refused rows too. In "trim start at a keyframe" the start goes
        // from 0 to 1500 / 1000 = 1.5, equal to the keyframe's own time, which is still accepted.
        EXPECT_DOUBLE_EQ(tracks()->trimIn(), row.trimInAfter);
        EXPECT_DOUBLE_EQ(tracks()->trimOut(), row.trimOutAfter);
        EXPECT_EQ(window->isWindowModified(), row.warning == nullptr);
        if (!row.warning) {
            EXPECT_EQ(window->windowTitle(), markedTitle(clip.path));
        }
    }

    // Copying a keyframe keeps its name for pasting and leaves the window unmarked.
    clearKeyframes();
    // The last row of the table left the trim end at 1.5, so the range is set anew.
    setTrims(0, 2.0);
    // No selection call follows, because the new keyframe is already the selected one that the
    // copy takes.
    keyframes()->addKeyframe(500);
    window->setWindowModified(false);
    EXPECT_EQ(shownBy("onCopyKeyframe"), QString());
    EXPECT_EQ(app()->copiedKeyframe(), keyframes()->rows().first().name);
    EXPECT_FALSE(window->isWindowModified());
}

// Covers the three ways out of clearing: nothing to clear, a question answered with Cancel, and
// one answered with OK.
TEST_F(EditCommandsTest, ClearingAllKeyframesAsksOnlyWhenThereAreSome) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    window->setWindowModified(false);
    // None: a warning, no question, nothing marked.
    {
        ModalBoxResponder responder;
        // Armed before the trigger, since a modal box runs its own event loop and the trigger
        // would not return until something answers it.
        responder.arm("OK");
        action("action_clear_all")->trigger();
        ASSERT_TRUE(responder.answered());
        EXPECT_EQ(responder.seen().text, "No keyframes need to be cleared!");
        EXPECT_EQ(responder.seen().icon, int(QMessageBox::Warning));
        EXPECT_FALSE(window->isWindowModified());
    }
    for (int64_t t : {300, 900, 1500}) keyframes()->addKeyframe(t);
    // Makes sure there is something to lose, so that the empty lists checked after OK prove a
    // removal.
    ASSERT_EQ(app()->currentProject()->timeline().recording().keyframes().size(), 3);
    window->setWindowModified(false);
    // Cancel keeps them.
    EXPECT_EQ(shownBy("onClearAllKeyframes", "Cancel"), "Are you sure to clear all keyframes?");
    EXPECT_EQ(keyframeCount(), 3);
    EXPECT_FALSE(window->isWindowModified());
    // Ok empties the model and the project's recording.
    EXPECT_EQ(shownBy("onClearAllKeyframes", "OK"), "Are you sure to clear all keyframes?");
    // The panel's rows and the project's recording are separate lists and both have to be emptied;
    // transitions are checked as well, since they hang between keyframes.
    EXPECT_TRUE(keyframes()->rows().isEmpty());
    EXPECT_TRUE(app()->currentProject()->timeline().recording().keyframes().isEmpty());
    EXPECT_TRUE(app()->currentProject()->timeline().recording().transitions().isEmpty());
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(window->windowTitle(), markedTitle(clip.path));
}

TEST_F(EditCommandsTest, TrimsReachThePreviewerTruncatedAndTheJumpsSeekThePlayer) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    const std::shared_ptr<studio::ProjectPreviewer> previewer = canvas()->previewer();
    ASSERT_TRUE(previewer);
    // The test does not call pause() after opening, because a running preview is the starting
    // state that the first trim change must stop.
    ASSERT_TRUE(canvas()->isPlaying());
    // A playing preview pauses before the new trim applies.
    tracks()->setTrimIn(0.5555);
    EXPECT_FALSE(canvas()->isPlaying());
    // 0.5555 s is 555.5 ms and arrives as 555; rounding would give 556. The tracks keep the full
    // 0.5555, as checked below.
    EXPECT_EQ(previewer->playRangeStart.load(), 555);
    tracks()->setTrimOut(1.2);
    EXPECT_EQ(previewer->playRangeEnd.load(), 1200);
    EXPECT_DOUBLE_EQ(tracks()->trimIn(), 0.5555);

    tracks()->setTrimIn(0.5);
    for (const auto& jump :
         {std::make_pair("action_jump_to_start", int64_t(500)), std::make_pair("action_jump_to_end", int64_t(1200))}) {
        SCOPED_TRACE(jump.first);
        // Created before the trigger so an early completion is not missed, and anew for each jump
        // so its count starts at zero.
        QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
        action(jump.first)->trigger();
        ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
        EXPECT_EQ(canvas()->currentTimeMs(), jump.second);
    }
    // The player's own jump buttons go the same way.
    QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
    // The last jump left the player at 1200, so arriving at 500 can only come from this signal.
    emit player()->seekToTrimBegin();
    ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
    EXPECT_EQ(canvas()->currentTimeMs(), 500);
}

TEST_F(EditCommandsTest, PanelsFollowThePlayerAndThePlayhead) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    app()->setPreviewerMode(1);
    studio::TimelineWidget* timelineWidget = timeline()->timelineWidget();
    studio::KeyFrameSettingsDock* dock = timeline()->keyframeDock();
    keyframes()->addKeyframe(1000);
    ASSERT_FALSE(app()->selectedKeyframe().isEmpty());
    // The dock comes up through the event loop after the keyframe is selected, so events are
    // pumped until it shows.
    ASSERT_TRUE(PumpUntil([&] { return dock->isVisible(); }));
    EXPECT_TRUE(timelineWidget->isEnabled());

    // Playing: the timeline and the shown dock are off and the selection is cleared.
    player()->toolBar()->onFakePlayClicked();
    ASSERT_TRUE(canvas()->isPlaying());
    EXPECT_FALSE(timelineWidget->isEnabled());
    EXPECT_FALSE(dock->isEnabled());
    EXPECT_TRUE(app()->selectedKeyframe().isEmpty());
    // The same slot toggles: the first call started playback, this one stops it. The panels come
    // back, and the test selects the keyframe again itself before the playhead step.
    player()->toolBar()->onFakePlayClicked();
    EXPECT_TRUE(timelineWidget->isEnabled());
    EXPECT_TRUE(dock->isEnabled());

    // Moving the playhead seeks and clears the selection.
    keyframes()->setSelectedKeyframe(keyframes()->rows().first().name);
    {
        QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
        // A position is a whole number, so 800 ms may not survive the conversion exactly. The
        // expected time is therefore computed back from the position and not taken as 800.
        const int position = int(tracks()->timeMs2Position(800));
        timelineWidget->setPosition(position);
        ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
        EXPECT_EQ(canvas()->currentTimeMs(), tracks()->position2TimeMs(position));
        EXPECT_TRUE(app()->selectedKeyframe().isEmpty());
    }

    // The loop start seeks, and plays again only with loop playback on.
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        // The turn with loop playback on leaves the player running, so the next one must stop it
        // first, or isPlaying() would say nothing about the setting.
        pause();
        studio::WorkspaceSettings::instance()->setLoopPlayback(loop);
        QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
        emit timelineWidget->loopPlayback(300);
        ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
        EXPECT_EQ(canvas()->isPlaying(), loop);
        // The exact time is compared only while stopped, since a running player may already have
        // moved past 300.
        if (!loop) {
            EXPECT_EQ(canvas()->currentTimeMs(), 300);
        }
    }
}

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
    // The last pan lies beyond half a turn: fmod by 360 leaves -181.5 as it is, so the panel must
    // show it without wrapping it to 178.5.
    for (double pan : {-13.5, 27.25, -181.5}) {
        SCOPED_TRACE(pan);
        // Starts from a copy of the stored values, so that pan and tilt are the only ones the
        // simulated drag changes.
        studio::SphericalRenderInfo pose =
            app()->currentProject()->timeline().recording().keyframe(name).keyFrame()->info;
        pose.pan = float(pan / degrees);
        pose.tilt = float(-7.5 / degrees);
        emit canvas()->cameraTransformChanged(pose);
        const studio::SphericalRenderInfo stored =
            app()->currentProject()->timeline().recording().keyframe(name).keyFrame()->info;
        EXPECT_FLOAT_EQ(stored.pan, pose.pan);
        QList<double> shown;
        for (QDoubleSpinBox* field : dock->findChildren<QDoubleSpinBox*>()) shown << field->value();
        // The stored pan is a float in radians, so the expected number is derived from it, in
        // degrees with one decimal, and not from the loop's value. It is looked for among all the
        // dock's double fields.
        EXPECT_TRUE(shown.contains(std::fmod(std::round(stored.pan * degrees * 10) / 10, 360.0)))
            << "stored " << stored.pan * degrees;
        EXPECT_TRUE(shown.contains(std::round(stored.tilt * degrees * 10) / 10));
    }
}

// The keyframe panel's fields of the selected keyframe: each named by its range.
QDoubleSpinBox* panelField(studio::KeyFrameSettingsDock* dock, double minimum, double maximum) {
    for (QDoubleSpinBox* field : dock->findChildren<QDoubleSpinBox*>()) {
        if (field->minimum() == minimum && field->maximum() == maximum) return field;
    }
    return nullptr;
}

// Ctrl+V pastes a keyframe copied from the timeline's own menu after the Edit menu last opened:
// the shortcut of a disabled command does nothing.
TEST_F(EditCommandsTest, CtrlVPastesAKeyframeCopiedWhileTheEditMenuWasClosed) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    QTest::mouseClick(window->findChild<QPushButton*>("captureMode"), Qt::LeftButton);
    ASSERT_EQ(app()->previewerMode(), 1);
    keyframes()->addKeyframe(500);
    // The menu opened with nothing copied turns paste off.
    emit window->findChild<QMenu*>("editMenu")->aboutToShow();
    ASSERT_FALSE(action("action_paste_keyframe")->isEnabled());
    keyframes()->copyKeyframe(keyframes()->rows().first().name);
    // Moves away from 500, because a paste onto an existing keyframe's time is refused.
    seek(1500);
    // Qt matches window shortcuts against the active window, so without this the key press might
    // not reach the paste command.
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(window.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(keyframeCount(), 2);
    // Back in the Pano Mode paste is off again.
    QTest::mouseClick(window->findChild<QPushButton*>("panoMode"), Qt::LeftButton);
    ASSERT_EQ(app()->previewerMode(), 0);
    EXPECT_FALSE(action("action_paste_keyframe")->isEnabled());
}

// Types a value into a panel field as a user does: all selected, the digits, Enter.
void typeInto(QAbstractSpinBox* field, const QString& text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

TEST_F(EditCommandsTest, ValuesTypedIntoTheKeyframePanelShowAtOnceAndTimesLandingOnTheirOwnKeyframeWarnNot) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    QTest::mouseClick(window->findChild<QPushButton*>("captureMode"), Qt::LeftButton);
    ASSERT_EQ(app()->previewerMode(), 1);
    {
        // Adding the keyframe also seeks the player to it. Waiting for that seek keeps it from
        // altering the view later, when pose changes must come from the typed values.
        QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
        keyframes()->addKeyframe(1000);
        ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
    }
    const QString name = app()->selectedKeyframe();
    ASSERT_FALSE(name.isEmpty());
    studio::KeyFrameSettingsDock* dock = timeline()->keyframeDock();
    ASSERT_TRUE(PumpUntil([&] { return dock->isVisible(); }));
    const kelrender::CameraTransform pose = cameraPose();

    // Pan, tilt, fov and distance typed and entered turn the paused view with no seek.
    struct Edit {
        double minimum, maximum;
        const char* text;
        float studio::SphericalRenderInfo::*stored;
        // Factor from the typed unit to the stored one: a pan of 40 is stored as 40 * pi / 180,
        // about 0.698, while a distance of 0.9 is stored unchanged.
        double toStored;
    };
    const double radians = M_PI / 180;
    const Edit edits[] = {{-360, 360, "40", &studio::SphericalRenderInfo::pan, radians},
                          {-90, 90, "-20", &studio::SphericalRenderInfo::tilt, radians},
                          {1, 179, "100", &studio::SphericalRenderInfo::fov, radians},
                          {0, 1.8, "0.9", &studio::SphericalRenderInfo::distance, 1.0}};
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.text);
        QDoubleSpinBox* field = panelField(dock, edit.minimum, edit.maximum);
        ASSERT_TRUE(field);
        // Taken anew before each edit, so every field has to move the view by itself and cannot
        // pass on the change made by the one before.
        const kelrender::CameraTransform last = cameraPose();
        typeInto(field, edit.text);
        const studio::SphericalRenderInfo stored =
            app()->currentProject()->timeline().recording().keyframe(name).keyFrame()->info;
        EXPECT_NEAR(stored.*edit.stored, QString(edit.text).toDouble() * edit.toStored, 1e-4);
        EXPECT_TRUE(PumpUntil([&] { return cameraPose() != last; })) << "the view kept its pose";
    }
    EXPECT_NE(cameraPose(), pose);

    // The last keyframe moved by its seconds field: the digits land on its own time on the way
    // (1 of 1.5) and past the trim end (5, 9), where it is held; no warning at any of them.
    QDoubleSpinBox* seconds = panelField(dock, 0, 59.999);
    ASSERT_TRUE(seconds);
    ModalBoxResponder responder;
    // Armed once for all the moves and the trim command after them: any box raised up to the end
    // gets answered, and the last check then fails with its text.
    responder.arm("OK");
    const struct {
        const char* text;
        int64_t time;
    } moves[] = {{"1.5", 1500}, {"5", 2000}, {"9", 2000}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.text);
        typeInto(seconds, move.text);
        EXPECT_EQ(app()->currentProject()->timeline().recording().keyframe(name).keyFrame()->time, move.time);
        // The field shows the held time and not the typed one: "5" is stored as 2000 ms and reads
        // 2.0.
        EXPECT_DOUBLE_EQ(seconds->value(), move.time / 1000.0);
    }
    // The trim start then goes where the player stands, before the keyframe.
    seek(500);
    action("action_mark_as_trim_start")->trigger();
    EXPECT_DOUBLE_EQ(tracks()->trimIn(), 0.5);
    EXPECT_FALSE(responder.answered()) << responder.seen().text.toStdString();
}

}  // namespace
}  // namespace vel_testing
