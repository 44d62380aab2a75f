// OpenGL side of the runtime: surface pool, bridge and widget (Qt xcb platform, real GL).
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QSurfaceFormat>
#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <vector>
#include "Core/App.h"
#include "Core/private/qt/OryolWidget.h"
#include "Core/private/qt/qtBridge.h"
#include "Core/private/qt/qtPlatform.h"
#include "QtTestEnvironment.h"
#include "TestUtil.h"

using namespace Oryol;
using Oryol::_priv::qtBridge;

namespace {

// one QApplication for the program, set up as a program's main does
::testing::Environment* const qtEnv = vel_testing::AddQtTestEnvironment("oryol_core_gl_tests");

// Waits for a condition while the GUI thread keeps handling events; a plain wait would stop the
// repaints that most conditions depend on.
bool
pumpUntil(const std::function<bool()>& cond, int timeoutMs = 15000) {
    return vel_testing::PumpUntil(cond, timeoutMs);
}

// frame n is drawn as red n % 256, green n / 256, blue 128
QRgb
frameColour(int n) {
    // Frame 300 becomes red 44, green 1, blue 128. The numbers stay distinct up to 65535, after
    // which the colours repeat.
    return qRgb(n % 256, (n / 256) % 256, 128);
}
int
frameOf(QRgb c) {
    // Undoes the encoding, so red 44 and green 1 give 44 + 256 = 300. A blue other than 128 means
    // the pixel does not come from a numbered frame, and the answer is -1.
    return qBlue(c) == 128 ? qRed(c) + 256 * qGreen(c) : -1;
}

// clear the bridge's back framebuffer to a colour and present it (bridge context current)
void
drawAndPresent(qtBridge* bridge, QRgb colour) {
    QOpenGLFunctions_3_3_Core* gl = bridge->glFunctions();
    // The record is fetched for each frame because presenting swaps the buffers, and a resize may
    // have changed the size since the last one.
    const qtBridge::FBO back = bridge->fboRecord(false);
    bridge->bindBackFramebuffer();
    gl->glViewport(0, 0, back.width, back.height);
    gl->glClearColor(qRed(colour) / 255.0f, qGreen(colour) / 255.0f, qBlue(colour) / 255.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    bridge->present();
}

// read one pixel of the front frame as the widget would see it
QRgb
frontPixel(qtBridge* bridge, int x, int y) {
    QOpenGLFunctions_3_3_Core* gl = bridge->glFunctions();
    GLuint fb = 0, tex = 0;
    int w = 0, h = 0;
    if (!bridge->lockFrontFramebuffer(&fb, &tex, &w, &h)) {
        // 0 has alpha 0 while qRgb sets alpha to 255, so a missing front frame never equals an
        // expected colour, not even black.
        return 0;
    }
    unsigned char px[4] = {0, 0, 0, 0};
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    gl->glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // The pixel is read before this call, since the lock is what keeps the front frame in place
    // during the read. The early return above needs no unlock because nothing was locked.
    bridge->unlockFrontFramebuffer();
    return qRgb(px[0], px[1], px[2]);
}

// draws a colour that changes every frame on its own render thread, like a display manager would
class ColourApp : public App {
public:
    // Runs only once the bridge knows the widget's context; the assertion holds the main loop to
    // that order. The display is created here rather than in a constructor so that it belongs to
    // the thread that draws.
    AppState::Code OnInit() override {
        qtBridge* b = this->GetBridge();
        o_assert(b->isGLInited());
        b->createDisplay(qtBridge::DisplayParam());
        return AppState::Running;
    }
    AppState::Code OnRunning() override {
        qtBridge* b = this->GetBridge();
        int w = 0, h = 0;
        double ratio = 1.0;
        b->getSize(&w, &h, &ratio);
        const qtBridge::FBO back = b->fboRecord(false);
        // The bridge only notes a new widget size. The framebuffers follow here, on the render
        // thread and between two frames, so no frame is drawn into buffers of changing size.
        if (w != back.width || h != back.height) {
            b->resizeFBOs(w, h);
        }
        const int n = this->frames;
        drawAndPresent(b, frameColour(n));
        // Raised only after the frame was presented, so a reader who sees 10 knows that frames 0
        // to 9 have been handed over.
        this->frames = n + 1;
        this->drewOn = std::this_thread::get_id();
        return AppState::Running;
    }
    // The counterpart of OnInit: the display goes away on the render thread before the base class
    // finishes the cleanup.
    AppState::Code OnCleanup() override {
        this->GetBridge()->destroyDisplay();
        return App::OnCleanup();
    }
    std::atomic<int> frames{0};
    std::thread::id drewOn;
};

class CountingWidget : public OryolWidget {
public:
    std::atomic<int> paints{0};

protected:
    void paintGL() override {
        OryolWidget::paintGL();
        // Counted after the base class has painted, so a count of 1 means that one paint is
        // complete.
        this->paints++;
    }
};

} // namespace

//------------------------------------------------------------------------------
TEST(Platform, DefaultFormatIsCore33WithDepth24AndSetUpRunsOnce) {
    const QSurfaceFormat f = QSurfaceFormat::defaultFormat();
    EXPECT_EQ(f.depthBufferSize(), 24);
    EXPECT_EQ(f.majorVersion(), 3);
    EXPECT_EQ(f.minorVersion(), 3);
    EXPECT_EQ(f.profile(), QSurfaceFormat::CoreProfile);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity));

    QSurfaceFormat other = f;
    // A depth of 16 serves as a marker: if the set-up ran a second time it would put 24 back. The
    // saved format is restored at the end because it is global and later tests create contexts
    // with it.
    other.setDepthBufferSize(16);
    QSurfaceFormat::setDefaultFormat(other);
    PlatformPreSetup();
    EXPECT_EQ(QSurfaceFormat::defaultFormat().depthBufferSize(), 16);
    QSurfaceFormat::setDefaultFormat(f);
}

TEST(Platform, PoolLendsFifteenSurfacesThenNone) {
    std::vector<QOffscreenSurface*> taken;
    for (int i = 0; i < NumOffscreenSurfaces; i++) {
        taken.push_back(AcquireOffscreenSurface());
        ASSERT_NE(taken.back(), nullptr);
        EXPECT_TRUE(taken.back()->isValid());
    }
    // A set drops duplicates, so 15 entries prove that no surface was lent twice.
    EXPECT_EQ(std::set<QOffscreenSurface*>(taken.begin(), taken.end()).size(), 15u);
    EXPECT_EQ(AcquireOffscreenSurface(), nullptr);
    // With all surfaces still out, a repeated set-up that added new ones would show at once as a
    // successful acquire.
    PlatformSetup(); // no second set of surfaces
    EXPECT_EQ(AcquireOffscreenSurface(), nullptr);
    // The pool is shared by the whole program, so whatever is kept here would be missing in later
    // tests.
    for (QOffscreenSurface* s : taken) {
        ReleaseOffscreenSurface(s);
    }
}

TEST(Platform, AReleasedSurfaceIsLentAgainLast) {
    QOffscreenSurface* first = AcquireOffscreenSurface();
    ReleaseOffscreenSurface(first);
    QOffscreenSurface* second = AcquireOffscreenSurface();
    // A returned surface goes behind the free ones, so the next acquire gets a different one. This
    // relies on at least one other surface being free.
    EXPECT_NE(first, second);
    ReleaseOffscreenSurface(second);
}

//------------------------------------------------------------------------------
namespace {
struct CountingListener : public qtBridge::UpdateListener {
    int calls = 0;
    void onContentUpdate() override { calls++; }
};

// a bridge driven on this thread, with a plain context standing in for the widget's
struct BridgeFixture : public ::testing::Test {
    App app;
    // Taken from the app declared just above; the order of the two members matters for this
    // initialiser.
    qtBridge* bridge = app.GetBridge();
    QOpenGLContext widgetContext;
    void SetUp() override {
        ASSERT_TRUE(widgetContext.create());
        EXPECT_FALSE(bridge->isGLInited());
        // Stands in for what a widget reports once its GL is ready: the context to share with, the
        // size 64 x 48 and the pixel ratio.
        bridge->notifyGLInited(&widgetContext, 64, 48, 1.0);
        EXPECT_TRUE(bridge->isGLInited());
    }
    void TearDown() override { bridge->destroyDisplay(); }
};
} // namespace

TEST_F(BridgeFixture, PresentSwapsAndTheGuiSideGetsTheNewestFrame) {
    bridge->createDisplay(qtBridge::DisplayParam());
    GLuint fb = 0, tex = 0;
    int w = 0, h = 0;
    // A display alone is not enough: until a first frame has been presented there is no front
    // frame to lock.
    EXPECT_FALSE(bridge->lockFrontFramebuffer(&fb, &tex, &w, &h));
    CountingListener listener, other;
    bridge->addUpdateListener(&listener);
    // Adding the same listener again must have no effect, and neither must removing one that was
    // never added. Two presents therefore give 2 calls below, where a double entry would give 4.
    bridge->addUpdateListener(&listener);
    bridge->removeUpdateListener(&other);

    drawAndPresent(bridge, qRgb(255, 0, 0));
    EXPECT_EQ(frontPixel(bridge, 10, 10), qRgb(255, 0, 0));
    drawAndPresent(bridge, qRgb(0, 255, 0));
    EXPECT_TRUE(bridge->fboRecord(true).ready);
    EXPECT_TRUE(bridge->fboRecord(false).ready);
    // The far corner of the 64 x 48 frame, which shows that the clear covered the full area.
    EXPECT_EQ(frontPixel(bridge, 63, 47), qRgb(0, 255, 0));
    EXPECT_EQ(listener.calls, 2);

    ASSERT_TRUE(bridge->lockFrontFramebuffer(&fb, &tex, &w, &h));
    bridge->unlockFrontFramebuffer();
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(fb, bridge->fboRecord(true).framebuffer);
    EXPECT_EQ(tex, bridge->fboRecord(true).texture);

    OryolTest::LogCapture log;
    // The lock was already given back above, so this extra call finds nothing to release and only
    // logs.
    bridge->unlockFrontFramebuffer();
    EXPECT_EQ(log.Count("front framebuffer not locked, no need unlock!\n"), 1);
}

TEST_F(BridgeFixture, MultisampledFramesAreResolvedIntoTheTexture) {
    qtBridge::DisplayParam p;
    p.samples = 4;
    bridge->createDisplay(p);
    drawAndPresent(bridge, qRgb(0, 0, 255));
    const qtBridge::FBO front = bridge->fboRecord(true);
    EXPECT_NE(front.msaaColorBuffer, 0u);
    GLuint fb = 0, tex = 0;
    int w = 0, h = 0;
    ASSERT_TRUE(bridge->lockFrontFramebuffer(&fb, &tex, &w, &h));
    bridge->unlockFrontFramebuffer();
    // glReadPixels cannot read from a multisampled framebuffer, so the lock has to hand out the
    // resolved one, whose texture holds the finished image.
    EXPECT_EQ(fb, front.resolveFramebuffer);
    EXPECT_EQ(tex, front.texture);
    EXPECT_EQ(frontPixel(bridge, 32, 24), qRgb(0, 0, 255));
}

TEST_F(BridgeFixture, ResizeKeepsShowingTheLastImageStretched) {
    bridge->createDisplay(qtBridge::DisplayParam());
    drawAndPresent(bridge, qRgb(255, 0, 255));
    bridge->resize(128, 96, 2.0);
    int w = 0, h = 0;
    double ratio = 0.0;
    bridge->getSize(&w, &h, &ratio);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 96);
    EXPECT_EQ(ratio, 2.0);
    // resize() above changed just the noted size and ratio; this call rebuilds the buffers. The
    // front one stays ready because the old image is carried over, while the back one is not ready
    // until something is drawn into it.
    bridge->resizeFBOs(w, h);
    const qtBridge::FBO front = bridge->fboRecord(true);
    EXPECT_TRUE(front.ready);
    EXPECT_EQ(front.width, 128);
    EXPECT_FALSE(bridge->fboRecord(false).ready);
    // This pixel lies outside the old 64 x 48 area, so the colour can only be there if the image
    // was scaled and not merely copied into a corner.
    EXPECT_EQ(frontPixel(bridge, 127, 95), qRgb(255, 0, 255));
    drawAndPresent(bridge, qRgb(10, 20, 30));
    EXPECT_EQ(frontPixel(bridge, 127, 95), qRgb(10, 20, 30));
}

TEST_F(BridgeFixture, ASecondWidgetOfTheSameShareGroupIsReused) {
    OryolTest::LogCapture log;
    QOpenGLContext sibling;
    sibling.setShareContext(&widgetContext);
    ASSERT_TRUE(sibling.create());
    // The second context shares objects with the first, so the bridge keeps what it has and takes
    // over only the new size. Creating the display afterwards must still work.
    bridge->notifyGLInited(&sibling, 32, 32, 1.0);
    EXPECT_EQ(log.Count("reuse opengl context as it share in the same context group\n"), 1);
    int w = 0, h = 0;
    double ratio = 0.0;
    bridge->getSize(&w, &h, &ratio);
    EXPECT_EQ(w, 32);
    bridge->createDisplay(qtBridge::DisplayParam());
}

TEST_F(BridgeFixture, AnAppWhoseBridgeKnowsGLAtTheFirstTickEntersInitWithoutBlocking) {
    OryolTest::LogCapture log;
    // The fixture has already told the bridge about GL, so the first tick finds it ready and the
    // app goes from Init to Running without passing through Blocked.
    app.StartMainLoop();
    ASSERT_TRUE(pumpUntil([&] { return log.Count("<= App::StartMainLoopForWindowApp()\n") == 1; }));
    app.StopMainLoop();
    EXPECT_EQ(log.Count("App::onFrame(): state 'Init' is blocked, switching to Blocked state!\n"), 0);
    const std::vector<std::string> states = {
        "App::onFrame(): Switching to app state 'Init'\n", "App::onFrame(): Switching to app state 'Running'\n",
        "App::onFrame(): Switching to app state 'Cleanup'\n", "App::onFrame(): Switching to app state 'Destroy'\n"};
    // Compares order as well as content: each of the four states is entered once, and Cleanup
    // comes before Destroy.
    EXPECT_EQ(log.Only(states), states);
}

//------------------------------------------------------------------------------
TEST(OryolWidget, ShowsTheColourThatTheAppDrawsOnItsRenderThread) {
    OryolTest::LogCapture log;
    CountingWidget widget;
    widget.resize(160, 120);
    widget.show();
    // A finished paint proves that the widget's GL is up, which the immediate attachment below
    // depends on.
    ASSERT_TRUE(pumpUntil([&] { return widget.paints >= 1; }));

    ColourApp* app = new ColourApp();
    app->StartMainLoop();
    widget.SetRenderer(app); // GL is ready: attached at once
    // The app is given the context that the widget itself shares with, not the widget's own one,
    // which stays in use on the GUI thread.
    EXPECT_EQ(app->GetAppContext()->GetPlatformData()->shareContext, widget.context()->shareContext());
    ASSERT_TRUE(pumpUntil([&] { return app->frames >= 10 && widget.paints >= 3; }));
    EXPECT_EQ(log.Count("App::onFrame(): Switching to app state 'Init'\n"), 1);
    EXPECT_EQ(log.Count("create shared context OK\n"), 1);

    const QImage first = widget.grabFramebuffer();
    ASSERT_EQ(first.width(), 160);
    ASSERT_EQ(first.height(), 120);
    // Reads from the middle of the image which frame the widget showed. The number must be one
    // already drawn, and the two corners below must show the same frame, so a mix of two frames
    // would fail.
    const int n = frameOf(first.pixel(80, 60));
    EXPECT_GE(n, 0);
    EXPECT_LT(n, app->frames.load());
    // the whole widget shows that one frame
    EXPECT_EQ(first.pixel(0, 0), frameColour(n));
    EXPECT_EQ(first.pixel(159, 119), frameColour(n));

    // the colour changes from frame to frame (waiting for the widget, not for a frame count: a
    // loaded machine may draw several frames before the widget repaints)
    int m = n;
    // Each poll grabs the widget again and leaves the frame number in m, so the loop ends at the
    // first image newer than n.
    EXPECT_TRUE(pumpUntil([&] {
        m = frameOf(widget.grabFramebuffer().pixel(80, 60));
        return m > n;
    }));
    EXPECT_GT(m, n);

    // The widget lets go of the app first, then the render thread is stopped, and only then is the
    // app deleted. Reading drewOn also has to wait until that thread has stopped writing it.
    widget.RemoveRenderer();
    app->StopMainLoop();
    EXPECT_NE(app->drewOn, std::this_thread::get_id());
    delete app;
}

TEST(OryolWidget, ARendererSetBeforeShowIsAttachedByTheFirstResize) {
    ColourApp* app = new ColourApp();
    app->StartMainLoop();
    OryolWidget widget;
    widget.resize(100, 80);
    widget.SetRenderer(app);
    // The widget has no GL context before it is shown, so the renderer is only remembered and the
    // bridge knows nothing yet.
    EXPECT_FALSE(app->GetBridge()->isGLInited());
    widget.show();
    ASSERT_TRUE(pumpUntil([&] { return app->frames >= 3; }));
    // The buffers have the widget's width of 100, so the size reached the bridge along with the
    // late attachment.
    EXPECT_EQ(app->GetBridge()->fboRecord(true).width, 100);
    EXPECT_EQ(frameOf(widget.grabFramebuffer().pixel(50, 40)) >= 0, true);

    // a second SetRenderer detaches instead of attaching
    ColourApp other;
    widget.SetRenderer(&other);
    // The call clears the old renderer without taking the new one, so switching renderers takes
    // two calls.
    EXPECT_EQ(widget.GetRenderer(), nullptr);
    app->StopMainLoop();
    delete app;
}

//------------------------------------------------------------------------------
namespace {
// Notes each forwarded event as a letter for mouse or key plus the type number, so one list shows
// the order across both kinds.
struct RecordingInput : public _priv::qtInputMgr {
    std::vector<std::pair<char, int>> events;
    void onMouseEvent(int type, QInputEvent*) override { events.emplace_back('m', type); }
    void onKeyEvent(int type, QKeyEvent*) override { events.emplace_back('k', type); }
};
// Qt offers an event that a child ignores to its parent, so this list shows what the GL widget
// lets through. The handlers do not call the base class, which would ignore the event again.
struct ParentWidget : public QWidget {
    std::vector<QEvent::Type> got;
    void mousePressEvent(QMouseEvent* e) override { got.push_back(e->type()); }
    void mouseReleaseEvent(QMouseEvent* e) override { got.push_back(e->type()); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { got.push_back(e->type()); }
    void mouseMoveEvent(QMouseEvent* e) override { got.push_back(e->type()); }
    void wheelEvent(QWheelEvent* e) override { got.push_back(e->type()); }
    void keyPressEvent(QKeyEvent* e) override { got.push_back(e->type()); }
    void keyReleaseEvent(QKeyEvent* e) override { got.push_back(e->type()); }
};
} // namespace

TEST(OryolWidget, ForwardsInputThroughTheBridgeAndPassesClicksAndKeysOnToItsParent) {
    App app;
    RecordingInput input;
    app.GetBridge()->setInputMgr(&input);
    ParentWidget parent;
    // The parent owns the widget and deletes it, so there is no delete in this test.
    OryolWidget* widget = new OryolWidget(&parent);
    widget->resize(40, 40);
    parent.resize(60, 60);
    parent.show();
    // initializeGL switches mouse tracking on, so moves arrive without a pressed button
    ASSERT_TRUE(pumpUntil([&] { return widget->isValid(); }));
    EXPECT_TRUE(widget->hasMouseTracking());
    widget->SetRenderer(&app);
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QWheelEvent wheel(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QKeyEvent keyDown(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QKeyEvent keyUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, which is why events on the stack
    // will do and the results can be compared right after the loop.
    for (QEvent* e : std::vector<QEvent*>{&press, &move, &release, &dbl, &wheel, &keyDown, &keyUp}) {
        QApplication::sendEvent(widget, e);
    }
    // The numbers are the bridge's own codes, not Qt's: for the mouse 0 press, 1 release, 2 double
    // click, 3 move and 4 wheel, for keys 0 press and 1 release. The list follows the order of
    // sending, so move (3) comes before release (1).
    EXPECT_EQ(input.events,
              (std::vector<std::pair<char, int>>{{'m', 0}, {'m', 3}, {'m', 1}, {'m', 2}, {'m', 4}, {'k', 0}, {'k', 1}}));
    // Four of the seven events go on to the parent; move, double click and wheel stop at the
    // widget.
    EXPECT_EQ(parent.got, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::KeyPress,
                                                     QEvent::KeyRelease}));
    // without an input manager nothing is forwarded
    app.GetBridge()->setInputMgr(nullptr);
    QApplication::sendEvent(widget, &move);
    // Still the seven from before: the extra move was not recorded, and sending it without a
    // manager did no harm.
    EXPECT_EQ(input.events.size(), 7u);
    widget->RemoveRenderer();
}
