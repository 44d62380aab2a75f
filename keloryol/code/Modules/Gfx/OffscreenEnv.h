#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::OffscreenEnv
    @brief engine modules and an offscreen GL context for a thread that is
           not a render thread

    Made and destroyed on the thread that uses it; its context is current
    there from the constructor on. The context shares objects with the
    parent context's share context when there is one. When no offscreen
    surface is left the environment's graphics module is not set up
    (IsValid() is false) and the error is in the log.

    With the GLFW display the context is that of a hidden 1 x 1 window of
    its own (for a library inside a host without a Qt GUI application); it
    shares with no parent, whose sample count alone is taken. No window
    system or no window gives an invalid environment, logged.
*/
#include "Gfx/GfxSetup.h"

namespace Oryol {

class AppContext;
class Core;
class Gfx;

class OffscreenEnv {
public:
    /// parent: the context whose objects the environment's context shares (may be null)
    explicit OffscreenEnv(AppContext* parent = nullptr, GfxSetup::DisplayKind display = GfxSetup::QtDisplay);
    ~OffscreenEnv();
    OffscreenEnv(const OffscreenEnv&) = delete;
    OffscreenEnv& operator=(const OffscreenEnv&) = delete;

    Gfx* gfx() const;
    Core* core() const;
    /// the graphics module is set up (false when no offscreen surface was left)
    bool IsValid() const;
    /// the context joined the parent's share group (false without a parent share context)
    bool IsShared() const;

    GfxSetup setup;
    AppContext* appContext = nullptr;
};

} // namespace Oryol
