#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::glfwDisplayMgr
    @brief a display manager whose context is that of a GLFW window of its own

    For code that renders inside a process that gives it no GL context and
    runs no Qt GUI application: a window (hidden when the setup asks for it)
    carries the context, and every picture goes to offscreen passes.

    GLFW's state is process-wide while each display lives on its own thread:
    every GLFW call runs under one process-wide lock, GLFW starts with the
    first display and ends after the last unless a hidden window is kept, and
    the window's user pointer leads
    each callback to the manager of its own window. Events of one window may
    be read by another display's poll, so a callback only leaves its values
    for the owner, whose next ProcessSystemEvents takes them over.

    The GL driver keeps part of every context it ends, so a hidden window
    whose display ends on the thread where its context was current is kept
    (a few at most, GLFW kept running with them) and carries the next hidden
    display of the same setup, on any thread, with its context reset to the
    bindings and pixel-store defaults of a new one.
*/
#include "Gfx/private/displayMgrBase.h"

struct GLFWwindow;

namespace Oryol {
namespace _priv {

class glfwDisplayMgr : public displayMgrBase {
public:
    glfwDisplayMgr() {}
    ~glfwDisplayMgr();

    /// false, with an error logged and the display left invalid, when GLFW
    /// cannot start (no window system) or no window with a 3.3 core context
    /// can be made
    bool SetupDisplay(const GfxSetup& setup, const gfxPointers& ptrs);
    void DiscardDisplay();
    /// read the window system's events, take over this window's size changes,
    /// then announce them
    void ProcessSystemEvents();
    void Present();
    bool QuitRequested() const;
    void glBindDefaultFramebuffer();

    /// a framebuffer-size event of this window; 0 x 0 (a minimised window) is ignored
    void OnFramebufferSize(int width, int height);
    /// the window, null without a display
    GLFWwindow* Window() const { return this->window_; }

    /// displays set up in the process now (GLFW runs while there is one)
    static int LiveDisplays();

private:
    /// under the GLFW lock
    bool createMainWindow(const GfxSetup& setup);

    GLFWwindow* window_ = nullptr;
    /// left by a callback for the owner (under the GLFW lock)
    int pendingFramebufferWidth = 0;
    int pendingFramebufferHeight = 0;
};

} // namespace _priv
} // namespace Oryol
