#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::GfxSetup
    @brief configuration of one graphics module
*/
#include <cstdint>
#include "Core/String/String.h"
#include "Gfx/GfxTypes.h"

class QOpenGLContext;

namespace Oryol {

class GfxSetup {
public:
    /// which display manager makes the context: Qt's, or a GLFW window's own
    enum DisplayKind { QtDisplay, GlfwDisplay };

    /// a window of the given size
    static GfxSetup Window(int width, int height, const String& windowTitle);
    /// a fullscreen display of the given size
    static GfxSetup Fullscreen(int width, int height, const String& windowTitle);
    /// a window with 4x multisampling
    static GfxSetup WindowMSAA4(int width, int height, const String& windowTitle);
    /// a fullscreen display with 4x multisampling
    static GfxSetup FullscreenMSAA4(int width, int height, const String& windowTitle);
    /// an off-screen display of its own context, sharing objects with shareContext (may be null)
    static GfxSetup Offscreen(QOpenGLContext* shareContext, uint64_t shareValue);

    /// the display attributes this setup asks for
    DisplayAttrs GetDisplayAttrs() const;

    int Width = 640;
    int Height = 400;
    PixelFormat::Code ColorFormat = PixelFormat::RGBA8;
    PixelFormat::Code DepthFormat = PixelFormat::DEPTHSTENCIL;
    int SampleCount = 1;
    bool Windowed = true;
    /// make an own context on a pooled off-screen surface instead of using the Qt bridge
    /// (named apart from the Offscreen factory, which C++ cannot overload with a field)
    bool IsOffscreen = false;
    int SwapInterval = 1;
    DisplayKind Display = QtDisplay;
    /// a GLFW window that is never shown
    bool HiddenWindow = false;
    String Title = "Oryol";
    PassAction DefaultPassAction;
    /// slots per resource pool, indexed by GfxResourceType
    int ResourcePoolSize[GfxResourceType::NumResourceTypes];
    int ResourceLabelStackCapacity = 256;
    int ResourceRegistryCapacity = 256;
    /// the Qt GL context whose objects an off-screen display shares
    QOpenGLContext* ShareContext = nullptr;
    uint64_t ShareValue = 0;

    GfxSetup();
};

} // namespace Oryol
