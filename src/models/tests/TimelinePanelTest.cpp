/*
 * Drives a shown timeline panel through its public calls and checks what comes out as signals,
 * slider values and visible settings. The zoom tests follow a value from the slider into the
 * tracks and keyframe models, and the selection tests follow a keyframe name from the model to the
 * settings dock and the player. Steps inside a test build on one another, so their order matters.
 * The last test needs no panel and compares the classes' meta-objects with a written table of
 * signals, slots, invokables and properties.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "MetaObjectDescription.h"
#include "ModelsFootage.h"
#include "TimelineFixture.h"
#include "models/CustomItemModel.h"
#include "models/KeyframeModel.h"
#include "models/TimelinePanel.h"
#include "models/TimelinePlayhead.h"
#include "models/TimelineQuickWidget.h"
#include "models/TimelineTracksModel.h"
#include "models/TimelineWaveform.h"
#include "models/TimelineWidget.h"
#include "models/TimelineZoomer.h"

namespace {

using studio::TimelinePanel;
using vel_testing::TimelineEnvironment;

// Shows a real window for each test, since the checks on isVisible() hold only for widgets whose
// parents are shown too.
class TimelinePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel.resize(900, 250);
        panel.show();
        // A fatal failure here keeps the test body from running against a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }
    QSlider* slider() { return panel.zoomer()->slider(); }

    QString clip = vel_testing::footage("long");
    // Member order matters: the environment is built from `clip`, and the panel comes after it, so
    // the project is current when the panel is constructed and still there when the panel is
    // destroyed.
    TimelineEnvironment env{clip};
    TimelinePanel panel;
};

// The slider runs from 1 to 8, and a larger value means zoomed out. Both ends are tried with the
// click that would leave the range, and a refused step must stay silent.
TEST_F(TimelinePanelTest, TheZoomerStepsWithinItsRangeAndDrivesBothModels) {
    QSignalSpy changed(panel.zoomer(), &studio::TimelineZoomer::sliderChanged);
    // Set up before the first zoom call, so the single signal expected below belongs to the jump
    // to 8 and neither refused click adds one.
    QSignalSpy limits(panel.timelineWidget()->keyframeModel(), &studio::KeyframeModel::endKeyframeTimeChanged);
    panel.zoomer()->onZoomInClicked();  // already at 1
    EXPECT_EQ(changed.size(), 0);
    panel.zoomer()->setValue(8);
    ASSERT_EQ(changed.size(), 1);
    panel.zoomer()->onZoomOutClicked();  // already at 8
    EXPECT_EQ(changed.size(), 1);
    EXPECT_DOUBLE_EQ(panel.timelineWidget()->tracksModel()->tickTimeFactor(), 0.025);
    EXPECT_EQ(limits.size(), 1);

    // Starts from the middle of the range, so a step either way is not swallowed by a limit.
    panel.zoomer()->setValue(2);
    panel.onScaleTimeline(15);  // a Control-wheel turn up shows more time
    EXPECT_EQ(slider()->value(), 3);
    // Only one step is taken for a delta of 15, so 2 goes to 3 and the opposite turn brings it
    // back to 2. The size of the delta is not added to the slider.
    panel.onScaleTimeline(-15);
    EXPECT_EQ(slider()->value(), 2);
    // A wheel event can carry a zero vertical delta, for instance on a sideways scroll, and that
    // must not count as a turn in either direction.
    panel.onScaleTimeline(0);
    EXPECT_EQ(slider()->value(), 2);

    panel.setTimelineEnabled(true, clip);
    EXPECT_TRUE(slider()->isEnabled());
    // Cleared so that the count below covers the disabling alone. The wheel steps left the slider
    // at 2, so going back to 1 is a real change and gives one signal carrying 1; from 1 there
    // would be nothing to observe.
    changed.clear();
    panel.setTimelineEnabled(false, clip);
    EXPECT_FALSE(slider()->isEnabled());
    EXPECT_EQ(slider()->value(), 1);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).toInt(), 1);
}

// Walks one panel through selecting, switching files, previewing again and changing the previewer
// mode. Each part starts from the visibility the part before it left behind.
TEST_F(TimelinePanelTest, SelectingShowsTheSettingsAndKeyframesSeekThePlayer) {
    // The keyframes go in after the preview, and the checks below rely on their generated names:
    // the one at 3000 ms is "point1".
    panel.previewFile(clip);
    auto* model = panel.timelineWidget()->keyframeModel();
    model->addKeyframe(1000);
    model->addKeyframe(3000);
    QSignalSpy seek(&panel, &TimelinePanel::playerShouldSeek);
    // A name that joins two keyframes stands for the transition between them. It opens the
    // settings on tab 1 and must not seek, as a transition has no single time to go to.
    model->setSelectedKeyframe("point0-point1");
    EXPECT_TRUE(panel.settingsContainer()->isVisible());
    EXPECT_EQ(panel.keyframeDock()->currentIndex(), 1);
    EXPECT_EQ(seek.size(), 0);
    // A keyframe's own name does seek: "point1" sends 3000 once, in milliseconds, and brings tab 0
    // to the front.
    model->setSelectedKeyframe("point1");
    ASSERT_EQ(seek.size(), 1);
    EXPECT_EQ(seek.first().at(0).value<int64_t>(), 3000);
    EXPECT_EQ(panel.keyframeDock()->currentIndex(), 0);

    // Switching files hides the settings even when the path is the one already open.
    panel.onSwitchFile(clip);
    EXPECT_FALSE(panel.settingsContainer()->isVisible());
    model->setSelectedKeyframe(QString());  // hidden: nothing changes
    EXPECT_FALSE(panel.settingsContainer()->isVisible());

    // Watches a second preview of the same clip together with one added keyframe. Exactly one
    // signal may come out, so previewing again must not make a single edit report twice.
    QSignalSpy modelChanged(&panel, &TimelinePanel::keyframeModelChanged);
    panel.previewFile(clip);
    model->addKeyframe(5000);
    EXPECT_EQ(modelChanged.size(), 1);
    // The mode lives in the application object, and the panel takes it over when
    // updateForPreviewerMode() is called. In mode 1 the settings show without any keyframe
    // selected, and tab 0 is disabled.
    env.app()->setPreviewerMode(1);
    panel.updateForPreviewerMode();
    EXPECT_TRUE(panel.settingsContainer()->isVisible());
    EXPECT_FALSE(panel.keyframeDock()->isTabEnabled(0));
    // Going back to 0 also matters for later tests in the same process, because the environment
    // does not reset the mode.
    env.app()->setPreviewerMode(0);
    panel.updateForPreviewerMode();
    EXPECT_FALSE(panel.settingsContainer()->isVisible());
    panel.reset();
    EXPECT_EQ(panel.timelineWidget()->tracksModel()->clips().size(), 0);
}

// Guards the names that are looked up at run time, by QML or by property name, where a rename
// would still compile. No object is created, as the static meta-objects are enough.
TEST(TimelineInterface, MetaObjectsMatchThePublishedTable) {
    // Each row pairs a class with its full expected description, starting with the class and its
    // base. Types, parameter names, return types and notify signals are part of the text, so
    // changing any of them in a header means changing its row here.
    const std::pair<const QMetaObject*, QStringList> rows[] = {
        {&studio::KeyframeModel::staticMetaObject,
         {"class studio::KeyframeModel : QAbstractItemModel", "signal selectedKeyframeChanged(QString name)",
          "signal keyframeSelected(QString name, int64_t timeMs)", "signal keyframesChanged()",
          "signal beginKeyframeTimeChanged()", "signal endKeyframeTimeChanged()",
          "public slot removeKeyframe(QString name)", "public slot copyKeyframe(QString name)",
          "public slot removeAllKeyframeNodes()", "public slot timelineScaled(int value)",
          "public slot onKeyframeMoved(QString keyframeName, int64_t newTimeMs)",
          "public slot onKeyframeDraged(QString keyframeName, uint newTimeMs)",
          "invokable getPrecedingTimeForKeyframe(QString name) -> uint",
          "invokable getSuccessorTimeForKeyframe(QString name) -> uint",
          "invokable dragLandingTime(QString name, qlonglong timeMs, qlonglong neighbourRoomMs) -> qlonglong",
          "property selectedKeyframe QString writable notify selectedKeyframeChanged",
          "property beginKeyframeTime double read-only notify beginKeyframeTimeChanged",
          "property endKeyframeTime double read-only notify endKeyframeTimeChanged"}},
        {&studio::CustomItemModel::staticMetaObject, {"class studio::CustomItemModel : QStandardItemModel"}},
        {&studio::TimelinePlayhead::staticMetaObject, {"class studio::TimelinePlayhead : QQuickPaintedItem"}},
        {&studio::TimelineQuickWidget::staticMetaObject,
         {"class studio::TimelineQuickWidget : QQuickWidget", "signal shouldScaleTimeline(int angleDelta)",
          "signal shouldScrollTimeline(int angleDelta, QPoint pixelDelta)"}},
        {&studio::TimelineZoomer::staticMetaObject,
         {"class studio::TimelineZoomer : QWidget", "signal sliderChanged(int value)", "public slot onZoomOutClicked()",
          "public slot onZoomInClicked()"}},
        {&studio::TimelinePanel::staticMetaObject,
         {"class studio::TimelinePanel : QWidget", "signal keyframeModelChanged()",
          "signal playerShouldSeek(int64_t current)", "signal panoModeChanged(PanoViewMode mode)",
          "public slot onKeyframeSelected(QString name, int64_t timeMs)", "public slot onSwitchFile(QString filePath)",
          "public slot onScaleTimeline(int angleDelta)"}},
        {&studio::KeyFrameSettingsDock::staticMetaObject,
         {"class studio::KeyFrameSettingsDock : QTabWidget",
          "signal keyframeParamsChanged(TransitionKeyFrame keyframe)",
          "signal transitionParamsChanged(Transition tran)", "signal panoModeChanged(PanoViewMode mode)",
          "signal deleteKeyframeClicked()", "signal keyframeMoved(QString keyframeName, int64_t newTimeMs)",
          "public slot onCameraTransformChanged(SphericalRenderInfo keyframe)",
          "public slot onMinuteChanged(int newValue)", "public slot onSecondChanged(double newValue)"}},
        {&studio::TimelineTracksModel::staticMetaObject,
         {"class studio::TimelineTracksModel : QAbstractItemModel",
          "signal created()",
          "signal loaded()",
          "signal closed()",
          "signal modified()",
          "signal seeked(int position)",
          "signal trackHeightChanged()",
          "signal tickTimeFactorChanged()",
          "signal durationChanged()",
          "signal tracksAreaLengthChanged()",
          "signal tickIntervalChanged(int stepSize)",
          "signal cursorStepChanged(double stepSize)",
          "signal referenceFrameRateChanged(double fps)",
          "signal trimInChanged()",
          "signal trimOutChanged()",
          "public slot trimClipIn(int trackIndex, int clipIndex, int delta) -> int",
          "public slot notifyClipIn(int trackIndex, int clipIndex)",
          "public slot trimClipOut(int trackIndex, int clipIndex, int delta) -> int",
          "public slot notifyClipOut(int trackIndex, int clipIndex)",
          "public slot moveClip(int clipIndex, int position) -> bool",
          "public slot appendClip(int trackIndex, QString url) -> int",
          "public slot removeClip(int trackIndex, int clipIndex)",
          "public slot splitClip(int trackIndex, int clipIndex, int position)",
          "public slot switchClip(int trackIndex, int clipIndex1, int clipIndex2) -> bool",
          "public slot copyClip(int trackIndex, int clipIndex)",
          "public slot removeAllClips()",
          "invokable reload()",
          "invokable position2TimeMs(qlonglong position) -> qlonglong",
          "invokable timeMs2Position(qlonglong time_ms) -> qlonglong",
          "property trackHeight int writable notify trackHeightChanged",
          "property tickTimeFactor double writable notify tickTimeFactorChanged",
          "property tracksAreaLength int read-only notify tracksAreaLengthChanged",
          "property tickInterval int writable notify tickIntervalChanged",
          "property cursorStep double writable notify cursorStepChanged",
          "property referenceFrameRate double writable notify referenceFrameRateChanged",
          "property trimIn double writable notify trimInChanged",
          "property trimOut double writable notify trimOutChanged"}},
        {&studio::TimelineWidget::staticMetaObject,
         {"class studio::TimelineWidget : QWidget",
          "signal positionChanged(int64_t time)",
          "signal loopPlayback(int64_t start)",
          "signal currentTrackChanged()",
          "signal selectionChanged()",
          "signal clipClicked()",
          "signal updateTimelineCursor(double pos)",
          "signal shouldScaleTimeline(int angleDelta)",
          "signal shouldScrollTimeline(int angleDelta, QPoint pixelDelta)",
          "public slot onVisibilityChanged(bool visible)",
          "public slot addClip(int trackIndex, QString url)",
          "public slot copyClip(int trackIndex)",
          "public slot copyClip()",
          "public slot cutClip(int trackIndex, int clipIndex)",
          "public slot cutClip(int trackIndex)",
          "public slot cutClip()",
          "public slot splitClip(int trackIndex, int clipIndex)",
          "public slot splitClip(int trackIndex)",
          "public slot splitClip()",
          "public slot removeClip(int trackIndex, int clipIndex)",
          "public slot removeClip(int trackIndex)",
          "public slot removeClip()",
          "public slot removeAllClips()",
          "public slot onTimeCodeChanged(int64_t currentTimeMs)",
          "public slot onTimelineZoomed(int value)",
          "public slot onClipClicked()",
          "public slot onPreviewerModeChanged()",
          "invokable timecode(int frames) -> QString",
          "property position int writable notify positionChanged",
          "property currentTime int read-only",
          "property currentTrack int writable notify currentTrackChanged",
          "property selection int writable notify selectionChanged",
          "property draggingPlayHead bool writable"}},
        {&studio::TimelineWaveform::staticMetaObject,
         {"class studio::TimelineWaveform : QQuickPaintedItem", "signal propertyChanged()", "signal inPointChanged()",
          "signal outPointChanged()", "property levels QVariant writable notify propertyChanged",
          "property fillColor QColor writable notify propertyChanged",
          "property inPoint int writable notify inPointChanged",
          "property outPoint int writable notify outPointChanged"}},
    };
    // The lists are compared whole, so a missing, extra or reordered entry fails the row. The
    // class name is added to the message to tell the rows apart, and the loop goes on to the
    // remaining classes after a failure.
    for (const auto& row : rows) {
        EXPECT_EQ(vel_testing::DescribeMetaObject(*row.first), row.second) << row.first->className();
    }
}

}  // namespace
