//------------------------------------------------------------------------------
//  glfwDisplayMgr.cc
//------------------------------------------------------------------------------
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include "Gfx/private/glfw/glfwDisplayMgr.h"
#include <mutex>
#include <string>
#include <vector>
#include "Core/Assertion.h"
#include "Core/Log.h"
#include "Gfx/private/gl/glCaps.h"
#include "Gfx/private/gl/glLoader.h"
#include "Gfx/private/gl/glProcAddress.h"

namespace Oryol {
namespace _priv {

namespace {

// Recursive: a callback runs inside a GLFW call that holds the lock.
std::recursive_mutex&
glfwLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex(); // lives until the process ends
    return *lock;
}

// Displays set up now, under the lock.
int liveDisplays = 0;

// A hidden window whose display ended, kept with the setup it was made for.
// The GL driver keeps part of every context it makes after the context ends,
// so a process that opens clip after clip reuses the hidden windows instead.
struct SpareWindow {
    GLFWwindow* window;
    PixelFormat::Code colorFormat;
    PixelFormat::Code depthFormat;
    int sampleCount;
    int width;
    int height;
};
// Enough for the clips a host holds open at once; beyond that windows end.
constexpr size_t maxSpareWindows = 4;
// Under the lock; GLFW keeps running while one is kept.
std::vector<SpareWindow>&
spareWindows() {
    static auto* spares = new std::vector<SpareWindow>(); // lives until the process ends
    return *spares;
}

bool
reusable(const GfxSetup& setup) {
    return setup.HiddenWindow && setup.Windowed;
}

// A kept window made for the setup, taken from the spares; null when there is none.
GLFWwindow*
takeSpareWindow(const GfxSetup& setup) {
    if (!reusable(setup)) {
        return nullptr;
    }
    std::vector<SpareWindow>& spares = spareWindows();
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        if (it->colorFormat == setup.ColorFormat && it->depthFormat == setup.DepthFormat &&
            it->sampleCount == setup.SampleCount && it->width == setup.Width && it->height == setup.Height) {
            GLFWwindow* window = it->window;
            spares.erase(it);
            return window;
        }
    }
    return nullptr;
}

// A reused context starts from the bindings and pixel-store defaults of a new one.
void
resetReusedContext() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glFinish();
}

void
errorCallback(int code, const char* description) {
    Log::Error("GLFW error: '%d', '%s'\n", code, description ? description : "");
}

void
framebufferSizeCallback(GLFWwindow* window, int width, int height) {
    auto* mgr = static_cast<glfwDisplayMgr*>(glfwGetWindowUserPointer(window));
    if (mgr) {
        mgr->OnFramebufferSize(width, height);
    }
}

void*
glfwProcLookup(const char* name) {
    return reinterpret_cast<void*>(glfwGetProcAddress(name));
}

// Ends GLFW after the last display when no window is kept; under the lock.
void
releaseGlfw() {
    if (--liveDisplays == 0 && spareWindows().empty()) {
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
    if (0 == liveDisplays && spareWindows().empty()) {
        glfwSetErrorCallback(errorCallback);
        if (!glfwInit()) {
            // a host without a window system keeps running; this display has no context
            Log::Error("glfwDisplayMgr: failed to setup GLFW!\n");
            displayMgrBase::DiscardDisplay();
            return false;
        }
    }
    liveDisplays++;
    this->window_ = takeSpareWindow(setup);
    const bool reused = nullptr != this->window_;
    if (!reused && !this->createMainWindow(setup)) {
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
    if (reused) {
        resetReusedContext();
    }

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
        // only a context released here is known to be free for the next user
        const bool releasedHere = glfwGetCurrentContext() == this->window_;
        if (releasedHere) {
            // the next user may be another thread: what this one issued is done first
            glFinish();
            glfwMakeContextCurrent(nullptr);
        }
        glfwSetFramebufferSizeCallback(this->window_, nullptr);
        glfwSetWindowUserPointer(this->window_, nullptr);
        if (releasedHere && reusable(this->gfxSetup) && spareWindows().size() < maxSpareWindows) {
            glfwSetWindowShouldClose(this->window_, GLFW_FALSE);
            const GfxSetup& made = this->gfxSetup;
            spareWindows().push_back(
                {this->window_, made.ColorFormat, made.DepthFormat, made.SampleCount, made.Width, made.Height});
        } else {
            glfwDestroyWindow(this->window_);
        }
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
