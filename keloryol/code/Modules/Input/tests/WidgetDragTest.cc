//------------------------------------------------------------------------------
//  WidgetDragTest.cc
//  Scripted mouse drags on an OryolWidget reach the App's render thread as
//  the exact event sequence from press to fling.
//------------------------------------------------------------------------------
#include "Core/App.h"
#include "Core/private/qt/OryolWidget.h"
#include "Gfx/Gfx.h"
#include "Input/Input.h"
#include "QtTestEnvironment.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <vector>

using namespace Oryol;
using T = InputEvent::TypeCode;

namespace {

// the widget is scaled by two so that the pixel-ratio mapping is part of the
// path; Qt reads the factor when the program's QApplication is made
const bool scaledByTwo = qputenv("QT_SCALE_FACTOR", "2");
::testing::Environment* const qtEnv = vel_testing::AddQtTestEnvironment("oryol_input_qt_tests");

/// records every input event on the render thread
class RecordingApp : public App {
public:
    AppState::Code OnInit() override {
        // the framebuffer's pixel ratio comes from the display attributes
        this->gfx()->Setup(GfxSetup::Window(320, 240, "input"));
        // Input is subscribed to on the same thread that later dispatches, which offThread checks
        // for each event.
        this->input()->Setup(this->GetAppContext());
        this->subscription = this->input()->SubscribeEvents([this](const InputEvent& e) {
            // The render thread appends while the test thread copies the vector in take, so both
            // hold the mutex.
            std::lock_guard<std::mutex> lock(this->mutex);
            this->events.push_back(e);
            this->offThread += this->IsInsideRenderThread() ? 0 : 1;
        });
        // Set last, so that a test that sees ready can send events without losing any to a missing
        // subscription.
        this->ready = true;
        return AppState::Running;
    }
    AppState::Code OnRunning() override { return AppState::Running; }
    // Undoes OnInit in reverse: the subscription goes while the input module still exists, and
    // graphics goes after input, which reads its pixel ratio.
    AppState::Code OnCleanup() override {
        this->input()->UnsubscribeEvents(this->subscription);
        this->input()->Discard();
        this->gfx()->Discard();
        return App::OnCleanup();
    }
    // Polls until count events are there or the time is up, and returns a copy. After a timeout
    // the list is shorter than asked for, so the caller has to check its size.
    std::vector<InputEvent> take(size_t count, int timeoutMs) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            {
                // The inner block releases the lock before the wait; otherwise the render thread
                // could hardly record anything.
                std::lock_guard<std::mutex> lock(this->mutex);
                if (this->events.size() >= count || timer.elapsed() > timeoutMs) {
                    return this->events;
                }
            }
            // Keeps the widget served while waiting, since the test has no running Qt event loop.
            QApplication::processEvents();
            QThread::msleep(5);
        }
    }

    // Written by the render thread and polled by the test thread, hence atomic.
    std::atomic<bool> ready{false};
    int offThread = 0;

private:
    std::mutex mutex;
    std::vector<InputEvent> events;
    int subscription = 0;
};

// Delivers the event synchronously. Button is the one that changed and held the state after the
// event, so a move passes NoButton with the left button held, and a release passes nothing held.
void
sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // anonymous namespace

//------------------------------------------------------------------------------
TEST(OryolWidgetInput, ScriptedDragEndsInFling) {
    OryolWidget widget;
    widget.setGeometry(0, 0, 320, 240);
    RecordingApp app;
    widget.SetRenderer(&app);
    widget.show();
    app.StartMainLoop();

    QElapsedTimer timer;
    timer.start();
    // The App stays blocked until the widget has its GL context, which needs Qt events to be
    // processed here, so a plain sleep would only time out.
    while (!app.ready && timer.elapsed() < 10000) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    ASSERT_TRUE(app.ready) << "the App never left its Blocked state";
    // Without the scale factor every expected position below would be off by two.
    ASSERT_EQ(2.0, widget.devicePixelRatioF());

    // press at (20, 30), eight moves of 10 px, 10 ms apart, release where the last move ended
    sendMouse(&widget, QEvent::MouseButtonPress, QPoint(20, 30), Qt::LeftButton, Qt::LeftButton);
    const int numMoves = 8;
    for (int i = 1; i <= numMoves; i++) {
        // The pauses give the samples distinct times, from which the fling velocity is computed.
        QThread::msleep(10);
        sendMouse(&widget, QEvent::MouseMove, QPoint(20 + 10 * i, 30), Qt::NoButton, Qt::LeftButton);
    }
    QThread::msleep(10);
    sendMouse(&widget, QEvent::MouseButtonRelease, QPoint(20 + 10 * numMoves, 30), Qt::LeftButton, Qt::NoButton);

    // down, (move, pan) per move, up, pan end, fling
    const size_t expectedCount = 1 + 2 * numMoves + 3;
    const std::vector<InputEvent> events = app.take(expectedCount, 5000);
    // The renderer is detached and the loop stopped before offThread is read, so the render thread
    // no longer writes to it.
    widget.RemoveRenderer();
    app.StopMainLoop();

    ASSERT_EQ(expectedCount, events.size());
    EXPECT_EQ(0, app.offThread);
    // framebuffer pixels: twice the widget's
    const glm::vec2 start(40, 60);
    size_t n = 0;
    EXPECT_EQ(T::MouseButtonDown, events[n].Type);
    EXPECT_EQ(MouseButton::Left, events[n].Button);
    n++;
    for (int i = 1; i <= numMoves; i++) {
        // Widget x of 20 + 10 * i doubled: the first move lands at 60, the eighth at 200.
        const glm::vec2 pos(40 + 20 * i, 60);
        EXPECT_EQ(T::MouseMove, events[n].Type) << i;
        EXPECT_EQ(pos, events[n].Position) << i;
        EXPECT_EQ(glm::vec2(20, 0), events[n].Movement) << i;
        n++;
        EXPECT_EQ(i == 1 ? T::PanningStarted : T::Panning, events[n].Type) << i;
        EXPECT_EQ(pos, events[n].TouchPosition[0]) << i;
        EXPECT_EQ(start, events[n].TouchStartPosition[0]) << i;
        // The event that starts the pan reports no movement, although its position is already 20
        // px from the start; later ones carry the step since the last move.
        EXPECT_EQ(i == 1 ? glm::vec2(0) : glm::vec2(20, 0), events[n].TouchMovement[0]) << i;
        n++;
    }
    const glm::vec2 end(40 + 20 * numMoves, 60);
    EXPECT_EQ(T::MouseButtonUp, events[n].Type);
    EXPECT_EQ(MouseButton::Left, events[n].Button);
    n++;
    // The release happens where the last move ended, so no further MouseMove or Panning comes
    // before the end of the pan.
    EXPECT_EQ(T::PanningEnded, events[n].Type);
    EXPECT_EQ(end, events[n].TouchPosition[0]);
    EXPECT_EQ(start, events[n].TouchStartPosition[0]);
    n++;
    EXPECT_EQ(T::Fling, events[n].Type);
    EXPECT_EQ(start, events[n].FlingStartPosition[0]);
    EXPECT_EQ(end, events[n].FlingEndPosition[0]);
    // The nominal speed is 20 px per 10 ms, or 2000 px/s, but sleeps can run long on a busy
    // machine, so only a low bound is checked. The y velocity is exactly zero because y never
    // changes.
    EXPECT_GT(events[n].Velocity.x, 100.0f);
    EXPECT_EQ(0.0f, events[n].Velocity.y);
    // times rise from press to fling
    for (size_t i = 1; i < events.size(); i++) {
        // Equal times are allowed, as one mouse event can produce several input events.
        EXPECT_GE(events[i].Time, events[i - 1].Time) << i;
    }
}
