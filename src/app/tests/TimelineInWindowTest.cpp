// The timeline in the window: the trim handles dragged by the mouse.
#include <QApplication>
#include <QMouseEvent>
#include <QQuickWidget>

#include "EditCommandsFixture.h"
#include "models/TimelineQuickWidget.h"

namespace vel_testing {
namespace {

// The offset xOf() adds to a track position to get an x in the quick widget.
constexpr int kPadding = 24;
constexpr int kTrackMiddle = 30 + 32 + 36;

class TimelineInWindowTest : public EditCommandsTest {
protected:
    QQuickWidget* quick() { return timeline()->timelineWidget()->quickWidget(); }
    void mouse(QEvent::Type type, QPoint where) {
        // Qt reports the buttons still held after the event, so a release carries none while a
        // press and a move carry the left one. The button that caused the event is none for a
        // move.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, where, quick()->mapToGlobal(where),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(quick(), &event);
    }
    void drag(QPoint from, QPoint to) {
        mouse(QEvent::MouseButtonPress, from);
        // Ten even steps, the last exactly on the target: a drag of 50 pixels moves 5 at a time. A
        // single jump would not look like a hand moving the handle.
        for (int i = 1; i <= 10; ++i) mouse(QEvent::MouseMove, from + (to - from) * i / 10);
        mouse(QEvent::MouseButtonRelease, to);
    }
    int xOf(int64_t timeMs) { return kPadding + int(tracks()->timeMs2Position(timeMs)); }
};

TEST_F(TimelineInWindowTest, TrimHandlesUnderThePlayheadAreDraggedByTheirMiddle) {
    const Made clip = make(folder.filePath("clip"), true);
    open(clip.path, true);
    pause();
    // The playhead on a trim point stands over most of that handle.
    const struct {
        const char* what;
        const char* jump;
        bool in;
        int64_t to;
    } drags[] = {
        {"trim in, the playhead at the start", "action_jump_to_start", true, 500},
        {"trim out, the playhead at the end", "action_jump_to_end", false, 1500},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.what);
        {
            // The spy exists before the jump is triggered, so a seek that completes at once is
            // counted too.
            QSignalSpy done(canvas(), &studio::PlayerCanvas::playerSeekCompleted);
            action(d.jump)->trigger();
            ASSERT_TRUE(PumpUntil([&] { return done.count() > 0; }));
        }
        pause();
        // A disabled widget takes no mouse input, so the drag waits for the timeline to be
        // enabled.
        ASSERT_TRUE(PumpUntil([&] { return timeline()->timelineWidget()->isEnabled(); }));
        quick()->grabFramebuffer();
        // Trim points are in seconds and xOf() takes milliseconds, hence the factor 1000. The
        // press lands 4 pixels outside the trimmed range, left of the in point or right of the out
        // point.
        const int handleMiddle =
            d.in ? xOf(int64_t(tracks()->trimIn() * 1000)) - 4 : xOf(int64_t(tracks()->trimOut() * 1000)) + 4;
        // The distance between the two trim positions, not from the press to the target, so the 4
        // pixels between pointer and trim point are kept during the drag.
        const int shift =
            xOf(d.to) - (d.in ? xOf(int64_t(tracks()->trimIn() * 1000)) : xOf(int64_t(tracks()->trimOut() * 1000)));
        drag(QPoint(handleMiddle, kTrackMiddle), QPoint(handleMiddle + shift, kTrackMiddle));
        // The handle follows the pointer once it has moved by the drag threshold.
        EXPECT_TRUE(PumpUntil([&] {
            // The handle may stop short of the target but not pass it: trim in ends above 0 and at
            // most at 0.5 s, trim out below 2.0 and at least at 1.5 s.
            return d.in ? tracks()->trimIn() > 0 && tracks()->trimIn() <= d.to / 1000.0
                        : tracks()->trimOut() < 2.0 && tracks()->trimOut() >= d.to / 1000.0;
        })) << tracks()->trimIn()
            << " " << tracks()->trimOut();
    }
}

}  // namespace
}  // namespace vel_testing
