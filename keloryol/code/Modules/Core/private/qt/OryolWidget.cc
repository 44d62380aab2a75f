//------------------------------------------------------------------------------
//  OryolWidget.cc
//------------------------------------------------------------------------------
#include "Core/private/qt/OryolWidget.h"
#include "Core/App.h"
#include "Core/GLTurn.h"
#include "Core/Log.h"
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace Oryol {

//------------------------------------------------------------------------------
OryolWidget::OryolWidget(QWidget* parent, Qt::WindowFlags flags) : QOpenGLWidget(parent, flags) {
    this->setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
    // QWidget's default policy takes no focus, and without focus keyPressEvent and keyReleaseEvent
    // would not be called.
    this->setFocusPolicy(Qt::StrongFocus);
}

//------------------------------------------------------------------------------
OryolWidget::~OryolWidget() {
    Log::Info("destruct oryol widget\n");
    if (this->renderer) {
        Log::Info("remove renderer\n");
        // Unregister first: removeUpdateListener waits for a round of notifications in progress,
        // so the render thread cannot call into a widget that is being destroyed.
        if (_priv::qtBridge* b = this->bridge()) {
            b->removeUpdateListener(this);
        }
        this->renderer = nullptr;
    }
    if (this->gl_ && (this->readFramebuffers[0] || this->readFramebuffers[1])) {
        const GLTurn turn;
        // The framebuffer names belong to the widget's own context, so it must be current for the
        // deletion, and this must happen here, before the QOpenGLWidget destructor takes that
        // context away.
        this->makeCurrent();
        for (GLuint& fb : this->readFramebuffers) {
            if (fb) {
                this->gl_->glDeleteFramebuffers(1, &fb);
                fb = 0;
            }
        }
        this->doneCurrent();
    }
}

//------------------------------------------------------------------------------
_priv::qtBridge*
OryolWidget::bridge() const {
    // Looked up anew on each call, through the platform data that qtBridge::setApp fills in.
    // Callers must check for null.
    if (nullptr == this->renderer) {
        return nullptr;
    }
    const Ptr<PlatformData>& pd = this->renderer->GetAppContext()->GetPlatformData();
    return pd ? pd->bridge : nullptr;
}

//------------------------------------------------------------------------------
int
OryolWidget::toPixels(int logical, double ratio) {
    // Rounds to the nearest pixel, halves away from zero: 333 at ratio 1.5 is 499.5 and becomes
    // 500.
    return int(std::lround(double(logical) * ratio));
}

//------------------------------------------------------------------------------
double
OryolWidget::windowPixelRatio() const {
    const QWidget* top = this->window();
    return top ? top->devicePixelRatioF() : this->devicePixelRatioF();
}

//------------------------------------------------------------------------------
void
OryolWidget::attachBridge() {
    _priv::qtBridge* b = this->bridge();
    if (nullptr == b) {
        return;
    }
    b->notifyGLInited(this->context(), toPixels(this->viewWidth, this->pixelRatio), toPixels(this->viewHeight, this->pixelRatio),
                      this->pixelRatio);
    b->addUpdateListener(this);
}

//------------------------------------------------------------------------------
void
OryolWidget::SetRenderer(App* app) {
    Log::Info("set renderer: %p\n", (void*) app);
    // The App passed in is not attached on this path: going from A to B takes RemoveRenderer, or a
    // first SetRenderer(B) that only detaches A, and then SetRenderer(B).
    if (this->renderer) {
        this->RemoveRenderer();
        return;
    }
    this->renderer = app;
    // Before the first resizeGL the App is only remembered; initializeGL then sets the share
    // context and resizeGL attaches the bridge. Later calls do both at once here.
    if (this->glReady && app) {
        const Ptr<PlatformData>& pd = app->GetAppContext()->GetPlatformData();
        if (pd) {
            pd->shareContext = this->context()->shareContext();
        }
        this->attachBridge();
    }
}

//------------------------------------------------------------------------------
void
OryolWidget::RemoveRenderer() {
    Log::Info("remove renderer\n");
    if (this->renderer) {
        if (_priv::qtBridge* b = this->bridge()) {
            b->removeUpdateListener(this);
        }
        this->renderer = nullptr;
    }
}

//------------------------------------------------------------------------------
void
OryolWidget::onContentUpdate() {
    // Runs on the render thread, so it touches no widget state and only emits. The widget lives on
    // the GUI thread, so the connection made in initializeGL queues the update() there.
    emit this->contentUpdate();
}

//------------------------------------------------------------------------------
void
OryolWidget::onScreenChanged() {
    // Moving to a screen with another ratio changes the device pixels but not the logical size, so
    // the same size is applied again: 800x600 going from ratio 1 to 2 reaches the bridge as
    // 1600x1200.
    if (this->windowPixelRatio() != this->pixelRatio) {
        this->resizeGL(this->viewWidth, this->viewHeight);
    }
}

//------------------------------------------------------------------------------
void
OryolWidget::initializeGL() {
    Log::Info("initializeGL\n");
    this->setAttribute(Qt::WA_MouseTracking, true);
    this->gl_ = this->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
    o_assert(gl_ != nullptr);
    this->gl_->initializeOpenGLFunctions();
    connect(this, &OryolWidget::contentUpdate, this, QOverload<>::of(&QWidget::update));
    if (QWindow* handle = this->window()->windowHandle()) {
        connect(handle, &QWindow::screenChanged, this, &OryolWidget::onScreenChanged);
    }
    if (this->renderer) {
        const Ptr<PlatformData>& pd = this->renderer->GetAppContext()->GetPlatformData();
        if (pd) {
            pd->shareContext = this->context()->shareContext();
        }
    }
}

//------------------------------------------------------------------------------
void
OryolWidget::resizeGL(int w, int h) {
    const double ratio = this->windowPixelRatio();
    this->viewWidth = w;
    this->viewHeight = h;
    this->pixelRatio = ratio;
    Log::Info("resizeGL: %dx%d, device pixel ratio: %.2f\n", w, h, ratio);
    if (!this->glReady) {
        this->glReady = true;
        this->attachBridge();
    } else if (_priv::qtBridge* b = this->bridge()) {
        // Only records the size; the framebuffers belong to the render thread, which replaces them
        // in resizeFBOs.
        b->resize(toPixels(w, ratio), toPixels(h, ratio), ratio);
    }
}

//------------------------------------------------------------------------------
void
OryolWidget::paintGL() {
    const GLTurn turn;
    _priv::qtBridge* b = this->bridge();
    if (nullptr == b) {
        return;
    }
    GLuint readFb = 0, texture = 0;
    int frameWidth = 0, frameHeight = 0;
    // On success the bridge mutex stays locked until unlockFrontFramebuffer, so no return may be
    // added in between. On false it is already released.
    if (!b->lockFrontFramebuffer(&readFb, &texture, &frameWidth, &frameHeight)) {
        return;
    }
    QOpenGLFunctions_3_3_Core* gl = this->gl_;
    // Framebuffer objects are not shared between contexts, textures are. So readFb cannot be bound
    // here, and the shared texture is attached to one of the widget's own framebuffers, created
    // when first needed.
    GLuint& fb = this->readFramebuffers[this->readIndex];
    if (0 == fb) {
        gl->glGenFramebuffers(1, &fb);
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fb);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    // QOpenGLWidget draws into a framebuffer of its own, not 0, so the target has to be asked for.
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, this->defaultFramebufferObject());
    gl->glBlitFramebuffer(0, 0, frameWidth, frameHeight, 0, 0, toPixels(this->viewWidth, this->pixelRatio),
                          toPixels(this->viewHeight, this->pixelRatio), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl->glFlush();
    b->unlockFrontFramebuffer();
    this->readIndex = 1 - this->readIndex;
}

//------------------------------------------------------------------------------
void
OryolWidget::mousePressEvent(QMouseEvent* event) {
    if (_priv::qtBridge* b = this->bridge()) {
        b->forwardMouseEvent(0, event);
    }
    QWidget::mousePressEvent(event);
}

void
OryolWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (_priv::qtBridge* b = this->bridge()) {
        b->forwardMouseEvent(1, event);
    }
    QWidget::mouseReleaseEvent(event);
}

void
OryolWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (_priv::qtBridge* b = this->bridge()) {
        // The QWidget handler is not called: it would call mousePressEvent, and the input manager
        // would get a press on top of the double click.
        b->forwardMouseEvent(2, event);
    }
}

void
OryolWidget::mouseMoveEvent(QMouseEvent* event) {
    if (_priv::qtBridge* b = this->bridge()) {
        b->forwardMouseEvent(3, event);
    }
}

void
OryolWidget::wheelEvent(QWheelEvent* event) {
    if (_priv::qtBridge* b = this->bridge()) {
        b->forwardMouseEvent(4, event);
    }
}

void
OryolWidget::keyPressEvent(QKeyEvent* event) {
    if (_priv::qtBridge* b = this->bridge()) {
        b->forwardKeyEvent(0, event);
    }
    QWidget::keyPressEvent(event);
}

void
OryolWidget::keyReleaseEvent(QKeyEvent* event) {
    if (_priv::qtBridge* b = this->bridge()) {
        b->forwardKeyEvent(1, event);
    }
    QWidget::keyReleaseEvent(event);
}

} // namespace Oryol
