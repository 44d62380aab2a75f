// Every stored field of a project's settings as text, one entry per field, floats in the file's
// six-digit form: two settings that print alike hold the same edit.
#pragma once

#include <QStringList>

#include "models/ProjectFileValues.h"
#include "models/ProjectSettings.h"

namespace vel_testing {

// Flattens project settings into lines of text that tests can compare as one list: source,
// stitching and timeline first, then a line per keyframe and a line per transition. Keyframes and
// transitions keep the recording's own order, so the same ones in another order compare unequal. A
// new settings field has to be added to one of these lines, or a change to it goes unnoticed.
inline QStringList describe(const studio::ProjectSettings& settings) {
    using studio::projectfile::floatText;
    const studio::StitchingPrefs& s = settings.stitching();
    const studio::TimelineModel& t = settings.timeline();
    QStringList out;
    out << "source " + settings.source();
    out << QString("stitching %1 %2 [%3] %4 %5")
               .arg(s.stabilization())
               .arg(s.directionalLock())
               .arg(s.calibrateOffset())
               .arg(s.projectionLayout())
               .arg(s.shellType());
    out << QString("timeline trim %1-%2 scale %3 aspect %4:%5")
               .arg(t.trimStart())
               .arg(t.trimEnd())
               .arg(t.scaleFactor())
               .arg(t.aspectWidth())
               .arg(t.aspectHeight());
    for (const studio::TransitionKeyFrame& k : t.recording().keyframes()) {
        const studio::KeyFrame& f = *k.keyFrame();
        // The chained calls fill %1 to %4 and the last call fills %5 to %9 with its five strings,
        // so the arguments must stay in the order of the numbers.
        out << QString("keyframe [%1] mode %2 time %3 type %4 tilt %5 pan %6 roll %7 fov %8 distance %9")
                   .arg(k.name())
                   .arg(k.panoMode())
                   .arg(f.time)
                   .arg(f.renderType)
                   .arg(floatText(f.info.tilt), floatText(f.info.pan), floatText(f.info.roll), floatText(f.info.fov),
                        floatText(f.info.distance));
    }
    for (const studio::Transition& tr : t.recording().transitions()) {
        out << QString("transition [%1] %2").arg(tr.connection()).arg(tr.easing());
    }
    return out;
}

}  // namespace vel_testing
