// The picture a player view settles on: the window tests compare what the user finally sees, not a
// frame caught while a render is still on its way.
#pragma once

#include <QImage>
#include <QObject>

#include "QtTestEnvironment.h"
#include "RegionDifference.h"
#include "widgets/player/RenderingWidget.h"

namespace vel_testing {

// Pumps events until the view shows one lit picture (its centre not black) over three frames the
// render host presented, so that a slow render thread is not mistaken for a still picture; `grab`
// is the last.
inline bool settledPicture(studio::RenderingWidget* view, QImage& grab) {
    int presents = 0;
    QObject counter;
    QObject::connect(
        view, &Oryol::OryolWidget::contentUpdate, &counter, [&] { ++presents; }, Qt::QueuedConnection);
    QImage last;
    int same = 0;
    int grabbedAt = -1;
    return PumpUntil([&] {
        if (presents == grabbedAt) return false;
        grabbedAt = presents;
        grab = view->grabFramebuffer();
        const bool lit = !grab.isNull() && qGray(grab.pixel(grab.width() / 2, grab.height() / 2)) > 0;
        const auto cells = RegionDifference::Compute(grab, last);
        same = lit && !cells.empty() && RegionDifference::Max(cells) < 0.5 ? same + 1 : 0;
        last = grab;
        return same >= 3;
    });
}

}  // namespace vel_testing
