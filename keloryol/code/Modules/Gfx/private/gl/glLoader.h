#pragma once
//------------------------------------------------------------------------------
/**
    @file Gfx/private/gl/glLoader.h
    @brief OpenGL 3.3 core entry points, loaded at run time

    Include this header (and no other GL header) wherever the engine calls
    OpenGL. The OpenGL 1.1 functions come straight from the system GL library;
    every later core function and the debug-output functions are process-wide
    pointers that loadGLFunctions() fills in. Each pointer is reached under its
    OpenGL name through a macro, so the table never clashes with the functions
    that the system library exports under the same names.

    Include Qt's OpenGL headers before this one (or not at all in the same
    translation unit): they declare members under the OpenGL names.
*/
#include <atomic>
#include <GL/gl.h>
#include <GL/glext.h>

// Enumerants of embedded GL extensions that the engine's type tables name.
#ifndef GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
#define GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0x8C00
#endif
#ifndef GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG
#define GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0x8C01
#endif
#ifndef GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG
#define GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#endif
#ifndef GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG
#define GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#endif
#ifndef GL_TEXTURE_EXTERNAL_OES
#define GL_TEXTURE_EXTERNAL_OES 0x8D65
#endif

#define ORYOL_GL_FUNC(type, name) extern type oryolgl_##name;
#include "Gfx/private/gl/glFunctionList.inc"
#undef ORYOL_GL_FUNC

#include "Gfx/private/gl/glRedirects.inc"

namespace Oryol {
namespace _priv {

/// set when the current context lists the extension of the same name (nothing reads them)
extern std::atomic<bool> glExt_ARB_debug_output;
extern std::atomic<bool> glExt_EXT_texture_filter_anisotropic;

/// fill the entry-point table (once per process) and check that the current
/// context is GL 3.3 or newer (1), else 0
int loadGLFunctions();
/// fill the entry-point table from the current context (used by loadGLFunctions)
void loadGLEntryPoints();

/// the version rule of loadGLFunctions: 1 for 3.3 and newer, else the three-line message on stderr and 0
int glCheckVersion(int major, int minor);
/// record one name of the context's extension list
void glNoteExtension(const char* name);

} // namespace _priv
} // namespace Oryol
