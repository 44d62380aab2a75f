//------------------------------------------------------------------------------
//  GfxSetup.cc
//------------------------------------------------------------------------------
#include "Gfx/GfxSetup.h"

namespace Oryol {

//------------------------------------------------------------------------------
GfxSetup::GfxSetup() {
    // ResourcePoolSize has no initialiser in the class, so its entries would be indeterminate
    // without this loop. With five resource types the default comes to 5 * 128 = 640 slots.
    for (int& size : this->ResourcePoolSize) {
        size = 128;
    }
}

//------------------------------------------------------------------------------
GfxSetup
GfxSetup::Window(int width, int height, const String& windowTitle) {
    // Fullscreen() and both MSAA4 factories build on this one, so a field set here reaches them
    // too, but not Offscreen(). Fields left alone keep their class defaults, such as SampleCount
    // 1.
    GfxSetup setup;
    setup.Width = width;
    setup.Height = height;
    setup.Windowed = true;
    setup.Title = windowTitle;
    return setup;
}

//------------------------------------------------------------------------------
GfxSetup
GfxSetup::Fullscreen(int width, int height, const String& windowTitle) {
    GfxSetup setup = Window(width, height, windowTitle);
    // Window() has already set this to true, so the override must follow the call.
    setup.Windowed = false;
    return setup;
}

//------------------------------------------------------------------------------
GfxSetup
GfxSetup::WindowMSAA4(int width, int height, const String& windowTitle) {
    GfxSetup setup = Window(width, height, windowTitle);
    setup.SampleCount = 4;
    return setup;
}

//------------------------------------------------------------------------------
GfxSetup
GfxSetup::FullscreenMSAA4(int width, int height, const String& windowTitle) {
    GfxSetup setup = Fullscreen(width, height, windowTitle);
    setup.SampleCount = 4;
    return setup;
}

//------------------------------------------------------------------------------
GfxSetup
GfxSetup::Offscreen(QOpenGLContext* shareContext, uint64_t shareValue) {
    GfxSetup setup;
    setup.Width = 2;
    setup.Height = 2;
    setup.Windowed = true;
    // This flag, not the 2 by 2 size or Windowed, marks the setup as off-screen.
    setup.IsOffscreen = true;
    setup.Title = String();
    // The raw pointer is just stored: copies of the setup refer to the same context, and
    // destroying a setup leaves it alone.
    setup.ShareContext = shareContext;
    setup.ShareValue = shareValue;
    return setup;
}

//------------------------------------------------------------------------------
DisplayAttrs
GfxSetup::GetDisplayAttrs() const {
    DisplayAttrs attrs;
    attrs.WindowWidth = this->Width;
    attrs.WindowHeight = this->Height;
    attrs.WindowPosX = 0;
    attrs.WindowPosY = 0;
    // Requested values, not measured ones: the framebuffer takes the window's size at ratio 1.0,
    // so Window(800, 600, title) reports 800 by 600 for both.
    attrs.FramebufferWidth = this->Width;
    attrs.FramebufferHeight = this->Height;
    attrs.DevicePixelRatio = 1.0;
    attrs.ColorPixelFormat = this->ColorFormat;
    attrs.DepthPixelFormat = this->DepthFormat;
    attrs.SampleCount = this->SampleCount;
    attrs.Windowed = this->Windowed;
    attrs.SwapInterval = this->SwapInterval;
    attrs.WindowTitle = this->Title;
    return attrs;
}

} // namespace Oryol
