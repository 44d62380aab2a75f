//------------------------------------------------------------------------------
//  glfwDisplayMgr.cc
//------------------------------------------------------------------------------
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include "Gfx/private/glfw/glfwDisplayMgr.h"
#include <mutex>
#include <string>
#include "Core/Assertion.h"
#include "Core/Log.h"
#include "Gfx/private/gl/glCaps.h"
#include "Gfx/private/gl/glLoader.h"
#include "Gfx/private/gl/glProcAddress.h"

namespace Oryol {
namespace _priv {

namespace {

// Recursive: a callback runs inside a GLFW call that holds the lock.
std::recursive_mutex& glfwLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex();  // lives until the process ends
    return *lock;
}

// Displays set up now, under the lock.
int liveDisplays = 0;

void errorCallback(int code, const char* description) {
    Log::Error("GLFW error: '%d', '%s'\n", code, description ? description : "");
}

void framebufferSizeCallback(GLFWwindow* window, int width, int height) {
    auto* mgr = static_cast<glfwDisplayMgr*>(glfwGetWindowUserPointer(window));
    if (mgr) {
        mgr->OnFramebufferSize(width, height);
    }
}

void* glfwProcLookup(const char* name) {
    return reinterpret_cast<void*>(glfwGetProcAddress(name));
}

// Ends GLFW after the last display; under the lock.
void releaseGlfw() {
    if (--liveDisplays == 0) {
        glfwTerminate();
    }
}

} // anonymous namespace

//------------------------------------------------------------------------------
glfwDisplayMgr::~glfwDisplayMgr() {
    if (this->IsDisplayValid()) {
        this->DiscardDisplay();
    }
}

//------------------------------------------------------------------------------
int
glfwDisplayMgr::LiveDisplays() {
    std::lock_guard<std::recursive_mutex> lock(glfwLock());
    return liveDisplays;
}

//------------------------------------------------------------------------------
bool
glfwDisplayMgr::SetupDisplay(const GfxSetup& setup, const gfxPointers& ptrs) {
    o_assert(!this->IsDisplayValid());
    displayMgrBase::SetupDisplay(setup, ptrs);

    std::lock_guard<std::recursive_mutex> lock(glfwLock());
    if (0 == liveDisplays) {
        glfwSetErrorCallback(errorCallback);
        if (!glfwInit()) {
            // a host without a window system keeps running; this display has no context
            Log::Error("glfwDisplayMgr: failed to setup GLFW!\n");
            displayMgrBase::DiscardDisplay();
            return false;
        }
    }
    liveDisplays++;
    if (!this->createMainWindow(setup)) {
        Log::Error("glfwDisplayMgr: no window with an OpenGL 3.3 core context could be made!\n");
        releaseGlfw();
        displayMgrBase::DiscardDisplay();
        return false;
    }
    glfwSetWindowUserPointer(this->window_, this);
    glfwMakeContextCurrent(this->window_);
    glfwSwapInterval(setup.SwapInterval);

    // the entry points come from GLFW, not from a Qt context
    glSetThreadProcLookup(glfwProcLookup);
    loadGLFunctions();
    glSetThreadProcLookup(nullptr);
    glCaps::Setup(glCaps::GL_3_3);

    int width = 0, height = 0, x = 0, y = 0;
    glfwGetFramebufferSize(this->window_, &width, &height);
    this->displayAttrs.FramebufferWidth = width;
    this->displayAttrs.FramebufferHeight = height;
    glfwGetWindowPos(this->window_, &x, &y);
    this->displayAttrs.WindowPosX = x;
    this->displayAttrs.WindowPosY = y;
    glfwGetWindowSize(this->window_, &width, &height);
    this->displayAttrs.WindowWidth = width;
    this->displayAttrs.WindowHeight = height;
    this->lastFramebufferWidth = this->displayAttrs.FramebufferWidth;
    this->lastFramebufferHeight = this->displayAttrs.FramebufferHeight;
    glfwSetFramebufferSizeCallback(this->window_, framebufferSizeCallback);
    return true;
}

//------------------------------------------------------------------------------
bool
glfwDisplayMgr::createMainWindow(const GfxSetup& setup) {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_RED_BITS, PixelFormat::NumBits(setup.ColorFormat, PixelChannel::Red));
    glfwWindowHint(GLFW_GREEN_BITS, PixelFormat::NumBits(setup.ColorFormat, PixelChannel::Green));
    glfwWindowHint(GLFW_BLUE_BITS, PixelFormat::NumBits(setup.ColorFormat, PixelChannel::Blue));
    glfwWindowHint(GLFW_ALPHA_BITS, PixelFormat::NumBits(setup.ColorFormat, PixelChannel::Alpha));
    glfwWindowHint(GLFW_DEPTH_BITS, PixelFormat::NumBits(setup.DepthFormat, PixelChannel::Depth));
    glfwWindowHint(GLFW_STENCIL_BITS, PixelFormat::NumBits(setup.DepthFormat, PixelChannel::Stencil));
    glfwWindowHint(GLFW_SAMPLES, setup.SampleCount > 1 ? setup.SampleCount : 0);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    if (setup.HiddenWindow) {
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    }
    GLFWmonitor* monitor = setup.Windowed ? nullptr : glfwGetPrimaryMonitor();
    const std::string title = std::string(setup.Title.AsCStr() ? setup.Title.AsCStr() : "") + " (GL)";
    this->window_ = glfwCreateWindow(setup.Width, setup.Height, title.c_str(), monitor, nullptr);
    return nullptr != this->window_;
}

//------------------------------------------------------------------------------
void
glfwDisplayMgr::DiscardDisplay() {
    o_assert(this->IsDisplayValid());
    o_assert(nullptr != this->window_);
    {
        std::lock_guard<std::recursive_mutex> lock(glfwLock());
        if (glfwGetCurrentContext() == this->window_) {
            glfwMakeContextCurrent(nullptr);
        }
        glfwDestroyWindow(this->window_);
        this->window_ = nullptr;
        this->pendingFramebufferWidth = 0;
        this->pendingFramebufferHeight = 0;
        releaseGlfw();
    }
    displayMgrBase::DiscardDisplay();
}

//------------------------------------------------------------------------------
void
glfwDisplayMgr::OnFramebufferSize(int width, int height) {
    if ((0 == width) || (0 == height)) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(glfwLock());
    this->pendingFramebufferWidth = width;
    this->pendingFramebufferHeight = height;
}

//------------------------------------------------------------------------------
void
glfwDisplayMgr::ProcessSystemEvents() {
    o_assert(nullptr != this->window_);
    {
        std::lock_guard<std::recursive_mutex> lock(glfwLock());
        glfwPollEvents();
        if (this->pendingFramebufferWidth > 0) {
            this->displayAttrs.FramebufferWidth = this->pendingFramebufferWidth;
            this->displayAttrs.FramebufferHeight = this->pendingFramebufferHeight;
            this->pendingFramebufferWidth = 0;
            this->pendingFramebufferHeight = 0;
            int width = 0, height = 0;
            glfwGetWindowSize(this->window_, &width, &height);
            this->displayAttrs.WindowWidth = width;
            this->displayAttrs.WindowHeight = height;
        }
    }
    displayMgrBase::ProcessSystemEvents();
}

//------------------------------------------------------------------------------
void
glfwDisplayMgr::Present() {
    o_assert(nullptr != this->window_);
    std::lock_guard<std::recursive_mutex> lock(glfwLock());
    glfwSwapBuffers(this->window_);
}

//------------------------------------------------------------------------------
bool
glfwDisplayMgr::QuitRequested() const {
    o_assert(nullptr != this->window_);
    std::lock_guard<std::recursive_mutex> lock(glfwLock());
    return GLFW_TRUE == glfwWindowShouldClose(this->window_);
}

//------------------------------------------------------------------------------
void
glfwDisplayMgr::glBindDefaultFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace _priv
} // namespace Oryol
