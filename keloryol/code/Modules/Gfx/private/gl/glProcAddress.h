#pragma once
//------------------------------------------------------------------------------
/**
    @file Gfx/private/gl/glProcAddress.h
    @brief entry-point lookup through the calling thread's current Qt GL context
*/
namespace Oryol {
namespace _priv {

/// address of a GL function from the current QOpenGLContext, or null (also when none is current)
void* glContextProcAddress(const char* name);

} // namespace _priv
} // namespace Oryol
