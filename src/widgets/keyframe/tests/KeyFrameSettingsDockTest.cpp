/*
 * Drives a shown KeyFrameSettingsDock against a test project and checks its fields, its signals
 * and the stored recording. Each test adds keyframes, selects one through both the application and
 * the dock, then edits through the widgets or calls the camera slot. Signal spies count what
 * leaves the dock, which also proves that loading, refused moves and repeated poses stay silent.
 */
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <cmath>

#include "ModalBoxResponder.h"
#include "TimelineFixture.h"
#include "widgets/keyframe/KeyFrameSettingsDock.h"

namespace {

using studio::KeyFrameSettingsDock;
using vel_testing::TimelineEnvironment;

class KeyFrameSettingsDockTest : public ::testing::Test {
protected:
    // Sets a trim range of 0 to 100 s and collects the dock's fields. A failed ASSERT here ends
    // the setup and the test body does not run.
    void SetUp() override {
        qRegisterMetaType<int64_t>("int64_t");
        env.project->timeline().setTrimStart(0);
        env.project->timeline().setTrimEnd(100000);
        // The fields are told apart only by their place among the dock's children, so this order
        // must follow the rows of its form. The minute field is a QSpinBox, which is not a base of
        // QDoubleSpinBox, and so is not among the five.
        auto fields = dock.findChildren<QDoubleSpinBox*>();
        ASSERT_EQ(fields.size(), 5);
        second = fields[0];
        pan = fields[1];
        tilt = fields[2];
        fov = fields[3];
        distance = fields[4];
        minute = dock.findChild<QSpinBox*>();
        dock.resize(230, 220);
        dock.show();
        // Item rectangles and mouse clicks need a window that is really laid out and on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
    }

    void addKeyframe(const QString& name, int64_t time, int32_t mode = 0) {
        auto frame = std::make_shared<studio::KeyFrame>();
        frame->time = time;
        frame->renderType = 1;
        studio::TransitionKeyFrame keyframe(name, frame);
        keyframe.setPanoMode(mode);
        env.recording().addKeyframe(keyframe);
    }
    // The application's selection comes first because the dock's edit handlers look the name up
    // there; selectKeyframe alone would only fill the fields.
    void select(const QString& name) {
        env.app()->setSelectedKeyframe(name);
        dock.selectKeyframe(name);
    }

    // Declared before dock, so it is built first and destroyed last, and the dock lives entirely
    // within its lifetime.
    TimelineEnvironment env;
    KeyFrameSettingsDock dock;
    QSpinBox* minute = nullptr;
    QDoubleSpinBox *second = nullptr, *pan = nullptr, *tilt = nullptr, *fov = nullptr, *distance = nullptr;
};

TEST_F(KeyFrameSettingsDockTest, ShowsTheTimeInMinutesAndSeconds) {
    // The usual end of 100 s would limit the minute field to 1, and this keyframe needs minute 2:
    // 125400 ms is 2 min 5.4 s.
    env.project->timeline().setTrimEnd(200000);
    addKeyframe("point0", 125400);
    QSignalSpy params(&dock, &KeyFrameSettingsDock::keyframeParamsChanged);
    select("point0");
    EXPECT_EQ(dock.currentIndex(), 0);
    EXPECT_FALSE(dock.isTabEnabled(1));
    EXPECT_EQ(minute->value(), 2);
    EXPECT_EQ(second->text(), "5.400");
    EXPECT_EQ(params.size(), 0);  // loading emits nothing
}

// Minute 1 with 15 s makes 75 s, past the neighbour at 20 s. The clamp lands on that neighbour's
// time, which is taken, so the warning appears and the minute goes back to 0.
TEST_F(KeyFrameSettingsDockTest, AMinuteOnTheNextKeyframeWarnsAndReturns) {
    addKeyframe("point0", 10000);
    addKeyframe("point1", 15000);
    addKeyframe("point2", 20000);
    select("point1");
    QSignalSpy moved(&dock, &KeyFrameSettingsDock::keyframeMoved);
    vel_testing::ModalBoxResponder responder;
    // Armed beforehand because the warning opens inside setValue.
    responder.arm("OK");
    minute->setValue(1);
    ASSERT_TRUE(responder.waitAnswered()) << responder.error().toStdString();
    EXPECT_EQ(responder.seen().text,
              "Keyframes should be in the trim range and one time point can only have one keyframe!");
    EXPECT_EQ(minute->value(), 0);
    EXPECT_EQ(moved.size(), 0);
}

// With no later keyframe the upper bound is the trim end at 100 s, so 1 min 15 s is accepted as it
// is and reported as 75000 ms.
TEST_F(KeyFrameSettingsDockTest, TheLastKeyframeMovesWithinTheTrimRange) {
    addKeyframe("point0", 10000);
    addKeyframe("point1", 15000);
    select("point1");
    QSignalSpy moved(&dock, &KeyFrameSettingsDock::keyframeMoved);
    QSignalSpy params(&dock, &KeyFrameSettingsDock::keyframeParamsChanged);
    minute->setValue(1);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.first().at(0).toString(), "point1");
    EXPECT_EQ(moved.first().at(1).value<int64_t>(), 75000);
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params.first().at(0).value<studio::TransitionKeyFrame>().keyFrame()->time, 75000);
    EXPECT_EQ(minute->value(), 1);
    EXPECT_EQ(second->text(), "15.000");
    EXPECT_GT(env.window.modifiedMarks, 0);
}

TEST_F(KeyFrameSettingsDockTest, TheAsteroidPresetStoresItsViewAndAnnouncesTheMode) {
    addKeyframe("point0", 1000);
    select("point0");
    QSignalSpy mode(&dock, &KeyFrameSettingsDock::panoModeChanged);
    auto* list = dock.findChild<QListWidget*>("projectionList");
    QListWidgetItem* asteroid = list->item(1);
    const QRect rect = list->visualItemRect(asteroid);
    ASSERT_FALSE(rect.isEmpty());
    // A real click is needed: the dock listens to itemClicked, which setCurrentRow does not emit.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(mode.size(), 1);
    EXPECT_EQ(mode.first().at(0).toInt(), 1);
    EXPECT_DOUBLE_EQ(tilt->value(), -90);
    EXPECT_DOUBLE_EQ(fov->value(), 137);
    EXPECT_DOUBLE_EQ(distance->value(), 1.0);
    const auto stored = env.recording().keyframe("point0");
    EXPECT_EQ(stored.panoMode(), 1);
    // Fields hold degrees and the recording radians: -90 becomes about -1.5708 and 137 about
    // 2.3911.
    EXPECT_NEAR(stored.keyFrame()->info.tilt, -M_PI / 2, 1e-5);
    EXPECT_NEAR(stored.keyFrame()->info.fov, 137 * M_PI / 180, 1e-5);
}

// A pose equal to the stored one must emit nothing; one that differs only in pan must be stored
// unwrapped, reported once, and drop the preset for mode 5.
TEST_F(KeyFrameSettingsDockTest, CameraPosesFromThePlayer) {
    addKeyframe("point0", 1000);
    select("point0");
    QSignalSpy params(&dock, &KeyFrameSettingsDock::keyframeParamsChanged);
    studio::SphericalRenderInfo same = env.recording().keyframe("point0").keyFrame()->info;
    dock.onCameraTransformChanged(same);
    EXPECT_EQ(params.size(), 0);

    studio::SphericalRenderInfo turned = same;
    turned.pan = 7.0f;
    dock.onCameraTransformChanged(turned);
    ASSERT_EQ(params.size(), 1);
    // The stored pan, 401.07 degrees, in one round and to the field's one decimal.
    EXPECT_DOUBLE_EQ(pan->value(), 41.1);
    EXPECT_EQ(env.recording().keyframe("point0").panoMode(), 5);
    EXPECT_FLOAT_EQ(env.recording().keyframe("point0").keyFrame()->info.pan, 7.0f);
    EXPECT_TRUE(dock.findChild<QListWidget*>("projectionList")->selectedItems().isEmpty());
    EXPECT_EQ(dock.currentProjectionMode(), 5);
}

TEST_F(KeyFrameSettingsDockTest, TheEasingListAndTheArrowKeys) {
    addKeyframe("point0", 1000);
    addKeyframe("point1", 2000);
    env.recording().addTransition(studio::Transition("point0-point1", 2));
    select("point0-point1");
    EXPECT_EQ(dock.currentIndex(), 1);
    auto* list = dock.findChild<QListWidget*>("transitionList");
    // Easing 2 was stored, and rows and easing values coincide.
    EXPECT_EQ(list->currentRow(), 2);
    QSignalSpy transition(&dock, &KeyFrameSettingsDock::transitionParamsChanged);
    list->setCurrentRow(5);
    ASSERT_EQ(transition.size(), 1);
    const auto sent = transition.first().at(0).value<studio::Transition>();
    EXPECT_EQ(sent.connection(), "point0-point1");
    EXPECT_EQ(sent.easing(), 5);
    EXPECT_EQ(list->item(5)->text(), "None");

    select("point0");
    // The top of the fov range, so that the Up key below has no room to step.
    fov->setValue(179);
    bool reachedDock = false;
    // Watches the dock itself, the spin box's ancestor, which would receive the key press only if
    // the field's filter let it pass on unaccepted.
    struct Watcher : QObject {
        bool* flag;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) *flag = true;
            return false;
        }
    } watcher;
    watcher.flag = &reachedDock;
    dock.installEventFilter(&watcher);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(fov, &up);
    EXPECT_DOUBLE_EQ(fov->value(), 179);
    EXPECT_TRUE(up.isAccepted());
    EXPECT_FALSE(reachedDock);
    // Stepping down from the limit still works, which shows that the key is handled and not just
    // swallowed.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(fov, &down);
    EXPECT_DOUBLE_EQ(fov->value(), 178);

    dock.disableEditing();
    EXPECT_FALSE(dock.isTabEnabled(0));
    EXPECT_FALSE(dock.isTabEnabled(1));
    dock.setEditingDisabled(true);
    EXPECT_FALSE(dock.isEnabled());
}

}  // namespace
