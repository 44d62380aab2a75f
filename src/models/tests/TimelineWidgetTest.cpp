/*
 * Drives a shown timeline widget with synthetic mouse, wheel and time-code input and checks the
 * outcome in its signals, its models and the pixels it draws. The fixture lays one clip of 10.5 s
 * over 525 pixels, so a second is 50 pixels wide, and the coordinates in the tests rest on that
 * scale. The scene may catch up with a model change only after more event processing or a redraw,
 * so the tests poll through waitFor or sceneShows before they rely on items or pixels. Pixels are
 * sampled at fixed heights, so a change to the scene's layout or colours has to be matched by the
 * constants here.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMouseEvent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <functional>

#include "ModelsFootage.h"
#include "TimelineFixture.h"
#include "models/KeyframeModel.h"
#include "models/TimelineQuickWidget.h"
#include "models/TimelineTracksModel.h"
#include "models/TimelineWidget.h"

namespace {

using studio::TimelineWidget;
using vel_testing::TimelineEnvironment;

// Offset of time zero from the widget's left edge: 0 s lies at x = 24 and, at 50 pixels a second,
// 2 s at x = 124.
constexpr int kPadding = 24;
// One height serves both the dots and the bars between them, for clicks as well as for colour
// samples.
constexpr int kKeyframeY = 45;
// Comes to 62. SetUp waits until the track item stands at this height, so later offsets into the
// track can be counted from it.
constexpr int kTrackTop = 30 + 32;

// Polls the condition while running the event loop, so queued signals, timers and scene updates
// can make it true. The condition is tested before the deadline, so one that already holds
// succeeds at once, even with a limit of zero seconds. It may run many times and has to tolerate
// that.
bool waitFor(const std::function<bool()>& condition, int seconds = 10) {
    QDeadlineTimer deadline(seconds * 1000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Walks the visual tree depth first, parent before children, and goes on below a match, so nested
// items of the same name are found too. A null item adds nothing.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
    if (!item) return;
    if (item->objectName() == name) out << item;
    for (QQuickItem* child : item->childItems()) collect(child, name, out);
}

// Searches from the window's content item on every call. Tests ask again after a model change
// instead of keeping the pointers, since the scene may have replaced its items.
QList<QQuickItem*> items(TimelineWidget& widget, const QString& name) {
    QList<QQuickItem*> out;
    collect(widget.quickWidget()->quickWindow()->contentItem(), name, out);
    return out;
}

// Compares channel by channel and ignores alpha. With the default tolerance a red of 243 still
// matches an expected 255, while 242 does not.
bool near(QRgb pixel, QColor expected, int tolerance = 12) {
    return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
           std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
           std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

const QColor kYellow(255, 209, 0);
const QColor kPink(255, 128, 128);

// Every test gets a fresh environment and widget. The members are built in the order clip, env,
// widget, so the environment exists before the widget and outlives it.
class TimelineWidgetTest : public ::testing::Test {
protected:
    explicit TimelineWidgetTest(const QString& clip = vel_testing::footage("long")) : clip(clip), env(clip) {}

    void SetUp() override {
        widget.resize(700, 220);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        ASSERT_NE(widget.quickWidget()->rootObject(), nullptr);
        widget.addClip(0, clip);
        // Fixes the scale the tests count on: 525 pixels for 10.5 s. A clip of another length
        // would shift their expected times and positions.
        ASSERT_EQ(widget.tracksModel()->tracksAreaLength(), 525);
        ASSERT_TRUE(waitFor([&] {
            // Drawing a frame forces the layout that moves the track to its place; the position is
            // read only after that.
            settle();
            return items(widget, "track").value(0) && items(widget, "track")[0]->y() == kTrackTop;
        }));
    }

    // Lays out and draws the scene as it stands.
    void settle() { widget.quickWidget()->grabFramebuffer(); }

    // Three keyframes give five markers: the dots point0, point1 and point2 with a transition bar
    // in each gap. In the model's rows they alternate, so row 2 is point1. The selection is
    // cleared so that the dots start out unselected.
    void addKeyframes() {
        for (int64_t t : {1000, 4000, 7000}) widget.keyframeModel()->addKeyframe(t);
        widget.keyframeModel()->setSelectedKeyframe(QString());
        ASSERT_TRUE(waitFor([&] { return items(widget, "keyframeMarker").size() == 5; }));
        settle();
    }

    QImage grab() { return widget.quickWidget()->grabFramebuffer(); }

    // Waits until the drawn scene satisfies `probe`; the last grab is kept as an artefact.
    bool sceneShows(const QString& artefact, const std::function<bool(const QImage&)>& probe) {
        QImage last;
        // Each round draws anew, so a probe that fails on a half-updated scene gets another
        // chance. The picture is saved whether or not the probe succeeded, which leaves something
        // to look at after a failure.
        const bool shown = waitFor([&] {
            last = grab();
            return probe(last);
        });
        QDir().mkpath(TIMELINE_ARTEFACTS);
        last.save(QString(TIMELINE_ARTEFACTS) + "/" + artefact + ".png");
        return shown;
    }

    // Turns a time into a widget x with the model's current zoom, dropping any fraction of a
    // pixel: 4000 ms is 200 pixels along, so x = 224.
    int xOf(int64_t timeMs) { return kPadding + int(widget.tracksModel()->timeMs2Position(timeMs)); }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Follows Qt's rules for mouse events: a release reports no button as still held, and a
        // move names no button of its own but keeps the pressed one in the held set. Without that
        // held set a move would be a hover and not a drag.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, widget.quickWidget()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
        QApplication::sendEvent(widget.quickWidget(), &event);
    }
    void drag(QPoint from, QPoint to) {
        mouse(QEvent::MouseButtonPress, from);
        const int steps = 10;
        // Moves in ten steps, as a hand would, instead of one jump, and the last step lands
        // exactly on the target. From x = 224 to x = 474 each step is 25 pixels.
        for (int i = 1; i <= steps; ++i) mouse(QEvent::MouseMove, from + (to - from) * i / steps);
        mouse(QEvent::MouseButtonRelease, to);
    }
    QStringList labels() {
        QList<QPair<int, QString>> found;
        for (QQuickItem* label : items(widget, "rulerLabel")) {
            if (label->isVisible())
                found << qMakePair(label->property("tick").toInt(), label->property("text").toString());
        }
        // Sorted by tick number because the items come in tree order, which need not be the order
        // along the ruler.
        std::sort(found.begin(), found.end());
        QStringList texts;
        for (const auto& f : found) texts << QString("%1 %2").arg(f.first).arg(f.second);
        return texts;
    }

    QString clip;
    TimelineEnvironment env;
    TimelineWidget widget;
};

// The same timeline over a 30 fps clip, whose frames lie off whole milliseconds.
class TimelineAtThirtyFpsTest : public TimelineWidgetTest {
protected:
    TimelineAtThirtyFpsTest() : TimelineWidgetTest(vel_testing::footage("thirty")) {}
};

TEST_F(TimelineWidgetTest, DrawsKeyframesTransitionsSelectionAndTheTrimBand) {
    addKeyframes();
    widget.tracksModel()->setTrimIn(2);
    widget.tracksModel()->setTrimOut(8);
    widget.keyframeModel()->setSelectedKeyframe("point1");
    // Well inside the track, at y = 98, where the trim handles and the tint of the band are
    // sampled.
    const int trackMiddle = kTrackTop + 36;
    EXPECT_TRUE(sceneShows("keyframes_and_trim", [&](const QImage& image) {
        // The selected point1 is the pink dot; the two others keep the yellow of an unselected
        // one.
        const bool dots = near(image.pixel(xOf(1000), kKeyframeY), kYellow) &&
                          near(image.pixel(xOf(4000), kKeyframeY), kPink) &&
                          near(image.pixel(xOf(7000), kKeyframeY), kYellow);
        // 2.5 s and 5.5 s are the middles of the two gaps. The sample 5 pixels higher must not be
        // yellow, which shows that a bar is thin and not a filled strip.
        const bool bars = near(image.pixel(xOf(2500), kKeyframeY), kYellow) &&
                          near(image.pixel(xOf(5500), kKeyframeY), kYellow) &&
                          !near(image.pixel(xOf(2500), kKeyframeY - 5), kYellow);
        // The handles sit outside the range they bound: the left one is sampled 7 pixels before 2
        // s, at x = 117, the right one a pixel after 8 s, at x = 425.
        const bool handles = near(image.pixel(xOf(2000) - 7, trackMiddle), QColor("#ffd200")) &&
                             near(image.pixel(xOf(8000) + 1, trackMiddle), QColor("#ffd200"));
        // Inside the band the yellow tint is stronger than on the rest of the clip.
        const bool band = qRed(image.pixel(xOf(5000), trackMiddle)) > qRed(image.pixel(xOf(9500), trackMiddle)) &&
                          qRed(image.pixel(xOf(1000), trackMiddle)) < qRed(image.pixel(xOf(5000), trackMiddle));
        return dots && bars && handles && band;
    }));
}

TEST_F(TimelineWidgetTest, RulerLabelsFollowTheZoom) {
    ASSERT_TRUE(waitFor([&] { return labels().size() >= 3; }));
    // Every third tick has a label. Tick 3 reads 3 s here, so a tick is one second at the starting
    // zoom.
    EXPECT_EQ(labels().mid(0, 3), QStringList({"0 00:00:00", "3 00:00:03", "6 00:00:06"}));
    widget.onTimelineZoomed(5);
    // A factor of 0.25 is a quarter of a tick per second, thus 4 s a tick, and tick 3 moves to 12
    // s. The pixel distance between ticks is checked apart from it.
    EXPECT_DOUBLE_EQ(widget.tracksModel()->tickTimeFactor(), 0.25);
    EXPECT_EQ(widget.tracksModel()->tickInterval(), 30);
    ASSERT_TRUE(waitFor([&] { return labels().value(1) == "3 00:00:12"; })) << labels().join(';').toStdString();
    widget.onTimelineZoomed(8);
    // At this zoom tick 3 stands at 120 s, so a tick is 40 s.
    ASSERT_TRUE(waitFor([&] { return labels().value(1) == "3 00:02:00"; })) << labels().join(';').toStdString();
    EXPECT_EQ(labels().value(2), "6 00:04:00");
    // The probe accepts the first picture; the call is there to save it.
    sceneShows("ruler_zoom_8", [](const QImage&) { return true; });
    // Frames of the clip's own rate.
    ASSERT_DOUBLE_EQ(widget.tracksModel()->referenceFrameRate(), 10);
    // Frame 95 at 10 frames a second is 9.5 s, and the text drops the half second instead of
    // rounding up.
    EXPECT_EQ(widget.timecode(95), "00:00:09");
}

TEST_F(TimelineWidgetTest, ClickingTheRulerSeeksAndPositionsAreClamped) {
    QSignalSpy position(&widget, &TimelineWidget::positionChanged);
    mouse(QEvent::MouseButtonPress, QPoint(kPadding + 100, 15));
    mouse(QEvent::MouseButtonRelease, QPoint(kPadding + 100, 15));
    ASSERT_TRUE(waitFor([&] { return position.size() == 1; }));
    // 100 pixels from time zero at 50 pixels a second make 2000 ms.
    EXPECT_EQ(position.first().at(0).toLongLong(), 2000);
    EXPECT_EQ(widget.position(), 100);
    widget.setPosition(10000);
    // A position past the end is held at the track's length, and the signal carries the held
    // value: 525 pixels are 10500 ms.
    EXPECT_EQ(widget.position(), 525);
    EXPECT_EQ(position.last().at(0).toLongLong(), 10500);
}

TEST_F(TimelineWidgetTest, DraggingThePlayheadIgnoresTheTimeCodeUntilRelease) {
    QSignalSpy cursor(&widget, &TimelineWidget::updateTimelineCursor);
    QSignalSpy position(&widget, &TimelineWidget::positionChanged);
    QSignalSpy selected(widget.keyframeModel(), &studio::KeyframeModel::selectedKeyframeChanged);
    // The playhead starts at time zero, so its line is at x = 24; y = 40 is below the spot where
    // the ruler was clicked in the test above.
    const QPoint from(kPadding, 40);
    mouse(QEvent::MouseButtonPress, from);
    EXPECT_TRUE(widget.draggingPlayHead());
    for (int i = 1; i <= 10; ++i) mouse(QEvent::MouseMove, from + QPoint(10 * i, 0));
    // A time code that arrives in mid-drag must move neither the cursor nor the current time, or
    // playback would pull the playhead out of the user's hand. The same call after the release
    // does both.
    widget.onTimeCodeChanged(3000);
    EXPECT_EQ(cursor.size(), 0);
    EXPECT_EQ(widget.currentTime(), 0);
    EXPECT_GT(position.size(), 0);
    EXPECT_GT(widget.position(), 50);
    mouse(QEvent::MouseButtonRelease, from + QPoint(100, 0));
    EXPECT_FALSE(widget.draggingPlayHead());
    EXPECT_EQ(selected.size(), 1);  // cursorDragged clears the selection
    widget.onTimeCodeChanged(3000);
    EXPECT_EQ(cursor.size(), 1);
    EXPECT_EQ(widget.currentTime(), 3000);
}

TEST_F(TimelineWidgetTest, DraggingADotStopsAtItsNeighbourAndAStillReleaseSelects) {
    addKeyframes();
    QSignalSpy changed(widget.keyframeModel(), &studio::KeyframeModel::keyframesChanged);
    drag(QPoint(xOf(4000), kKeyframeY), QPoint(xOf(9000), kKeyframeY));
    ASSERT_TRUE(waitFor([&] { return widget.keyframeModel()->rows().value(2).inTime != 4000; }));
    // On a frame of the 10 fps clip, its marker clear of the neighbour's.
    EXPECT_EQ(widget.keyframeModel()->rows()[2].inTime, 6800);
    EXPECT_EQ(env.recording().keyframe("point1").keyFrame()->time, 6800);
    EXPECT_EQ(env.app()->selectedKeyframe(), "point1");

    widget.keyframeModel()->setSelectedKeyframe(QString());
    // Waits for the full set of markers before clicking, since the drag changed the rows behind
    // them.
    ASSERT_TRUE(waitFor([&] { return items(widget, "keyframeMarker").size() == 5; }));
    mouse(QEvent::MouseButtonPress, QPoint(xOf(1000), kKeyframeY));
    mouse(QEvent::MouseButtonRelease, QPoint(xOf(1000), kKeyframeY));
    EXPECT_EQ(env.app()->selectedKeyframe(), "point0");
    EXPECT_TRUE(sceneShows("selected_dot", [&](const QImage& image) {
        return near(image.pixel(xOf(1000), kKeyframeY), kPink) && near(image.pixel(xOf(7000), kKeyframeY), kYellow);
    }));
    // A left click on a bar selects the transition.
    mouse(QEvent::MouseButtonPress, QPoint((xOf(1000) + xOf(7000)) / 2, kKeyframeY));
    mouse(QEvent::MouseButtonRelease, QPoint((xOf(1000) + xOf(7000)) / 2, kKeyframeY));
    EXPECT_EQ(env.app()->selectedKeyframe(), "point0-point1");
}

TEST_F(TimelineWidgetTest, TheTrimInHandleStopsAtTheFirstKeyframeOrTheTrimOutHandle) {
    const int trackMiddle = kTrackTop + 36;
    widget.tracksModel()->setTrimOut(6);
    // Brings the handles to their new places before the mouse aims at them.
    settle();
    drag(QPoint(xOf(0) - 7, trackMiddle), QPoint(xOf(9000), trackMiddle));  // left of the playhead
    // With no keyframes the trim end at 6 s is the limit, although the mouse goes on to 9 s.
    EXPECT_DOUBLE_EQ(widget.tracksModel()->trimIn(), 6);

    widget.tracksModel()->setTrimIn(0);
    widget.tracksModel()->setTrimOut(10.5);
    addKeyframes();
    drag(QPoint(xOf(0) - 7, trackMiddle), QPoint(xOf(9000), trackMiddle));  // left of the playhead
    // The first keyframe, at 1 s, now stops the handle long before the trim end does.
    EXPECT_DOUBLE_EQ(widget.tracksModel()->trimIn(), 1);
}

TEST_F(TimelineWidgetTest, RightClickOffersCopyAndDelete) {
    addKeyframes();
    // The order matters: copying leaves point1 in place for the second pass, and deleting it then
    // has a copied keyframe to clear.
    for (const QString& name : {QString("copyItem"), QString("deleteItem")}) {
        SCOPED_TRACE(name.toStdString());
        mouse(QEvent::MouseButtonPress, QPoint(xOf(4000), kKeyframeY), Qt::RightButton);
        mouse(QEvent::MouseButtonRelease, QPoint(xOf(4000), kKeyframeY), Qt::RightButton);
        QQuickItem* item = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (QQuickItem* candidate : items(widget, name)) {
                // Accepts an entry only once it is visible and has a height, so that the click
                // aims at a menu that has been laid out.
                if (candidate->isVisible() && candidate->height() > 0) item = candidate;
            }
            return item != nullptr;
        }));
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
        if (name == "copyItem") {
            ASSERT_TRUE(waitFor([&] { return env.app()->copiedKeyframe() == "point1"; }));
        } else {
            // Without the middle keyframe two dots remain, joined by a single bar: three rows
            // instead of five.
            ASSERT_TRUE(waitFor([&] { return widget.keyframeModel()->rowCount() == 3; }));
            EXPECT_TRUE(env.app()->copiedKeyframe().isEmpty());
        }
    }
}

TEST_F(TimelineWidgetTest, WheelZoomsWithControlAndScrollsWithout) {
    // Narrower than the 525 pixels of the track, so that there is something to scroll.
    widget.resize(300, 220);
    QSignalSpy scale(&widget, &TimelineWidget::shouldScaleTimeline);
    QSignalSpy scroll(&widget, &TimelineWidget::shouldScrollTimeline);
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPoint at(100, 100);
        QWheelEvent event(at, widget.quickWidget()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget.quickWidget(), &event);
    };
    wheel(120, Qt::ControlModifier);
    ASSERT_EQ(scale.size(), 1);
    // Wheel angles come in eighths of a degree: 120 / 8 = 15. A delta of 3 is 0.375 degrees and
    // rounds to zero, so no signal is sent for it below.
    EXPECT_EQ(scale.first().at(0).toInt(), 15);
    wheel(120, Qt::ControlModifier | Qt::ShiftModifier);
    wheel(3, Qt::ControlModifier);  // rounds to no turn
    EXPECT_EQ(scale.size(), 1);
    EXPECT_EQ(scroll.size(), 0);

    QQuickItem* view = items(widget, "scrollView").value(0);
    ASSERT_NE(view, nullptr);
    // Scrolling has room only once the content is wider than the view, so the layout has to catch
    // up with the resize first.
    ASSERT_TRUE(waitFor([&] { return view->property("contentWidth").toDouble() > view->width(); }));
    wheel(-120, Qt::NoModifier);
    ASSERT_EQ(scroll.size(), 1);
    ASSERT_TRUE(waitFor([&] { return view->property("contentX").toDouble() > 0; }));
    const double scrolled = view->property("contentX").toDouble();
    wheel(120, Qt::NoModifier);
    ASSERT_TRUE(waitFor([&] { return view->property("contentX").toDouble() < scrolled; }));
}

TEST_F(TimelineWidgetTest, TimeCodesBeyondTheTrimEndLoopOnlyWhilePlaying) {
    widget.tracksModel()->setTrimIn(2);
    widget.tracksModel()->setTrimOut(8);
    // The spies are made anew in each pass, so their counts start at zero.
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing);
        env.window.playing = playing;
        QSignalSpy loop(&widget, &TimelineWidget::loopPlayback);
        QSignalSpy cursor(&widget, &TimelineWidget::updateTimelineCursor);
        // One millisecond past the trim end at 8 s.
        widget.onTimeCodeChanged(8001);
        ASSERT_EQ(loop.size(), playing ? 1 : 0);
        if (playing) {
            EXPECT_EQ(loop.first().at(0).toLongLong(), 2000);
            // While playing, the loop goes back to the trim start: 2 s, or 100 pixels.
            EXPECT_EQ(widget.position(), 100);
        }
        ASSERT_EQ(cursor.size(), 1);
        // In both cases the cursor is sent to 8 s, the trim end: 8 times 50 pixels.
        EXPECT_DOUBLE_EQ(cursor.first().at(0).toDouble(), 400.0);
    }
}

TEST_F(TimelineWidgetTest, ClipSlotsAndModeSwitches) {
    widget.removeClip(0);
    // Removing the clip in slot 0 still leaves one entry in the list; only removeAllClips empties
    // it, as checked further down.
    EXPECT_EQ(widget.tracksModel()->clips().size(), 1);
    addKeyframes();
    env.app()->setPreviewerMode(0);
    widget.onPreviewerModeChanged();
    EXPECT_EQ(widget.keyframeModel()->rowCount(), 0);
    env.app()->setPreviewerMode(1);
    widget.onPreviewerModeChanged();
    // Mode 0 empties the rows, but the keyframes themselves survive, so going back to mode 1
    // brings all five rows back.
    EXPECT_EQ(widget.keyframeModel()->rowCount(), 5);
    env.app()->setPreviewerMode(0);
    // 200 pixels are 4 s, which becomes the start of the second clip after the split.
    widget.setPosition(200);
    widget.splitClip();  // at 4 s
    ASSERT_EQ(widget.tracksModel()->clips().size(), 2);
    EXPECT_EQ(widget.tracksModel()->clips()[1].in, 4);
    // Made after the position was set to 200, so it counts only the one change that removing the
    // clips causes.
    QSignalSpy position(&widget, &TimelineWidget::positionChanged);
    widget.removeAllClips();
    EXPECT_EQ(widget.position(), 0);
    EXPECT_EQ(position.size(), 1);
    EXPECT_EQ(widget.keyframeModel()->rowCount(), 0);
    EXPECT_EQ(widget.tracksModel()->clips().size(), 0);
    widget.loadQml(true);
    EXPECT_NE(widget.quickWidget()->rootObject(), nullptr);
}

TEST_F(TimelineWidgetTest, ADotUnderThePlayheadTakesItsClickAndThePlayheadElsewhereStillDrags) {
    addKeyframes();
    // The playhead stands on the keyframe at 4 s, as it does right after adding it.
    widget.onTimeCodeChanged(4000);
    settle();
    mouse(QEvent::MouseButtonPress, QPoint(xOf(4000), kKeyframeY));
    EXPECT_FALSE(widget.draggingPlayHead());
    mouse(QEvent::MouseButtonRelease, QPoint(xOf(4000), kKeyframeY));
    EXPECT_EQ(env.app()->selectedKeyframe(), "point1");
    // Below the dots the playhead's line is grabbed as before.
    mouse(QEvent::MouseButtonPress, QPoint(xOf(4000), kTrackTop + 10));
    EXPECT_TRUE(widget.draggingPlayHead());
    mouse(QEvent::MouseButtonRelease, QPoint(xOf(4000), kTrackTop + 10));
    EXPECT_FALSE(widget.draggingPlayHead());
}

TEST_F(TimelineWidgetTest, TheTrimBandShowsOnlyOverFootageWithALength) {
    // True if at least one of the band's three parts is visible. Parts missing from the scene
    // count as hidden, so the check also holds if the scene drops them.
    const auto bandShown = [&] {
        bool shown = false;
        for (const char* name : {"trimCover", "trimInHandle", "trimOutHandle"}) {
            for (QQuickItem* item : items(widget, name)) shown = shown || item->isVisible();
        }
        return shown;
    };
    EXPECT_TRUE(bandShown());
    // No footage: the last trim range stays in the model but is not drawn.
    widget.removeAllClips();
    EXPECT_DOUBLE_EQ(widget.tracksModel()->trimOut(), 10.5);
    EXPECT_TRUE(waitFor([&] { return !bandShown(); }));
    EXPECT_TRUE(sceneShows("no_footage", [&](const QImage& image) {
        // A tolerance of 60 also rules out a paler or blended yellow at both ends of the old
        // range.
        return !near(image.pixel(kPadding + 2, kTrackTop + 18), kYellow, 60) &&
               !near(image.pixel(xOf(10500), kTrackTop + 18), kYellow, 60);
    }));
    // A still has no length either.
    widget.addClip(0, vel_testing::footage("still"));
    EXPECT_EQ(widget.tracksModel()->tracksAreaLength(), 0);
    EXPECT_TRUE(waitFor([&] { return !bandShown(); }));
    widget.addClip(0, clip);
    EXPECT_TRUE(waitFor(bandShown));
}

// A dot dragged by the mouse lands on a frame's time; dragged onto a neighbour it stops with both
// dots in sight, and each is taken by a click on it.
TEST_F(TimelineAtThirtyFpsTest, ADraggedDotLandsOnAFrameAndLeavesItsNeighboursInSightAndReach) {
    addKeyframes();
    // Rounds a time to its nearest frame and back to whole milliseconds; only a frame's own time
    // comes back unchanged. 5399 gives frame 162, which is 5400, so it is off the frames, while
    // 5400 is on one.
    const auto onFrame = [](int64_t t) { return t == std::llround(std::llround(t * 30 / 1000.0) * 1000 / 30.0); };
    const auto timeOf = [&](const QString& name) {
        for (const auto& row : widget.keyframeModel()->rows()) {
            if (row.name == name) return row.inTime;
        }
        // No keyframe has a negative time, so a missing name cannot be mistaken for a row.
        return int64_t(-1);
    };
    const auto click = [&](int64_t timeMs) {
        mouse(QEvent::MouseButtonPress, QPoint(xOf(timeMs), kKeyframeY));
        mouse(QEvent::MouseButtonRelease, QPoint(xOf(timeMs), kKeyframeY));
    };

    // Between the neighbours, off the frames: 5.399 s under the mouse.
    drag(QPoint(xOf(4000), kKeyframeY), QPoint(xOf(5399), kKeyframeY));
    ASSERT_TRUE(waitFor([&] { return timeOf("point1") != 4000; }));
    EXPECT_TRUE(onFrame(timeOf("point1"))) << timeOf("point1");
    // A pixel is 20 ms and a frame about 33 ms, so the dot cannot land exactly under the mouse; 40
    // ms leaves room for both roundings.
    EXPECT_NEAR(timeOf("point1"), 5399, 40);

    const struct {
        const char* what;
        int64_t to;
        const char* neighbour;
    } drags[] = {{"onto and past the later neighbour", 9000, "point2"},
                 {"onto and past the earlier neighbour", 0, "point0"}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.what);
        // Read in each pass, because the second drag starts where the first one left the dot.
        const int64_t from = timeOf("point1");
        drag(QPoint(xOf(from), kKeyframeY), QPoint(xOf(d.to), kKeyframeY));
        ASSERT_TRUE(waitFor([&] { return timeOf("point1") != from; }));
        const int64_t dragged = timeOf("point1");
        const int64_t neighbour = timeOf(d.neighbour);
        EXPECT_TRUE(onFrame(dragged)) << dragged;
        // The dots, 8 pixels wide, do not overlap.
        EXPECT_GE(std::abs(xOf(dragged) - xOf(neighbour)), 9) << dragged << " beside " << neighbour;
        ASSERT_TRUE(waitFor([&] { return items(widget, "keyframeMarker").size() == 5; }));
        // The dragged one is selected and drawn pink, the neighbour yellow beside it.
        EXPECT_TRUE(sceneShows(QString("dragged_beside_%1").arg(d.neighbour), [&](const QImage& image) {
            return near(image.pixel(xOf(dragged), kKeyframeY), kPink) &&
                   near(image.pixel(xOf(neighbour), kKeyframeY), kYellow);
        }));
        // The neighbour is clicked first: the dragged dot is already selected, so its own click
        // proves something only after the selection has moved away.
        click(neighbour);
        EXPECT_EQ(env.app()->selectedKeyframe(), d.neighbour);
        click(dragged);
        EXPECT_EQ(env.app()->selectedKeyframe(), "point1");
    }
}

}  // namespace
