#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::qtBridge
    @brief links an App's render thread to the Qt widget that shows its frames

    Owns a GL context sharing with the widget's context, an offscreen surface
    to make it current on the render thread, and two framebuffers: the render
    thread draws into the back one, present() swaps. The GUI thread holds the
    bridge mutex from lockFrontFramebuffer to unlockFrontFramebuffer, so a
    swap or resize waits for the paint. A thread never holds two of the
    bridge mutexes at once.
*/
#include <mutex>
#include <vector>
#include <GL/gl.h>
#include "Core/PlatformData.h"

class QOpenGLContext;
class QOffscreenSurface;
class QOpenGLFunctions_3_3_Core;
class QInputEvent;
class QKeyEvent;

namespace Oryol {

class App;

namespace _priv {

/// receiver of the widget's input events (the Qt input manager implements it)
class qtInputMgr {
public:
    virtual ~qtInputMgr() = default;
    /// type: 0 press, 1 release, 2 double click, 3 move, 4 wheel (QMouseEvent or QWheelEvent)
    virtual void onMouseEvent(int type, QInputEvent* event) = 0;
    /// type: 0 press, 1 release
    virtual void onKeyEvent(int type, QKeyEvent* event) = 0;
};

class qtBridge {
public:
    struct DisplayParam {
        int32_t redBits = 8;
        int32_t greenBits = 8;
        int32_t blueBits = 8;
        int32_t alphaBits = 8;
        int32_t depthBits = 16;
        int32_t stencilBits = 8;
        int32_t samples = 0;
        int32_t majorVersion = 3;
        int32_t minorVersion = 3;
    };
    struct FBO {
        GLuint texture = 0;
        GLuint depthBuffer = 0;
        GLuint msaaColorBuffer = 0;
        GLuint framebuffer = 0;
        GLuint resolveFramebuffer = 0;
        int32_t width = 0;
        int32_t height = 0;
        bool valid = false;
        bool ready = false;
        bool locked = false;
    };
    /// told on the render thread after each presented frame
    class UpdateListener {
    public:
        virtual ~UpdateListener() = default;
        virtual void onContentUpdate() = 0;
    };

    qtBridge() = default;
    ~qtBridge();
    qtBridge(const qtBridge&) = delete;
    qtBridge& operator=(const qtBridge&) = delete;

    // GUI thread
    void notifyGLInited(QOpenGLContext* widgetContext, int width, int height, double devicePixelRatio);
    void resize(int width, int height, double devicePixelRatio);
    bool lockFrontFramebuffer(GLuint* outReadFramebuffer, GLuint* outTexture, int* outWidth, int* outHeight);
    void unlockFrontFramebuffer();
    void addUpdateListener(UpdateListener* listener);
    void removeUpdateListener(UpdateListener* listener);
    void forwardMouseEvent(int type, QInputEvent* event);
    void forwardKeyEvent(int type, QKeyEvent* event);

    // App
    Ptr<PlatformData> setApp(App* app);
    void tick();
    void discard();

    // display manager, render thread
    bool isGLInited();
    void createDisplay(const DisplayParam& param);
    void makeCurrent();
    void bindBackFramebuffer();
    void getSize(int* outWidth, int* outHeight, double* outDevicePixelRatio);
    void resizeFBOs(int width, int height);
    void present();
    void destroyDisplay();

    // input manager (render thread); once this returns, no forwarded event is still inside the old one
    void setInputMgr(qtInputMgr* mgr);

    /// the OpenGL 3.3 core functions of the bridge's context (null until the display exists)
    QOpenGLFunctions_3_3_Core* glFunctions() const { return this->gl_; }
    /// the bridge's own context (null until a widget initialised OpenGL)
    QOpenGLContext* context() const { return this->context_; }
    /// copy of a framebuffer record (0 front, 1 back) for diagnostics
    FBO fboRecord(bool front);

private:
    void createFBO(const DisplayParam& param, int width, int height, FBO& fbo);
    void destroyFBO(FBO& fbo);
    /// delete the shared context and its offscreen surface (GUI thread)
    void deleteContext();

    App* app_ = nullptr;
    QOpenGLContext* widgetContext_ = nullptr;
    QOpenGLContext* context_ = nullptr;
    QOffscreenSurface* surface_ = nullptr;
    DisplayParam displayParam_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    double devicePixelRatio_ = 1.0;
    std::mutex mutex_;
    FBO fbos_[2];
    int32_t frontIndex_ = 0;
    QOpenGLFunctions_3_3_Core* gl_ = nullptr;
    std::mutex listenerMutex_;
    std::vector<UpdateListener*> listeners_;
    // held around every forwarded event, so the render thread cannot take the
    // manager away while the GUI thread is inside it
    std::mutex inputMutex_;
    qtInputMgr* inputMgr_ = nullptr;
};

} // namespace _priv
} // namespace Oryol
