/*
 * Tests the keyframe model against the recording it writes to. Most tests drive a KeyframeModel
 * through its public calls, then compare its rows with the keyframes and transitions stored in the
 * environment's recording, both flattened to short strings. TimelineEnvironment supplies the
 * application, window and project the model works on, so it has to exist before the model does. A
 * last small test covers CustomItemModel.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>
#include <cmath>

#include "LogCapture.h"
#include "ModelsFootage.h"
#include "TimelineFixture.h"
#include "models/CustomItemModel.h"
#include "models/KeyframeModel.h"
#include "models/RecordingModel.h"

namespace {

using studio::KeyframeModel;
using vel_testing::TimelineEnvironment;

// Keyframe and transition rows in model order, so two keyframes read as
// "point0,point0-point1,point1".
QString rowNames(const KeyframeModel& model) {
    QStringList names;
    for (const auto& row : model.rows()) names << row.name;
    return names.join(',');
}

// Keyframes first as name@time, then transitions as connection=easing, each in stored order; a
// wrong order fails a comparison just as a wrong value does.
QString storedRecording(studio::RecordingModel& recording) {
    QStringList parts;
    for (const auto& k : recording.keyframes()) parts << QString("%1@%2").arg(k.name()).arg(k.keyFrame()->time);
    for (const auto& t : recording.transitions()) parts << QString("%1=%2").arg(t.connection()).arg(t.easing());
    return parts.join(',');
}

// Builds a keyframe to put straight into the recording, past the model, as if it came from a saved
// project.
studio::TransitionKeyFrame storedKeyframe(const QString& name, int64_t time, int32_t panoMode = 0) {
    auto frame = std::make_shared<studio::KeyFrame>();
    frame->time = time;
    frame->renderType = 1;
    studio::TransitionKeyFrame keyframe(name, frame);
    keyframe.setPanoMode(panoMode);
    return keyframe;
}

class KeyframeModelTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the tester goes before the model
    // it watches, and the model before the environment.
    TimelineEnvironment env;
    KeyframeModel model;
    // Checks the model's signals and indexes after every change and aborts the run on the first
    // breach of Qt's model contract.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};

    // "+t" adds at t ms, "-name" removes, "name=e" gives a stored transition easing e.
    void run(const QString& ops) { run(model, ops); }
    // Takes the model as an argument so that the table test can use a new one for each case.
    void run(KeyframeModel& model, const QString& ops) {
        for (const QString& op : ops.split(' ', Qt::SkipEmptyParts)) {
            if (op.startsWith('+')) {
                model.addKeyframe(op.mid(1).toLongLong());
            } else if (op.startsWith('-')) {
                model.removeKeyframe(op.mid(1));
            } else {
                // Writes to the recording and not to the model, so it shows whether the model's
                // next change picks up an easing stored behind its back.
                env.recording().updateTransition(studio::Transition(op.section('=', 0, 0), op.section('=', 1).toInt()));
            }
        }
    }
};

// A keyframe set between two others splits their transition, and both halves start at easing 0:
// the stored 3 of point0-point1 is gone once point2 lands at 2000. Names follow the order of
// adding, not of time. Removing an end keyframe takes its one transition along, while unknown
// names and negative times change nothing.
TEST_F(KeyframeModelTest, AddingAndRemovingKeepTheRowsAlternatingAndTheRecordingInStep) {
    struct Case {
        const char* ops;
        const char* rows;
        const char* recording;
    };
    const Case cases[] = {
        {"+1000", "point0", "point0@1000"},
        {"+1000 +3000", "point0,point0-point1,point1", "point0@1000,point1@3000,point0-point1=0"},
        {"+1000 +3000 point0-point1=3 +2000", "point0,point0-point2,point2,point2-point1,point1",
         "point0@1000,point2@2000,point1@3000,point0-point2=0,point2-point1=0"},
        {"+3000 +1000", "point1,point1-point0,point0", "point1@1000,point0@3000,point1-point0=0"},
        // The joined transition keeps the easing of the one before the removed keyframe.
        {"+1000 +3000 +2000 point0-point2=4 -point2", "point0,point0-point1,point1",
         "point0@1000,point1@3000,point0-point1=4"},
        {"+1000 +3000 +5000 -point0", "point1,point1-point2,point2", "point1@3000,point2@5000,point1-point2=0"},
        {"+1000 +3000 +5000 -point2", "point0,point0-point1,point1", "point0@1000,point1@3000,point0-point1=0"},
        {"+1000 -point0", "", ""},
        {"+1000 -nothing -", "point0", "point0@1000"},
        {"+-5", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ops);
        KeyframeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The recording belongs to the environment that all cases share, so it is emptied here;
        // the model is new and its names start at point0 again.
        env.recording().clear();
        run(model, c.ops);
        EXPECT_EQ(rowNames(model), c.rows);
        EXPECT_EQ(storedRecording(env.recording()), c.recording);
        for (const auto& row : model.rows()) EXPECT_TRUE(row.source.isEmpty());
    }
}

// The playhead of a 10 fps clip between two frames: a keyframe added there takes the nearest frame
// within the trims, and a second one on that frame is refused.
TEST(KeyframeModelFramesTest, AKeyframeAddedBetweenFramesTakesTheNearestFrameWithinTheTrims) {
    TimelineEnvironment env(vel_testing::footage("long"));
    // At 10 fps the frames lie 100 ms apart, so the trim end of 2950 is itself no frame time and
    // the last usable frame is 2900.
    env.project->timeline().setTrimStart(1000);
    env.project->timeline().setTrimEnd(2950);
    KeyframeModel model;
    struct Row {
        int64_t playhead, lands;
    };
    // 1260 is nearest to 1300 and 1040 to 1000. 2960 would round to 3000, past the trim end, and
    // falls back to 2900. The order counts: 1001 is refused only because the second row has
    // already taken 1000.
    for (const Row& row : {Row{1260, 1300}, Row{1040, 1000}, Row{2960, 2900}, Row{1001, 1100}}) {
        SCOPED_TRACE(row.playhead);
        const bool free = model.canAddKeyframeAt(row.playhead);
        EXPECT_EQ(free, row.playhead != 1001) << "1001 ms lies on 1000's frame, which is taken";
        if (!free) continue;
        model.addKeyframe(row.playhead);
        bool found = false;
        // Looks through all keyframes, since the recording is sorted by time and the new one need
        // not be last.
        for (const auto& k : env.recording().keyframes()) found = found || k.keyFrame()->time == uint32_t(row.lands);
        EXPECT_TRUE(found) << "no keyframe at " << row.lands;
    }
}

TEST_F(KeyframeModelTest, AddingSelectsTheNewKeyframeAndMarksTheWindowModified) {
    QSignalSpy selected(&model, &KeyframeModel::keyframeSelected);
    QSignalSpy changed(&model, &KeyframeModel::keyframesChanged);
    QSignalSpy begin(&model, &KeyframeModel::beginKeyframeTimeChanged);
    model.addKeyframe(1000);
    model.addKeyframe(3000);
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected.last().at(0).toString(), "point1");
    EXPECT_EQ(selected.last().at(1).toLongLong(), 3000);
    EXPECT_EQ(env.app()->selectedKeyframe(), "point1");
    EXPECT_EQ(changed.size(), 2);
    // The signal comes with each add, even the second, which leaves the first keyframe at 1000 ms.
    EXPECT_EQ(begin.size(), 2);
    EXPECT_EQ(env.window.modifiedMarks, 2);
    // These two are in seconds, while addKeyframe and the rows use milliseconds.
    EXPECT_DOUBLE_EQ(model.beginKeyframeTime(), 1.0);
    EXPECT_DOUBLE_EQ(model.endKeyframeTime(), 3.0);

    // point1 is now both selected and copied, so its removal has to clear both names in the
    // application; a leftover copy would name a keyframe that no longer exists.
    env.app()->setCopiedKeyframe("point1");
    model.removeKeyframe("point1");
    EXPECT_TRUE(env.app()->copiedKeyframe().isEmpty());
    EXPECT_TRUE(env.app()->selectedKeyframe().isEmpty());
    EXPECT_EQ(selected.last().at(0).toString(), "");
    // A time of -1 goes out with the cleared selection, since 0 would be a valid keyframe time.
    EXPECT_EQ(selected.last().at(1).toLongLong(), -1);
}

TEST_F(KeyframeModelTest, RolesIndexesAndQueries) {
    run("+1000 +3000");
    EXPECT_EQ(model.roleNames().value(257), "name");
    // The scene reads the rows by these role names, so the numbers and names belong together.
    EXPECT_EQ(model.roleNames().value(260), "outTime");
    const QModelIndex transition = model.index(1, 0);
    EXPECT_EQ(transition.data(257).toString(), "point0-point1");
    // Type 1 marks a transition and type 0 a keyframe. A transition's in and out times are those
    // of the keyframes on either side.
    EXPECT_EQ(transition.data(258).toUInt(), 1u);
    EXPECT_EQ(transition.data(259).toLongLong(), 1000);
    EXPECT_EQ(transition.data(260).toLongLong(), 3000);
    EXPECT_FALSE(transition.data(Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.index(3, 0).isValid());
    EXPECT_FALSE(model.index(0, 1).isValid());
    // setData reports success but leaves the row as it was: rows change only through the model's
    // own calls.
    EXPECT_TRUE(model.setData(transition, 5, 257));
    EXPECT_EQ(transition.data(257).toString(), "point0-point1");

    EXPECT_FALSE(model.canAddKeyframeAt(-1));
    EXPECT_FALSE(model.canAddKeyframeAt(3000));
    EXPECT_TRUE(model.canAddKeyframeAt(2000));
    KeyframeModel empty;
    EXPECT_TRUE(empty.canAddKeyframeAt(0));

    // Set only now, after the first two adds, so that the queries below have trims to fall back on
    // at both ends.
    env.project->timeline().setTrimStart(500);
    env.project->timeline().setTrimEnd(9000);
    run("+6000");
    struct Query {
        const char* name;
        unsigned preceding;
        unsigned successor;
    };
    // The times bound how far a keyframe may move: its neighbours' times, or the trims where it
    // has no neighbour. point1 between 1000 and 6000 gets just those, and point2, the last, gets
    // 3000 and the trim end 9000. A name without a row gets both trims. A transition gets 0 and
    // the largest 32-bit value, which is no bound at all.
    const Query queries[] = {
        {"point0", 500, 3000}, {"point1", 1000, 6000}, {"point2", 3000, 9000},
        {"", 500, 9000},       {"absent", 500, 9000},  {"point0-point1", 0, 4294967295u},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.name);
        EXPECT_EQ(model.getPrecedingTimeForKeyframe(q.name), q.preceding);
        EXPECT_EQ(model.getSuccessorTimeForKeyframe(q.name), q.successor);
    }
    // With point0 left alone, both of its bounds become the trims.
    model.removeKeyframe("point1");
    model.removeKeyframe("point2");
    EXPECT_EQ(model.getPrecedingTimeForKeyframe("point0"), 500u);
    EXPECT_EQ(model.getSuccessorTimeForKeyframe("point0"), 9000u);

    // Without a current file there are no trims to use, so the answer is the full range again.
    env.app()->setCurrentFile(QString());
    EXPECT_EQ(model.getPrecedingTimeForKeyframe("point0"), 0u);
    EXPECT_EQ(model.getSuccessorTimeForKeyframe("point0"), 4294967295u);
}

TEST_F(KeyframeModelTest, RestoringNamesNewKeyframesFromTheCounterAndWritesNothingBack) {
    // Stored directly, so the model knows nothing of these keyframes until restoreFromProject
    // reads them.
    env.recording().addKeyframe(storedKeyframe("point0", 1000));
    env.recording().addKeyframe(storedKeyframe("point3", 4000));
    env.recording().addTransition(studio::Transition("point0-point3", 2));
    QSignalSpy changed(&model, &KeyframeModel::keyframesChanged);
    model.restoreFromProject();
    EXPECT_EQ(rowNames(model), "point0,point0-point3,point3");
    // Restoring only reads; a change signal here would pass off a freshly opened project as
    // edited.
    EXPECT_EQ(changed.size(), 0);
    // Two keyframes were restored, so the next name is point2, although point3 is already in use.
    model.addKeyframe(2000);
    EXPECT_EQ(rowNames(model), "point0,point0-point2,point2,point2-point3,point3");

    studio::RecordingModel empty;
    // With an empty recording, restoring logs the fact and also drops the rows left from before.
    env.recording().clear();
    const auto logged = vel_testing::CaptureLog([&] { model.restoreFromProject(); });
    EXPECT_TRUE(logged.Has("Project has no associated keyframes."));
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(KeyframeModelTest, AMissingTransitionKeepsItsKeyframesThroughRestoreAndLaterAdd) {
    env.recording().addKeyframe(storedKeyframe("point0", 1000));
    env.recording().addKeyframe(storedKeyframe("point1", 2000));
    env.recording().addKeyframe(storedKeyframe("point2", 3000));
    // Only the second of the two transitions is stored; the gap between point0 and point1 is what
    // the restore has to bridge.
    env.recording().addTransition(studio::Transition("point1-point2", 4));
    const auto logged = vel_testing::CaptureLog([&] { model.restoreFromProject(); });
    EXPECT_TRUE(logged.Has("Invalid keyframe data: missing connected transition for point0 and point1"));
    EXPECT_EQ(rowNames(model), "point0,point0-point1,point1,point1-point2,point2");

    // The add writes all rows back, which stores the bridged transition with easing 0, while the 4
    // of point1-point2 comes through unchanged.
    model.addKeyframe(5000);
    EXPECT_EQ(storedRecording(env.recording()),
              "point0@1000,point1@2000,point2@3000,point3@5000,point0-point1=0,point1-point2=4,point2-point3=0");
}

TEST_F(KeyframeModelTest, WriteBackGivesNewPosesAndTakesViewsCopiesAndPresets) {
    // The window hands out this same pointer, so later edits to view change what the next added
    // keyframe takes as its pose.
    auto view = std::make_shared<studio::KeyFrame>();
    view->info.tilt = -1.5707964f;
    view->info.fov = 2.3911011f;
    view->info.distance = 1.0f;
    view->info.pan = 0.5f;
    env.window.view = view;
    model.addKeyframe(1000);
    const auto first = env.recording().keyframe("point0");
    // The projection number is derived from the view: these values of tilt, field of view and
    // distance give 1. With another field of view, or a tilt that is not a number, the result
    // below is 5.
    EXPECT_EQ(first.panoMode(), 1);
    EXPECT_FLOAT_EQ(first.keyFrame()->info.pan, 0.5f);
    EXPECT_EQ(first.keyFrame()->renderType, 1);

    view->info.fov = 1.0f;
    model.addKeyframe(3000);
    EXPECT_EQ(env.recording().keyframe("point1").panoMode(), 5);
    view->info.tilt = std::nanf("");
    model.addKeyframe(4000);
    EXPECT_EQ(env.recording().keyframe("point2").panoMode(), 5);
    // Without a view the keyframe gets projection 0 and a default field of view.
    env.window.view.reset();
    model.addKeyframe(4500);
    EXPECT_EQ(env.recording().keyframe("point3").panoMode(), 0);
    EXPECT_FLOAT_EQ(env.recording().keyframe("point3").keyFrame()->info.fov, 1.3089969f);

    // Pasting point0 takes its pose and projection but keeps its own time.
    model.copyKeyframe("point0");
    EXPECT_EQ(env.app()->copiedKeyframe(), "point0");
    // The second argument names the keyframe to copy from; the time is still that of the first.
    model.addKeyframe(6000, env.app()->copiedKeyframe());
    const auto pasted = env.recording().keyframe("point4");
    EXPECT_EQ(pasted.panoMode(), 1);
    EXPECT_EQ(pasted.keyFrame()->time, 6000);
    EXPECT_FLOAT_EQ(pasted.keyFrame()->info.pan, 0.5f);
    EXPECT_FLOAT_EQ(pasted.keyFrame()->info.fov, 2.3911011f);

    // Every write-back replaces the shared poses.
    EXPECT_NE(env.recording().keyframe("point0").keyFrame(), first.keyFrame());
    EXPECT_FLOAT_EQ(env.recording().keyframe("point0").keyFrame()->info.pan, 0.5f);
}

// Clearing the rows and clearing the recording are separate steps. TimelineWidget relies on this
// when the previewer mode changes: it drops the rows in one mode and restores them from the
// recording in another.
TEST_F(KeyframeModelTest, RemovingAllRowsLeavesTheRecording) {
    run("+1000 +3000");
    QSignalSpy selected(&model, &KeyframeModel::selectedKeyframeChanged);
    model.removeAllKeyframeNodes();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(selected.size(), 1);
    EXPECT_EQ(storedRecording(env.recording()), "point0@1000,point1@3000,point0-point1=0");
    // Without any keyframe row the begin time reads -1.
    EXPECT_DOUBLE_EQ(model.beginKeyframeTime(), -1);
    // The clear-all action writes the empty rows back.
    model.syncToProject();
    EXPECT_EQ(storedRecording(env.recording()), "");
    model.addKeyframe(500);
    EXPECT_EQ(rowNames(model), "point0");  // the counter starts again
    EXPECT_EQ(storedRecording(env.recording()), "point0@500");
}

TEST_F(KeyframeModelTest, MovingAndDraggingAKeyframe) {
    // Gives five rows: keyframes at 0, 2 and 4 with transitions at 1 and 3, which the indexes
    // below refer to.
    run("+1000 +3000 +5000");
    QSignalSpy selected(&model, &KeyframeModel::keyframeSelected);
    model.onKeyframeMoved("point1", 3500);
    // Moving point1 also moves the end of the transition before it and the start of the one after
    // it, so the rows stay joined.
    EXPECT_EQ(model.rows()[1].outTime, 3500);
    EXPECT_EQ(model.rows()[2].inTime, 3500);
    EXPECT_EQ(model.rows()[3].inTime, 3500);
    EXPECT_EQ(env.recording().keyframe("point1").keyFrame()->time, 3000);  // only the rows
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.last().at(1).toLongLong(), 3500);

    // Fetched before the drag on purpose: a drag changes the time inside the existing pose,
    // whereas a write-back would leave this pointer with the old 5000.
    const auto shared = env.recording().keyframe("point2").keyFrame();
    const int marks = env.window.modifiedMarks;
    model.onKeyframeDraged("point2", 4200);
    EXPECT_EQ(shared->time, 4200);  // the render state sees the shared pose at once
    EXPECT_EQ(model.rows()[4].inTime, 4200);
    EXPECT_EQ(model.rows()[3].outTime, 4200);
    EXPECT_EQ(env.app()->selectedKeyframe(), "point2");
    // A drag counts as one edit of the project, while the move above touched only the rows.
    EXPECT_EQ(env.window.modifiedMarks, marks + 1);

    model.onKeyframeDraged("point2", 4200);  // unchanged: only selected
    EXPECT_EQ(env.window.modifiedMarks, marks + 1);
    EXPECT_EQ(selected.last().at(1).toLongLong(), 4200);
    // A transition or an unknown name is no keyframe to move, so not even the selection signal may
    // follow.
    const int before = selected.size();
    model.onKeyframeDraged("point0-point1", 100);
    model.onKeyframeDraged("absent", 100);
    model.onKeyframeMoved("", 100);
    EXPECT_EQ(selected.size(), before);
}

// Views ask for the alignment by role; the first column answers with an invalid value and so keeps
// the view's default.
TEST(CustomItemModelTest, CentresEveryColumnButTheFirst) {
    studio::CustomItemModel model(2, 3);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int column = 0; column < 3; ++column) {
        const QVariant alignment = model.index(1, column).data(Qt::TextAlignmentRole);
        if (column == 0) {
            EXPECT_FALSE(alignment.isValid());
        } else {
            // 132 is Qt::AlignCenter, the sum of 128 for the vertical and 4 for the horizontal
            // centre.
            EXPECT_EQ(alignment.toInt(), 132);
        }
    }
    model.setData(model.index(0, 0), "task");
    EXPECT_EQ(model.index(0, 0).data().toString(), "task");
}

}  // namespace
