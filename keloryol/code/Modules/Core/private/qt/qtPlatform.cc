//------------------------------------------------------------------------------
//  qtPlatform.cc
//------------------------------------------------------------------------------
#include "Core/private/qt/qtPlatform.h"
#include "Core/Assertion.h"
#include "Core/Log.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QSurfaceFormat>
#include <deque>
#include <mutex>

namespace Oryol {

namespace {
struct surfacePool {
    std::deque<QOffscreenSurface*> surfaces;
    std::mutex mutex;
    bool initialized = false;
    std::once_flag preSetupOnce;
    std::once_flag setupOnce;
    std::once_flag fillOnce;
};
surfacePool&
pool() {
    static surfacePool p;
    return p;
}
} // namespace

//------------------------------------------------------------------------------
void
PlatformPreSetup() {
    std::call_once(pool().preSetupOnce, [] {
        // no socket layer to start on this platform
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setDepthBufferSize(24);
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
        QSurfaceFormat::setDefaultFormat(format);
    });
}

//------------------------------------------------------------------------------
void
PlatformSetup() {
    std::call_once(pool().setupOnce, [] {
        QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity, true);
        std::call_once(pool().fillOnce, [] {
            std::deque<QOffscreenSurface*> made;
            for (int i = 0; i < NumOffscreenSurfaces; i++) {
                QOffscreenSurface* surface = new QOffscreenSurface(QGuiApplication::primaryScreen());
                surface->create();
                made.push_back(surface);
            }
            std::lock_guard<std::mutex> lock(pool().mutex);
            pool().surfaces = std::move(made);
            pool().initialized = true;
        });
    });
}

//------------------------------------------------------------------------------
QOffscreenSurface*
AcquireOffscreenSurface() {
    std::lock_guard<std::mutex> lock(pool().mutex);
    if (!pool().initialized) {
        o_error("Platform resource not initialized, need call PlatformSetup in main\n");
    }
    if (pool().surfaces.empty()) {
        return nullptr;
    }
    QOffscreenSurface* surface = pool().surfaces.front();
    pool().surfaces.pop_front();
    return surface;
}

//------------------------------------------------------------------------------
void
ReleaseOffscreenSurface(QOffscreenSurface* surface) {
    std::lock_guard<std::mutex> lock(pool().mutex);
    if (!pool().initialized) {
        o_error("Platform resource not initialized, need call PlatformSetup in main\n");
    }
    pool().surfaces.push_back(surface);
}

} // namespace Oryol
