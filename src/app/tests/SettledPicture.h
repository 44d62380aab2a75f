// The picture a player view settles on: the window tests compare what the user finally sees, not a
// frame caught while a render is still on its way.
#pragma once

#include <QImage>
#include <QObject>

#include "QtTestEnvironment.h"
#include "Renderer/HybridRender.h"
#include "widgets/player/RenderingWidget.h"

namespace vel_testing {

// Pumps events until the view shows one lit picture (its centre not black) and its render host
// has drawn nothing new for ten ticks of its loop, so that a slow render thread is not mistaken
// for a still picture; `grab` is that picture. The host draws only what changed, so a settled
// picture is presented once.
inline bool settledPicture(studio::RenderingWidget* view, QImage& grab) {
    auto* host = dynamic_cast<kelrender::HybridRender*>(view->GetRenderer());
    uint64_t draws = 0;
    uint64_t since = 0;
    bool marked = false;
    return PumpUntil([&] {
        if (!host) host = dynamic_cast<kelrender::HybridRender*>(view->GetRenderer());
        if (!host) return false;
        const uint64_t drawn = host->GetDrawCount();
        const uint64_t ticks = host->GetTickCount();
        if (!marked || drawn != draws) {
            marked = true;
            draws = drawn;
            since = ticks;
            return false;
        }
        if (drawn == 0 || ticks < since + 10) return false;
        grab = view->grabFramebuffer();
        const bool lit = !grab.isNull() && qGray(grab.pixel(grab.width() / 2, grab.height() / 2)) > 0;
        if (!lit) since = ticks;
        return lit;
    });
}

}  // namespace vel_testing
