//------------------------------------------------------------------------------
//  glTestContext.cc
//------------------------------------------------------------------------------
#include "glTestContext.h"
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <thread>

namespace glTestContext {

namespace {
// The surface and both contexts are built from this one format, which lets the worker's context be
// made current on the main thread's surface.
QSurfaceFormat
coreFormat() {
    QSurfaceFormat fmt;
    fmt.setVersion(3, 3);
    fmt.setProfile(QSurfaceFormat::CoreProfile);
    fmt.setDepthBufferSize(24);
    return fmt;
}

QOffscreenSurface* surface = nullptr;
QOpenGLContext* context = nullptr;
} // anonymous namespace

bool
makeCurrent() {
    // The pointer is set before create() is tried, so a later call does not build a second
    // context, even after a failed first one.
    if (context) {
        return context->makeCurrent(surface);
    }
    // QGuiApplication keeps references to argc and argv, so they are static and outlive this call.
    static int argc = 1;
    static char arg0[] = "oryol_gfx_gl_tests";
    static char* argv[] = {arg0, nullptr};
    if (nullptr == QGuiApplication::instance()) {
        new QGuiApplication(argc, argv);
    }
    surface = new QOffscreenSurface();
    surface->setFormat(coreFormat());
    surface->create();
    context = new QOpenGLContext();
    context->setFormat(coreFormat());
    if (!surface->isValid() || !context->create()) {
        return false;
    }
    return context->makeCurrent(surface);
}

void
version(int& major, int& minor, bool& core) {
    // Needs an earlier makeCurrent(), which creates the context. After creation the format holds
    // what was obtained, which can differ from what was requested.
    const QSurfaceFormat fmt = context->format();
    major = fmt.majorVersion();
    minor = fmt.minorVersion();
    core = (QSurfaceFormat::CoreProfile == fmt.profile());
}

bool
runOnOtherThread(void (*func)()) {
    bool made = false;
    std::thread worker([func, &made] {
        // Created inside the worker because a QOpenGLContext belongs to the thread that creates
        // it.
        QOpenGLContext own;
        own.setFormat(coreFormat());
        if (own.create() && own.makeCurrent(surface)) {
            made = true;
            func();
            own.doneCurrent();
        }
    });
    // The join comes before made is read and keeps the captured reference valid while the worker
    // runs.
    worker.join();
    return made;
}

} // namespace glTestContext
