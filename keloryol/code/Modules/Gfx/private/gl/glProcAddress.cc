//------------------------------------------------------------------------------
//  glProcAddress.cc
//  Kept apart from the GL table: Qt's GL headers declare the GL names that
//  the table's redirects would rename.
//------------------------------------------------------------------------------
#include "Gfx/private/gl/glProcAddress.h"
#include <QOpenGLContext>

namespace Oryol {
namespace _priv {

namespace {
thread_local glProcLookup threadLookup = nullptr;
} // anonymous namespace

void
glSetThreadProcLookup(glProcLookup lookup) {
    threadLookup = lookup;
}

void*
glContextProcAddress(const char* name) {
    if (threadLookup) {
        return threadLookup(name);
    }
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (nullptr == ctx) {
        return nullptr;
    }
    return reinterpret_cast<void*>(ctx->getProcAddress(name));
}

} // namespace _priv
} // namespace Oryol
