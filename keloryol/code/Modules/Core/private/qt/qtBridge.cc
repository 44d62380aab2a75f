//------------------------------------------------------------------------------
//  qtBridge.cc
//------------------------------------------------------------------------------
#include "Core/private/qt/qtBridge.h"
#include "Core/App.h"
#include "Core/Log.h"
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QSet>
#include <algorithm>

namespace Oryol {
namespace _priv {

//------------------------------------------------------------------------------
qtBridge::~qtBridge() {
    this->deleteContext();
}

//------------------------------------------------------------------------------
void
qtBridge::deleteContext() {
    // Both pointers are reset, so running this from discard() and again from the destructor does
    // nothing the second time. The context goes before the surface it was made current on.
    delete this->context_;
    this->context_ = nullptr;
    if (this->surface_) {
        this->surface_->destroy();
        delete this->surface_;
        this->surface_ = nullptr;
    }
}

//------------------------------------------------------------------------------
Ptr<PlatformData>
qtBridge::setApp(App* app) {
    this->app_ = app;
    AppContext* ctx = app->GetAppContext();
    // Existing platform data is kept, so values already in it survive. Setting the bridge pointer
    // is what lets OryolWidget::bridge() find this object.
    if (!ctx->GetPlatformData()) {
        ctx->SetPlatformData(Ptr<PlatformData>(new PlatformData()));
    }
    Ptr<PlatformData> pd = ctx->GetPlatformData();
    pd->bridge = this;
    return pd;
}

//------------------------------------------------------------------------------
void
qtBridge::notifyGLInited(QOpenGLContext* widgetContext, int width, int height, double devicePixelRatio) {
    o_assert(app_ != nullptr);
    std::lock_guard<std::mutex> lock(this->mutex_);
    this->width_ = width;
    this->height_ = height;
    this->devicePixelRatio_ = devicePixelRatio;
    // The first widget decides the share group: the surface and context are created once, here on
    // the GUI thread, where Qt requires an offscreen surface to be created.
    if (nullptr == this->widgetContext_) {
        this->widgetContext_ = widgetContext;
        this->surface_ = new QOffscreenSurface();
        this->surface_->create();
        Log::Info("create shared context...\n");
        this->context_ = new QOpenGLContext();
        this->context_->setShareContext(widgetContext);
        this->context_->setFormat(QSurfaceFormat::defaultFormat());
        o_assert(context_->create());
        Log::Info("create shared context OK\n");
    } else {
        // A further widget can show the frames only if its context shares textures with the first
        // one's, since the frames are textures in that share group.
        const QList<QOpenGLContext*> group = widgetContext->shareGroup()->shares();
        if (0 == group.count(this->widgetContext_)) {
            o_error("can't set renderer app to a view which its parent is not the same window!");
        }
        Log::Info("reuse opengl context as it share in the same context group\n");
    }
}

//------------------------------------------------------------------------------
void
qtBridge::resize(int width, int height, double devicePixelRatio) {
    std::lock_guard<std::mutex> lock(this->mutex_);
    this->width_ = width;
    this->height_ = height;
    this->devicePixelRatio_ = devicePixelRatio;
}

//------------------------------------------------------------------------------
bool
qtBridge::lockFrontFramebuffer(GLuint* outReadFramebuffer, GLuint* outTexture, int* outWidth, int* outHeight) {
    // Locked by hand instead of with a lock_guard, because on success the mutex must stay held
    // after the return, until unlockFrontFramebuffer() on the same thread.
    this->mutex_.lock();
    FBO& front = this->fbos_[this->frontIndex_];
    // There is no finished frame to show; the mutex is released, so the caller must not unlock.
    if (!front.ready) {
        this->mutex_.unlock();
        return false;
    }
    *outReadFramebuffer = front.msaaColorBuffer ? front.resolveFramebuffer : front.framebuffer;
    *outTexture = front.texture;
    *outWidth = front.width;
    *outHeight = front.height;
    front.locked = true;
    return true;
}

//------------------------------------------------------------------------------
void
qtBridge::unlockFrontFramebuffer() {
    // only the thread that holds the lock may see locked set
    FBO& front = this->fbos_[this->frontIndex_];
    // After a failed lock the flag is false and the mutex is left alone; unlocking a std::mutex
    // the thread does not hold is undefined.
    if (!front.locked) {
        Log::Warn("front framebuffer not locked, no need unlock!\n");
        return;
    }
    front.locked = false;
    this->mutex_.unlock();
}

//------------------------------------------------------------------------------
void
qtBridge::addUpdateListener(UpdateListener* listener) {
    std::lock_guard<std::mutex> lock(this->listenerMutex_);
    // A duplicate would be notified twice per frame, and removeUpdateListener, which erases one
    // entry, would leave the other behind.
    if (std::find(this->listeners_.begin(), this->listeners_.end(), listener) == this->listeners_.end()) {
        this->listeners_.push_back(listener);
    }
}

//------------------------------------------------------------------------------
void
qtBridge::removeUpdateListener(UpdateListener* listener) {
    // present() holds this mutex for the whole round, so once this returns the listener is not
    // called again. Calling it from inside onContentUpdate would deadlock.
    std::lock_guard<std::mutex> lock(this->listenerMutex_);
    auto it = std::find(this->listeners_.begin(), this->listeners_.end(), listener);
    if (it != this->listeners_.end()) {
        this->listeners_.erase(it);
    }
}

//------------------------------------------------------------------------------
void
qtBridge::forwardMouseEvent(int type, QInputEvent* event) {
    // The lock covers the call itself, so a handler must not call setInputMgr: the mutex is not
    // recursive. With no manager set the event is dropped.
    std::lock_guard<std::mutex> lock(this->inputMutex_);
    if (this->inputMgr_) {
        this->inputMgr_->onMouseEvent(type, event);
    }
}

//------------------------------------------------------------------------------
void
qtBridge::forwardKeyEvent(int type, QKeyEvent* event) {
    std::lock_guard<std::mutex> lock(this->inputMutex_);
    if (this->inputMgr_) {
        this->inputMgr_->onKeyEvent(type, event);
    }
}

//------------------------------------------------------------------------------
void
qtBridge::setInputMgr(qtInputMgr* mgr) {
    std::lock_guard<std::mutex> lock(this->inputMutex_);
    this->inputMgr_ = mgr;
}

//------------------------------------------------------------------------------
void
qtBridge::tick() {
    bool glKnown = false;
    {
        // Own scope, so that the mutex is free again before onFrame: present(), getSize() and
        // others lock it themselves, and locking a std::mutex twice on one thread deadlocks.
        std::lock_guard<std::mutex> lock(this->mutex_);
        glKnown = nullptr != this->widgetContext_;
    }
    if (glKnown) {
        this->app_->UnblockState(AppState::Init);
    }
    // app_ is used unchecked, so tick() may only run between setApp() and discard().
    this->app_->onFrame();
}

//------------------------------------------------------------------------------
void
qtBridge::discard() {
    Log::Info("qtBridge discard\n");
    this->app_ = nullptr;
    this->deleteContext();
}

//------------------------------------------------------------------------------
bool
qtBridge::isGLInited() {
    std::lock_guard<std::mutex> lock(this->mutex_);
    return nullptr != this->widgetContext_;
}

//------------------------------------------------------------------------------
void
qtBridge::createDisplay(const DisplayParam& param) {
    Log::Info("createDisplay\n");
    std::lock_guard<std::mutex> lock(this->mutex_);
    // The context exists only after a widget called notifyGLInited, so isGLInited() has to be true
    // first.
    o_assert(context_ != nullptr);
    this->displayParam_ = param;
    this->context_->makeCurrent(this->surface_);
    this->gl_ = this->context_->versionFunctions<QOpenGLFunctions_3_3_Core>();
    o_assert(gl_ != nullptr);
    this->gl_->initializeOpenGLFunctions();
    this->createFBO(this->displayParam_, this->width_, this->height_, this->fbos_[0]);
    this->createFBO(this->displayParam_, this->width_, this->height_, this->fbos_[1]);
}

//------------------------------------------------------------------------------
void
qtBridge::makeCurrent() {
    o_assert(context_ != nullptr && surface_ != nullptr);
    this->context_->makeCurrent(this->surface_);
}

//------------------------------------------------------------------------------
void
qtBridge::bindBackFramebuffer() {
    // The back framebuffer changes with each present(), so the binding has to be renewed for the
    // next frame.
    this->gl_->glBindFramebuffer(GL_FRAMEBUFFER, this->fbos_[1 - this->frontIndex_].framebuffer);
}

//------------------------------------------------------------------------------
void
qtBridge::getSize(int* outWidth, int* outHeight, double* outDevicePixelRatio) {
    std::lock_guard<std::mutex> lock(this->mutex_);
    *outWidth = this->width_;
    *outHeight = this->height_;
    *outDevicePixelRatio = this->devicePixelRatio_;
}

//------------------------------------------------------------------------------
void
qtBridge::present() {
    QOpenGLFunctions_3_3_Core* gl = this->gl_;
    FBO& back = this->fbos_[1 - this->frontIndex_];
    // Resolves the samples into the texture that the widget reads. GL allows a multisample blit
    // only between rectangles of the same size, so any scaling is left to later blits.
    if (back.msaaColorBuffer) {
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, back.framebuffer);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, back.resolveFramebuffer);
        gl->glBlitFramebuffer(0, 0, back.width, back.height, 0, 0, back.width, back.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, back.framebuffer);
    }
    back.ready = true;
    // Waits until the frame is complete before it becomes the front one, so the widget's context
    // cannot read a half-drawn texture. Done without the mutex, so a paint of the previous frame
    // is not held up.
    gl->glFinish();
    {
        std::lock_guard<std::mutex> lock(this->mutex_);
        // Blocks while a paint holds the front framebuffer. With frontIndex_ 0, framebuffer 1 was
        // drawn and is now shown, and 0 is the next back one.
        this->frontIndex_ = 1 - this->frontIndex_;
    }
    std::lock_guard<std::mutex> lock(this->listenerMutex_);
    for (UpdateListener* l : this->listeners_) {
        l->onContentUpdate();
    }
}

//------------------------------------------------------------------------------
void
qtBridge::resizeFBOs(int width, int height) {
    // Held to the end, because fbos_ names deleted objects until both new records are stored.
    std::lock_guard<std::mutex> lock(this->mutex_);
    QOpenGLFunctions_3_3_Core* gl = this->gl_;
    FBO oldFront = this->fbos_[this->frontIndex_];
    FBO oldBack = this->fbos_[1 - this->frontIndex_];
    this->destroyFBO(oldBack);
    FBO newFront;
    this->createFBO(this->displayParam_, width, height, newFront);
    if (oldFront.ready) {
        // keep showing the last image, stretched, until the next frame
        const GLuint src = oldFront.msaaColorBuffer ? oldFront.resolveFramebuffer : oldFront.framebuffer;
        // With multisampling both ends are the resolve framebuffers: they hold single-sample
        // textures, and a multisampled source could not be stretched. For example, an 800x600
        // image is stretched to 1200x900.
        const GLuint dst = newFront.msaaColorBuffer ? newFront.resolveFramebuffer : newFront.framebuffer;
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
        gl->glBlitFramebuffer(0, 0, oldFront.width, oldFront.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, newFront.framebuffer);
        // Without this the widget would get no frame until the next present(). If the old front
        // was never ready, the new one is not either.
        newFront.ready = true;
    }
    this->destroyFBO(oldFront);
    FBO newBack;
    this->createFBO(this->displayParam_, width, height, newBack);
    this->fbos_[this->frontIndex_] = newFront;
    this->fbos_[1 - this->frontIndex_] = newBack;
}

//------------------------------------------------------------------------------
void
qtBridge::destroyDisplay() {
    // Must come before gl_ is cleared, since destroyFBO calls through it and needs the context
    // current. It also resets ready, so lockFrontFramebuffer() returns false afterwards.
    this->destroyFBO(this->fbos_[0]);
    this->destroyFBO(this->fbos_[1]);
    this->gl_ = nullptr;
    if (this->context_) {
        // A context can be current on one thread only; releasing it here lets it be deleted from
        // another.
        this->context_->doneCurrent();
    }
}

//------------------------------------------------------------------------------
qtBridge::FBO
qtBridge::fboRecord(bool front) {
    std::lock_guard<std::mutex> lock(this->mutex_);
    return this->fbos_[front ? this->frontIndex_ : 1 - this->frontIndex_];
}

//------------------------------------------------------------------------------
void
qtBridge::createFBO(const DisplayParam& param, int width, int height, FBO& fbo) {
    QOpenGLFunctions_3_3_Core* gl = this->gl_;
    // 0 or 1 sample means none: drawing then goes straight into the texture, and msaaColorBuffer
    // stays 0, which the other methods test to tell the two layouts apart.
    const bool msaa = param.samples >= 2;
    gl->glGenTextures(1, &fbo.texture);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, fbo.texture);
    // The texture has a single level, while GL's default minification filter needs mipmaps.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (param.depthBits > 0) {
        // The stencil bits choose the format: the defaults of 16 depth and 8 stencil bits give
        // GL_DEPTH24_STENCIL8.
        const GLenum format = (param.stencilBits <= 0) ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8;
        gl->glGenRenderbuffers(1, &fbo.depthBuffer);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, fbo.depthBuffer);
        if (msaa) {
            gl->glRenderbufferStorageMultisample(GL_RENDERBUFFER, param.samples, format, width, height);
        } else {
            gl->glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        }
    }
    if (msaa) {
        gl->glGenRenderbuffers(1, &fbo.msaaColorBuffer);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, fbo.msaaColorBuffer);
        gl->glRenderbufferStorageMultisample(GL_RENDERBUFFER, param.samples, GL_RGBA8, width, height);
        gl->glGenFramebuffers(1, &fbo.resolveFramebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo.resolveFramebuffer);
        // Only the resolve framebuffer gets the texture; drawing goes to msaaColorBuffer until
        // present() copies it over.
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fbo.texture, 0);
        o_assert(gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE);
    }
    gl->glGenFramebuffers(1, &fbo.framebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo.framebuffer);
    if (msaa) {
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fbo.msaaColorBuffer);
    } else {
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fbo.texture, 0);
    }
    o_assert(gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE);
    // Leaves no framebuffer bound, so bindBackFramebuffer() is needed before drawing, also after
    // resizeFBOs().
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fbo.width = width;
    fbo.height = height;
    fbo.valid = true;
}

//------------------------------------------------------------------------------
void
qtBridge::destroyFBO(FBO& fbo) {
    // valid is set at the end of createFBO, so records never created or already destroyed are
    // skipped.
    if (!fbo.valid) {
        return;
    }
    QOpenGLFunctions_3_3_Core* gl = this->gl_;
    gl->glDeleteFramebuffers(1, &fbo.framebuffer);
    if (fbo.msaaColorBuffer) {
        gl->glDeleteFramebuffers(1, &fbo.resolveFramebuffer);
        gl->glDeleteRenderbuffers(1, &fbo.msaaColorBuffer);
    }
    if (fbo.depthBuffer) {
        gl->glDeleteRenderbuffers(1, &fbo.depthBuffer);
    }
    gl->glDeleteTextures(1, &fbo.texture);
    fbo = FBO();
}

} // namespace _priv
} // namespace Oryol
