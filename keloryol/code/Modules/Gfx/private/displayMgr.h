#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::_priv::displayMgr
    @brief the display manager of one graphics module, chosen by its setup

    One build of the engine serves both kinds of program: a setup with the
    Qt display uses the Qt manager (the App's bridge, or an own context on a
    pooled offscreen surface), one with the GLFW display a hidden window's
    own context (a library inside a host that runs no Qt GUI application).
    The graphics module holds this by value and calls it like a manager.
*/
#include "Gfx/private/glfw/glfwDisplayMgr.h"
#include "Gfx/private/qt/qtDisplayMgr.h"

namespace Oryol {
namespace _priv {

class displayMgr {
public:
    /// false (logged) when the chosen manager could make no display
    bool SetupDisplay(const GfxSetup& setup, const gfxPointers& ptrs) {
        this->glfw = (GfxSetup::GlfwDisplay == setup.Display);
        if (this->glfw) {
            this->glfwManager.appContext = this->appContext;
            return this->glfwManager.SetupDisplay(setup, ptrs);
        }
        this->qtManager.appContext = this->appContext;
        return this->qtManager.SetupDisplay(setup, ptrs);
    }
    void DiscardDisplay() {
        if (this->glfw) this->glfwManager.DiscardDisplay();
        else this->qtManager.DiscardDisplay();
    }
    void ProcessSystemEvents() {
        if (this->glfw) this->glfwManager.ProcessSystemEvents();
        else this->qtManager.ProcessSystemEvents();
    }
    void Present() {
        if (this->glfw) this->glfwManager.Present();
        else this->qtManager.Present();
    }
    bool QuitRequested() const { return this->glfw ? this->glfwManager.QuitRequested() : this->qtManager.QuitRequested(); }
    void glBindDefaultFramebuffer() {
        if (this->glfw) this->glfwManager.glBindDefaultFramebuffer();
        else this->qtManager.glBindDefaultFramebuffer();
    }
    bool IsDisplayValid() const { return this->active().IsDisplayValid(); }
    const DisplayAttrs& GetDisplayAttrs() const { return this->active().GetDisplayAttrs(); }
    displayMgrBase::eventHandlerId Subscribe(displayMgrBase::eventHandler handler) { return this->active().Subscribe(handler); }
    void Unsubscribe(displayMgrBase::eventHandlerId id) { this->active().Unsubscribe(id); }
    /// off-screen Qt display: whether the context joined the share context's group
    bool IsShared() const { return !this->glfw && this->qtManager.IsShared(); }
    bool IsGlfw() const { return this->glfw; }

    /// the owning context (not owned), set by the graphics module before set-up
    AppContext* appContext = nullptr;
    qtDisplayMgr qtManager;
    glfwDisplayMgr glfwManager;

private:
    const displayMgrBase& active() const {
        return this->glfw ? static_cast<const displayMgrBase&>(this->glfwManager) : this->qtManager;
    }
    displayMgrBase& active() { return this->glfw ? static_cast<displayMgrBase&>(this->glfwManager) : this->qtManager; }
    bool glfw = false;
};

} // namespace _priv
} // namespace Oryol
