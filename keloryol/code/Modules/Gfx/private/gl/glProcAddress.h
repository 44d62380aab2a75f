#pragma once
//------------------------------------------------------------------------------
/**
    @file Gfx/private/gl/glProcAddress.h
    @brief entry-point lookup through the display manager in use on this thread
*/
namespace Oryol {
namespace _priv {

typedef void* (*glProcLookup)(const char* name);

/// address of a GL function from this thread's lookup when one is set (a
/// display manager that is not Qt's sets its own), else from the current
/// QOpenGLContext; null when neither has it
void* glContextProcAddress(const char* name);

/// set (or with null clear) this thread's lookup
void glSetThreadProcLookup(glProcLookup lookup);

} // namespace _priv
} // namespace Oryol
