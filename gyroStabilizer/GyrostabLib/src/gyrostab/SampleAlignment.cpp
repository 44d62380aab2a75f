/*
 * Remaps the accelerometer and gyroscope axes of a sample in place, using a table chosen by the
 * axis code. A lookup fills the map first, and the sample is rewritten only if the code is known.
 */
#include "gyrostab/SampleAlignment.h"

namespace vel {
namespace Stabilizer {

namespace {

// One remapping: output component k is sign[k] * input[index[k]], for accelerometer and gyroscope.
struct AxisMap {
    int accelIndex[3];
    double accelSign[3];
    int gyroIndex[3];
    double gyroSign[3];
};

bool MapForCode(int code, AxisMap& map) {
    switch (code) {
        case 0:
        // For code 0, an accelerometer input (1, 2, 3) becomes (-2, -3, -1) and the same gyroscope
        // input becomes (2, 3, 1).
        case 14: map = {{1, 2, 0}, {-1, -1, -1}, {1, 2, 0}, {1, 1, 1}}; return true;
        case 1: map = {{2, 0, 1}, {-1, 1, -1}, {2, 0, 1}, {-1, 1, -1}}; return true;
        case 2:
        case 127: map = {{2, 0, 1}, {-1, 1, 1}, {2, 0, 1}, {1, -1, -1}}; return true;
        case 3: map = {{0, 1, 2}, {1, 1, -1}, {0, 1, 2}, {-1, -1, 1}}; return true;
        case 4:
        case 119: map = {{2, 0, 1}, {1, -1, 1}, {2, 0, 1}, {-1, 1, -1}}; return true;
        case 6:
        case 10:
        case 126: map = {{2, 0, 1}, {-1, -1, -1}, {2, 0, 1}, {1, 1, 1}}; return true;
        case 7: map = {{2, 1, 0}, {-1, -1, 1}, {2, 1, 0}, {1, 1, -1}}; return true;
        case 8: map = {{2, 1, 0}, {1, -1, -1}, {2, 1, 0}, {-1, 1, 1}}; return true;
        case 9: map = {{2, 0, 1}, {1, 1, -1}, {2, 0, 1}, {-1, -1, 1}}; return true;
        case 16:
        case 120: map = {{1, 2, 0}, {-1, 1, 1}, {1, 2, 0}, {1, -1, -1}}; return true;
        case 21:
        case 24: map = {{1, 0, 2}, {1, -1, -1}, {1, 0, 2}, {-1, 1, 1}}; return true;
        case 23:
        case 25: map = {{1, 0, 2}, {-1, 1, -1}, {1, 0, 2}, {1, -1, 1}}; return true;
        // The two sensors use different permutations here, as they do for code 128, so one index
        // list cannot serve both.
        case 117: map = {{2, 0, 1}, {1, 1, 1}, {2, 1, 0}, {1, 1, 1}}; return true;
        case 125:
        case 130: map = {{2, 1, 0}, {-1, 1, 1}, {2, 1, 0}, {-1, 1, 1}}; return true;
        case 128: map = {{2, 0, 1}, {-1, 1, -1}, {2, 1, 0}, {-1, 1, -1}}; return true;
        case 129: map = {{2, 0, 1}, {1, -1, -1}, {2, 0, 1}, {1, -1, -1}}; return true;
        case 131: map = {{2, 1, 0}, {-1, 1, -1}, {2, 1, 0}, {1, -1, 1}}; return true;
        // map stays unfilled, so the caller must not read it after false.
        default: return false;
    }
}

}  // namespace

// Not idempotent: a second call permutes again, so with code 0 the gyroscope values (1, 2, 3) go
// to (2, 3, 1) and then (3, 1, 2). Align each sample once.
void AlignSample(GyroSample& s, int axisCode) {
    AxisMap map;
    if (!MapForCode(axisCode, map)) return;
    // The inputs are copied first because writing output k would overwrite a value that a later
    // component still needs.
    const double a[3] = {s.values[0], s.values[1], s.values[2]};
    const double g[3] = {s.values[3], s.values[4], s.values[5]};
    for (int k = 0; k < 3; ++k) {
        s.values[k] = map.accelSign[k] * a[map.accelIndex[k]];
        s.values[3 + k] = map.gyroSign[k] * g[map.gyroIndex[k]];
    }
}

}  // namespace Stabilizer
}  // namespace vel
