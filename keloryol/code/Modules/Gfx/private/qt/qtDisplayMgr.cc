//------------------------------------------------------------------------------
//  qtDisplayMgr.cc
//------------------------------------------------------------------------------
#include "Gfx/private/qt/qtDisplayMgr.h"
#include "Gfx/private/renderer.h"
#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Core/Core.h"
#include "Core/Log.h"
#include "Core/private/qt/qtPlatform.h"
// Qt's GL headers after the engine's containers (Qt defines "slots") and
// before the engine's GL header (which renames the GL functions)
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QSurfaceFormat>
#include "Core/private/qt/qtBridge.h"
#include "Gfx/private/gl/glCaps.h"
#include "Gfx/private/gl/glLoader.h"

namespace Oryol {
namespace _priv {

//------------------------------------------------------------------------------
qtDisplayMgr::~qtDisplayMgr() {
    // The check is needed because DiscardDisplay asserts a valid display on its Qt path. A call
    // made from a destructor resolves to this class's own DiscardDisplay, so the context or the
    // bridge's display is given up while the members it needs still exist.
    if (this->IsDisplayValid()) {
        this->DiscardDisplay();
    }
}

//------------------------------------------------------------------------------
bool
qtDisplayMgr::SetupDisplay(const GfxSetup& setup, const gfxPointers& ptrs) {
    o_assert(!this->IsDisplayValid());
    o_assert(this->bridge_ == nullptr);
    displayMgrBase::SetupDisplay(setup, ptrs);
    if (setup.IsOffscreen) {
        if (!this->setupOffscreen(setup)) {
            // Only the base class has been set up at this point, so only that is undone. This
            // class's own DiscardDisplay would take the Qt branch, since offscreen is still false,
            // and stop on the missing bridge.
            displayMgrBase::DiscardDisplay();
            return false;
        }
    } else {
        this->setupQt(setup);
    }
    return true;
}

//------------------------------------------------------------------------------
namespace {
// The four colour counts come from ColorFormat, depth and stencil from DepthFormat. Both setup
// paths use it, the Qt path for the bridge's display parameters and the off-screen path for the
// surface format.
void
fillFormatBits(const GfxSetup& setup, int& r, int& g, int& b, int& a, int& depth, int& stencil) {
    r = PixelFormat::NumBits(setup.ColorFormat, PixelChannel::Red);
    g = PixelFormat::NumBits(setup.ColorFormat, PixelChannel::Green);
    b = PixelFormat::NumBits(setup.ColorFormat, PixelChannel::Blue);
    a = PixelFormat::NumBits(setup.ColorFormat, PixelChannel::Alpha);
    depth = PixelFormat::NumBits(setup.DepthFormat, PixelChannel::Depth);
    stencil = PixelFormat::NumBits(setup.DepthFormat, PixelChannel::Stencil);
}
} // anonymous namespace

//------------------------------------------------------------------------------
void
qtDisplayMgr::setupQt(const GfxSetup& setup) {
    o_assert(this->appContext);
    const Ptr<PlatformData>& platformData = this->appContext->GetPlatformData();
    o_assert(platformData != nullptr);
    // The bridge is borrowed from the App's platform data: DiscardDisplay has it destroy the
    // display and then drops the pointer without deleting it.
    this->bridge_ = platformData->bridge;
    o_assert(bridge_ != nullptr);
    o_assert(bridge_->isGLInited());

    qtBridge::DisplayParam param;
    fillFormatBits(setup, param.redBits, param.greenBits, param.blueBits, param.alphaBits, param.depthBits, param.stencilBits);
    // Sample counts 0 and 1 both mean no multisampling and become 0, while a count of 4 is passed
    // on as 4.
    param.samples = (setup.SampleCount < 2) ? 0 : setup.SampleCount;
    param.majorVersion = 3;
    param.minorVersion = 3;
    this->bridge_->createDisplay(param);

    Core* core = this->appContext->GetCore();
    o_assert(core && core->IsValid());
    // The callback captures this, so the id is kept and DiscardDisplay removes the callback; left
    // in the loop, it would run on a dead object.
    this->runLoopId = core->PreRunLoop()->Add([this]() { this->refreshAttrs(); });

    // The context has to be current before loadGLFunctions and glCaps::Setup, because GL entry
    // points and limits are those of the current context.
    this->bridge_->makeCurrent();
    this->bridge_->bindBackFramebuffer();
    loadGLFunctions();

    int width = 0, height = 0;
    double ratio = 1.0;
    this->bridge_->getSize(&width, &height, &ratio);
    Log::Info("framebuffer size: %dx%d, devicePixelRatio: %.2f\n", width, height, ratio);
    this->refreshAttrs();
    // Starting the last size at the present one keeps the first ProcessSystemEvents from seeing a
    // change when the widget has not been resized since.
    this->lastFramebufferWidth = this->displayAttrs.FramebufferWidth;
    this->lastFramebufferHeight = this->displayAttrs.FramebufferHeight;
    glCaps::Setup(glCaps::GL_3_3);
}

//------------------------------------------------------------------------------
void
qtDisplayMgr::refreshAttrs() {
    // The bridge's one size serves as window size and framebuffer size alike. The ratio is stored
    // beside it and not multiplied in, so 800x600 at ratio 2.0 gives 800x600 for both.
    int width = 0, height = 0;
    double ratio = 1.0;
    this->bridge_->getSize(&width, &height, &ratio);
    this->displayAttrs.WindowWidth = width;
    this->displayAttrs.WindowHeight = height;
    this->displayAttrs.WindowPosX = 0;
    this->displayAttrs.WindowPosY = 0;
    this->displayAttrs.FramebufferWidth = width;
    this->displayAttrs.FramebufferHeight = height;
    this->displayAttrs.DevicePixelRatio = ratio;
}

//------------------------------------------------------------------------------
bool
qtDisplayMgr::setupOffscreen(const GfxSetup& setup) {
    // The surface is held until DiscardDisplay hands it back to the pool. It is taken before any
    // context is made, so running out of surfaces leaves nothing here to clean up.
    this->surface = AcquireOffscreenSurface();
    if (nullptr == this->surface) {
        // the caller's job fails; the program goes on
        Log::Error("Offscreen surface resource insufficient!\n");
        return false;
    }
    // Starting from the process-wide default format keeps its values for whatever is not
    // overwritten below.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    int r = 0, g = 0, b = 0, a = 0, depth = 0, stencil = 0;
    fillFormatBits(setup, r, g, b, a, depth, stencil);
    format.setRedBufferSize(r);
    format.setGreenBufferSize(g);
    format.setBlueBufferSize(b);
    format.setAlphaBufferSize(a);
    // the default framebuffer is the pooled surface's: a context whose depth
    // and stencil sizes differ from the surface's cannot be made current on it
    // (GLX), so those two follow the surface; passes bring their own buffers
    (void) depth;
    (void) stencil;
    format.setDepthBufferSize(this->surface->format().depthBufferSize());
    format.setStencilBufferSize(this->surface->format().stencilBufferSize());
    if (setup.SampleCount > 1) {
        format.setSamples(setup.SampleCount);
    }
    format.setVersion(3, 3);

    this->context = new QOpenGLContext();
    // The share context must be set before create(), which is where Qt forms the share group.
    if (setup.ShareContext) {
        this->context->setShareContext(setup.ShareContext);
    }
    this->context->setFormat(format);
    bool success = this->context->create();
    // The second try drops both the requested format and the share context. A plain default
    // context is accepted then, and the test below reports the lost sharing if a parent was given.
    if (!success) {
        delete this->context;
        this->context = new QOpenGLContext();
        success = this->context->create();
        o_assert(success);
    }
    // without the share group, textures of the parent are not visible here
    this->shared = (nullptr != setup.ShareContext) && (nullptr != this->context->shareContext());
    // Missing sharing is logged but does not fail the setup; a caller that depends on the parent's
    // textures has to ask IsShared().
    if (setup.ShareContext && !this->shared) {
        Log::Error("qtDisplayMgr: offscreen context does not share with its parent context!\n");
    }
    // a mismatching surface can "succeed" without a current context: ask GL
    const bool current = this->context->makeCurrent(this->surface) &&
                         (nullptr != this->context->functions()->glGetString(GL_VERSION));
    o_assert(current);
    // Qt answers null when the context cannot offer the 3.3 core functions, so Present tests this
    // pointer before using it.
    this->functions = this->context->versionFunctions<QOpenGLFunctions_3_3_Core>();
    if (this->functions) {
        this->functions->initializeOpenGLFunctions();
    }
    loadGLFunctions();
    glCaps::Setup(glCaps::GL_3_3);
    // DiscardDisplay chooses its branch by this flag, so it is set once the context and the
    // surface are both in place.
    this->offscreen = true;
    return true;
}

//------------------------------------------------------------------------------
void
qtDisplayMgr::DiscardDisplay() {
    if (this->offscreen) {
        if (this->context) {
            // The context is released and deleted before its surface returns to the pool, where
            // another display may pick the surface up.
            this->context->doneCurrent();
            delete this->context;
            this->context = nullptr;
        }
        ReleaseOffscreenSurface(this->surface);
        this->surface = nullptr;
        this->functions = nullptr;
        this->offscreen = false;
        this->shared = false;
    } else {
        o_assert(this->IsDisplayValid());
        o_assert(nullptr != this->bridge_);
        Core* core = this->appContext ? this->appContext->GetCore() : nullptr;
        // If the Core is already gone or no longer valid, the run loop is left alone and only the
        // stored id is reset.
        if (core && core->IsValid() && (RunLoop::InvalidId != this->runLoopId)) {
            core->PreRunLoop()->Remove(this->runLoopId);
        }
        this->runLoopId = RunLoop::InvalidId;
        this->bridge_->destroyDisplay();
        this->bridge_ = nullptr;
    }
    displayMgrBase::DiscardDisplay();
}

//------------------------------------------------------------------------------
void
qtDisplayMgr::ProcessSystemEvents() {
    if (!this->offscreen && this->bridge_) {
        // These sizes were written by refreshAttrs in the pre-run loop. A widget resized after
        // that is noticed here once the loop has run again.
        const int width = this->displayAttrs.FramebufferWidth;
        const int height = this->displayAttrs.FramebufferHeight;
        if ((width != this->lastFramebufferWidth) || (height != this->lastFramebufferHeight)) {
            Log::Info("size changed, %dx%d => %dx%d\n", this->lastFramebufferWidth, this->lastFramebufferHeight, width, height);
            this->bridge_->resizeFBOs(width, height);
            if (this->pointers.renderer) {
                // The framebuffers were resized outside the renderer, so its cached state may no
                // longer match GL and has to be forgotten.
                this->pointers.renderer->resetStateCache();
            }
        }
    }
    // The base call comes after the resize, so whoever hears of the new size finds the bridge's
    // framebuffers already following it.
    displayMgrBase::ProcessSystemEvents();
}

//------------------------------------------------------------------------------
void
qtDisplayMgr::Present() {
    if (this->offscreen) {
        if (this->functions) {
            this->functions->glFlush();
        } else {
            glFlush();
        }
    } else {
        o_assert(this->IsDisplayValid());
        this->bridge_->present();
    }
}

//------------------------------------------------------------------------------
void
qtDisplayMgr::glBindDefaultFramebuffer() {
    if (this->offscreen) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        o_assert(this->IsDisplayValid());
        this->bridge_->bindBackFramebuffer();
    }
}

} // namespace _priv
} // namespace Oryol
