//------------------------------------------------------------------------------
//  The graphics module in Qt mode: an App renders the test scene on its
//  render thread into the bridge's framebuffers, an OryolWidget shows it,
//  and a resize of the widget reaches the display manager.
//------------------------------------------------------------------------------
#include <gtest/gtest.h>
#include <QImage>
#include <atomic>
#include <mutex>
#include <vector>
#include "Core/App.h"
#include "Core/private/qt/OryolWidget.h"
#include "Core/tests/TestUtil.h"
#include "Core/private/qt/qtBridge.h"
#include "Gfx/Gfx.h"
#include "Gfx/OffscreenEnv.h"
#include <QOpenGLContext>
#include "gfxTestEnv.h"
#include "gfxTestScene.h"

using namespace Oryol;
using namespace gfxTest;

namespace {

// Runs the renderer inside a Qt widget and checks what arrives on screen. The test thread owns the
// widget and pumps the Qt event loop, while the App callbacks draw the scene and publish their
// progress through atomics and a locked event list. The test waits on those values before it grabs
// pixels, so each grab follows frames of the expected size. At the end the widget lets go of the
// renderer first, then the loop stops, and only then is the App deleted.
class SceneApp : public App {
public:
    AppState::Code OnInit() override {
        this->gfx()->Setup(GfxSetup::Window(64, 64, "scene"));
        // Stored instead of asserted here. The test reads this plain bool only after it has seen
        // the atomic frame count rise, which happens after this write.
        this->created = this->scene.Create(this->gfx());
        this->gfx()->Subscribe([this](const GfxEvent& event) {
            std::lock_guard<std::mutex> lock(this->mutex);
            this->events.push_back(event);
        });
        return AppState::Running;
    }
    AppState::Code OnRunning() override {
        Gfx* gfx = this->gfx();
        gfx->BeginPass(PassAction::Clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f)));
        this->scene.Draw(gfx);
        gfx->EndPass();
        gfx->CommitFrame();
        // The width is stored before the frame count goes up, so a thread that sees the new count
        // also sees the width of that frame or a later one.
        this->width = gfx->DisplayAttrs().FramebufferWidth;
        this->frames++;
        return AppState::Running;
    }
    // The scene goes first because its Destroy still calls into Gfx, which Discard shuts down.
    AppState::Code OnCleanup() override {
        this->scene.Destroy(this->gfx());
        this->gfx()->Discard();
        return App::OnCleanup();
    }
    std::vector<GfxEvent> Events() {
        std::lock_guard<std::mutex> lock(this->mutex);
        return this->events;
    }

    TestScene scene;
    bool created = false;
    std::atomic<int> frames{0};
    std::atomic<int> width{0};
    std::mutex mutex;
    std::vector<GfxEvent> events;
};

// the quadrant colours of a grabbed widget image (rows top-down)
void
expectScene(const QImage& image) {
    const int w = image.width(), h = image.height();
    // Samples the centre of each quadrant, bottom-left first. For a 160x120 image quadrant 0 is
    // read at (40, 90) and quadrant 3 at (120, 30), since row 0 of a QImage is the top one.
    const int xs[4] = {w / 4, 3 * w / 4, w / 4, 3 * w / 4};
    const int ys[4] = {3 * h / 4, 3 * h / 4, h / 4, h / 4};
    for (int q = 0; q < 4; q++) {
        const QRgb c = image.pixel(xs[q], ys[q]);
        const Rgba px{qRed(c), qGreen(c), qBlue(c), 255};
        EXPECT_TRUE(Near(px, TestScene::Expected(q), 2)) << "quadrant " << q << ": " << px.r << " " << px.g << " " << px.b;
    }
}

} // namespace

//------------------------------------------------------------------------------
TEST(QtMode, TheWidgetShowsTheSceneAndFollowsAResize) {
    OryolTest::LogCapture log;
    OryolWidget widget;
    widget.resize(160, 120);
    widget.show();
    SceneApp* app = new SceneApp();
    app->StartMainLoop();
    widget.SetRenderer(app);
    ASSERT_TRUE(PumpUntil([&] { return app->frames >= 5; }));
    EXPECT_TRUE(app->created);
    EXPECT_EQ(log.Count("framebuffer size: 160x120, devicePixelRatio: 1.00\n"), 1);
    EXPECT_EQ(app->width, 160);
    QImage image = widget.grabFramebuffer();
    ASSERT_EQ(image.width(), 160);
    expectScene(image);
    // Taking on the widget's size at the start does not count as a change, so no event is expected
    // yet.
    EXPECT_TRUE(app->Events().empty());

    widget.resize(200, 150);
    ASSERT_TRUE(PumpUntil([&] { return app->width == 200; }));
    // Three more frames after the new width appears, so that the grab below shows a frame drawn at
    // the new size.
    const int after = app->frames + 3;
    ASSERT_TRUE(PumpUntil([&] { return app->frames >= after; }));
    EXPECT_EQ(log.Count("size changed, 160x120 => 200x150\n"), 1);
    const std::vector<GfxEvent> events = app->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Type, GfxEvent::DisplayModified);
    EXPECT_EQ(events[0].DisplayAttrs.FramebufferWidth, 200);
    EXPECT_EQ(events[0].DisplayAttrs.FramebufferHeight, 150);
    image = widget.grabFramebuffer();
    ASSERT_EQ(image.width(), 200);
    expectScene(image);

    // an environment with the App as parent joins the share group of the App's context
    {
        OffscreenEnv env(app->GetAppContext());
        EXPECT_TRUE(env.IsShared());
        EXPECT_EQ(QOpenGLContext::currentContext()->shareGroup(), app->GetBridge()->context()->shareGroup());
    }

    widget.RemoveRenderer();
    app->StopMainLoop();
    delete app;
}
