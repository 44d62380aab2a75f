// The picture a player view settles on: the window tests compare what the user finally sees, not a
// frame caught while a render is still on its way.
#pragma once

#include <QImage>
#include <functional>

#include "QtTestEnvironment.h"
#include "RegionDifference.h"
#include "widgets/player/RenderingWidget.h"

namespace vel_testing {

// Pumps events until three grabs running show one lit picture (its centre not black); `grab` is
// the last. `fresh`, when given, says whether the view has a frame it did not have at the last grab.
inline bool settledPicture(studio::RenderingWidget* view, QImage& grab, const std::function<bool()>& fresh = {}) {
    QImage last;
    int same = 0;
    return PumpUntil([&] {
        if (fresh && !fresh()) return false;
        grab = view->grabFramebuffer();
        const bool lit = !grab.isNull() && qGray(grab.pixel(grab.width() / 2, grab.height() / 2)) > 0;
        const auto cells = RegionDifference::Compute(grab, last);
        same = lit && !cells.empty() && RegionDifference::Max(cells) < 0.5 ? same + 1 : 0;
        last = grab;
        return same >= 3;
    });
}

}  // namespace vel_testing
