#pragma once

#include "gyrostab/GyroSample.h"

namespace vel {
namespace Stabilizer {

// Remaps the accelerometer and gyroscope triples of s from the camera's sensor axes into the
// stabiliser's axes for the given axis code. Unknown codes leave the sample unchanged.
void AlignSample(GyroSample& s, int axisCode);

}  // namespace Stabilizer
}  // namespace vel
