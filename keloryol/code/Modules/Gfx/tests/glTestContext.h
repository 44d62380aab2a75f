#pragma once
//------------------------------------------------------------------------------
//  A real OpenGL 3.3 core context for the GL tests (Qt's xcb platform).
//  Kept free of Qt headers so that test files can include the engine's GL
//  table, whose redirects rename the GL functions Qt declares.
//------------------------------------------------------------------------------

namespace glTestContext {

/// make a 3.3 core context current on the calling (main) thread; the
/// application object, surface and context live until the process ends
bool makeCurrent();

/// major and minor version and whether it is a core profile, as Qt reports them
void version(int& major, int& minor, bool& core);

/// run func on a new thread with a context of its own made current there
/// (on the main thread's surface); answers whether the context could be made
bool runOnOtherThread(void (*func)());

} // namespace glTestContext
