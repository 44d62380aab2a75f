#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::qtDisplayMgr
    @brief the Qt display manager: the App's bridge context, or an own
           context on a pooled offscreen surface

    Qt mode (the setup is not off-screen): the context is the shared context
    of the App's Qt bridge, the default framebuffer is the bridge's back
    framebuffer, and Present hands it to the widget. Off-screen mode: an own
    context on a surface of the process's pool; the default framebuffer is
    framebuffer 0 and Present only flushes. Render thread only.
*/
#include "Core/RunLoop.h"
#include "Gfx/private/displayMgrBase.h"

class QOpenGLContext;
class QOffscreenSurface;
class QOpenGLFunctions_3_3_Core;

namespace Oryol {
namespace _priv {

class qtBridge;

class qtDisplayMgr : public displayMgrBase {
public:
    qtDisplayMgr() {}
    ~qtDisplayMgr();

    /// false (with an error logged) when no offscreen surface is left; nothing is set up then
    bool SetupDisplay(const GfxSetup& setup, const gfxPointers& ptrs);
    void DiscardDisplay();
    /// in Qt mode follow a resized widget, then announce size changes
    void ProcessSystemEvents();
    void Present();
    bool QuitRequested() const { return false; }
    void glBindDefaultFramebuffer();

    /// off-screen mode: whether the context joined the share context's group
    bool IsShared() const { return this->shared; }
    bool IsOffscreen() const { return this->offscreen; }

    qtBridge* bridge_ = nullptr;
    RunLoop::Id runLoopId = RunLoop::InvalidId;
    bool offscreen = false;

private:
    bool setupOffscreen(const GfxSetup& setup);
    void setupQt(const GfxSetup& setup);
    /// window and framebuffer size from the bridge (Qt mode)
    void refreshAttrs();

    QOpenGLContext* context = nullptr;
    QOffscreenSurface* surface = nullptr;
    QOpenGLFunctions_3_3_Core* functions = nullptr;
    bool shared = false;
};

} // namespace _priv
} // namespace Oryol
