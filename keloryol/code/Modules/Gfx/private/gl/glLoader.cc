//------------------------------------------------------------------------------
//  glLoader.cc
//------------------------------------------------------------------------------
#include "Gfx/private/gl/glLoader.h"
#include "Gfx/private/gl/glProcAddress.h"
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

#define ORYOL_GL_FUNC(type, name) type oryolgl_##name = nullptr;
#include "Gfx/private/gl/glFunctionList.inc"
#undef ORYOL_GL_FUNC

namespace Oryol {
namespace _priv {

std::atomic<bool> glExt_ARB_debug_output{false};
std::atomic<bool> glExt_EXT_texture_filter_anisotropic{false};

namespace {
// The system library is held only while the table is filled; the engine links
// against it as well, so the entry points stay valid afterwards.
void* systemGLLibrary = nullptr;

void*
lookupEntryPoint(const char* name) {
    void* proc = glContextProcAddress(name);
    if ((nullptr == proc) && (nullptr != systemGLLibrary)) {
        proc = dlsym(systemGLLibrary, name);
    }
    return proc;
}
} // anonymous namespace

//------------------------------------------------------------------------------
void
loadGLEntryPoints() {
#define ORYOL_GL_FUNC(type, name) oryolgl_##name = reinterpret_cast<type>(lookupEntryPoint(#name));
#include "Gfx/private/gl/glFunctionList.inc"
#undef ORYOL_GL_FUNC
}

//------------------------------------------------------------------------------
int
glCheckVersion(int major, int minor) {
    if ((minor + 10 * major) > 32) {
        return 1;
    }
    fprintf(stderr, "Error: OpenGL version 3.3 not supported.\n");
    fprintf(stderr, "       Your version is %d.%d.\n", major, minor);
    fprintf(stderr, "       Try updating your graphics driver.\n");
    return 0;
}

//------------------------------------------------------------------------------
void
glNoteExtension(const char* name) {
    if (nullptr == name) {
        return;
    }
    if (0 == strcmp(name, "GL_ARB_debug_output")) {
        glExt_ARB_debug_output = true;
    } else if (0 == strcmp(name, "GL_EXT_texture_filter_anisotropic")) {
        glExt_EXT_texture_filter_anisotropic = true;
    }
}

//------------------------------------------------------------------------------
int
loadGLFunctions() {
    // Every render thread's display set-up gets here; the entry points do not
    // depend on the context, so the table is written once and only read after.
    static std::once_flag tableOnce;
    std::call_once(tableOnce, [] {
        systemGLLibrary = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
        loadGLEntryPoints();
        if (systemGLLibrary) {
            dlclose(systemGLLibrary);
            systemGLLibrary = nullptr;
        }
    });

    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (!glCheckVersion(major, minor)) {
        return 0;
    }
    GLint numExtensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &numExtensions);
    if (glGetStringi) {
        for (GLint i = 0; i < numExtensions; i++) {
            glNoteExtension(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))));
        }
    }
    return 1;
}

} // namespace _priv
} // namespace Oryol
