#pragma once
//------------------------------------------------------------------------------
/**
    Process set-up for the engine's Qt side and the pool of offscreen surfaces.

    PlatformPreSetup: main thread, before the QApplication exists (default
    surface format: OpenGL 3.3 core, depth 24). PlatformSetup: GUI thread,
    after it exists (GL contexts usable on any thread, 15 offscreen surfaces).
    Each runs at most once per process. Acquire/Release may be called on any
    thread; a surface is lent until it is returned.
*/

class QOffscreenSurface;

namespace Oryol {

/// number of offscreen surfaces in the pool
static const int NumOffscreenSurfaces = 15;

void PlatformPreSetup();
void PlatformSetup();
/// a surface from the pool, or null when none is left
QOffscreenSurface* AcquireOffscreenSurface();
/// return a surface to the end of the pool
void ReleaseOffscreenSurface(QOffscreenSurface* surface);

} // namespace Oryol
