// Small camera files for the derived defaults of new settings, made once per test process.
#pragma once

#include <QString>

namespace vel_testing {

// "long" (a 10.5 s MP4 at 10 fps without camera metadata), "thirty" (the same at 30 fps), "bullet"
// (a bullet-time video), "gyro" (a camera video with gyroscope data), "plain" (an MP4 without camera
// metadata), "shell17", "shell27", "shell29", "shell24" (photos whose lens type marks a protective
// case), "photo" (a camera photo without one).
QString footage(const QString& name);

}  // namespace vel_testing
