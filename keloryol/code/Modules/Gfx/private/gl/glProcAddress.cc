//------------------------------------------------------------------------------
//  glProcAddress.cc
//  Kept apart from the GL table: Qt's GL headers declare the GL names that
//  the table's redirects would rename.
//------------------------------------------------------------------------------
#include "Gfx/private/gl/glProcAddress.h"
#include <QOpenGLContext>

namespace Oryol {
namespace _priv {

void*
glContextProcAddress(const char* name) {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (nullptr == ctx) {
        return nullptr;
    }
    return reinterpret_cast<void*>(ctx->getProcAddress(name));
}

} // namespace _priv
} // namespace Oryol
