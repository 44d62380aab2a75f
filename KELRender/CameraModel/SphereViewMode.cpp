/*
 * Builds view modes, each a starting pose and fov with the limits that go with them, and clamps
 * values to a range. The presets go through BuiltIn, which adds the type to what the public
 * constructor sets; OfType picks a preset by its number. Angles are in radians, distances in
 * sphere radii.
 */
#include "CameraModel/SphereViewMode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "llog/llog.h"

namespace kelrender {
namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kDefaultFov = 1.6580628f;  // 95 degrees
constexpr float kFov50 = 0.8726646f;
constexpr float kFov75 = 1.3089969f;
constexpr float kFov90 = 1.5707964f;
constexpr float kFov137 = 2.3911011f;
constexpr float kFov140 = 2.4434609f;
constexpr float kFov150 = 2.6179938f;
constexpr float kReservedMin = std::numeric_limits<float>::min();
constexpr float kReservedMax = std::numeric_limits<float>::max();

}  // namespace

// NaN fails each comparison and would pass through min and max unchanged, hence the early return.
// The upper bound is applied last, so it wins if the range is reversed.
float CameraRange::Clamp(float value) const {
    if (std::isnan(value)) return minimum;
    return std::min(std::max(value, minimum), maximum);
}

// Fov and distance ranges have no width: clamping gives 95 degrees and distance 0 for any input.
CameraLimits::CameraLimits()
    : CameraLimits(-kHalfPi, kHalfPi, kDefaultFov, kDefaultFov, 0.0f, 0.0f, kReservedMin, kReservedMax) {}

CameraLimits::CameraLimits(float pitchMin, float pitchMax, float fovMin, float fovMax, float distanceMin,
                           float distanceMax, float reservedMin, float reservedMax)
    : pitch{pitchMin, pitchMax},
      fov{fovMin, fovMax},
      distance{distanceMin, distanceMax},
      reserved{reservedMin, reservedMax} {}

SphereViewMode::SphereViewMode() : fov_(kDefaultFov) {}

SphereViewMode::SphereViewMode(float pitch, float fov, float distance, float pitchMin, float fovMin, float distanceMin,
                               float pitchMax, float fovMax, float distanceMax, bool animated)
    : fov_(fov),
      limits_(pitchMin, pitchMax, fovMin, fovMax, distanceMin, distanceMax, kReservedMin, kReservedMax),
      animated_(animated) {
    orientation_.pitch = pitch;
    orientation_.distance = distance;
}

// Presets share the pitch range of 90 degrees either way and the lowest fov of 50 degrees.
SphereViewMode SphereViewMode::BuiltIn(int32_t type, float fov, float pitch, float distance, float fovMax,
                                       float distanceMin, float distanceMax, bool animated) {
    SphereViewMode mode(pitch, fov, distance, -kHalfPi, kFov50, distanceMin, kHalfPi, fovMax, distanceMax, animated);
    mode.type_ = type;
    return mode;
}

SphereViewMode SphereViewMode::Inside(bool animated) {
    return BuiltIn(kInside, kFov75, 0.0f, 0.6f, kFov140, 0.01f, 1.8f, animated);
}

// Distance limits of 0 and 0 hold a clamped camera at the centre, leaving only the fov for
// zooming.
SphereViewMode SphereViewMode::Center(bool animated) {
    return BuiltIn(kCenter, kFov90, 0.0f, 0.0f, kFov140, 0.0f, 0.0f, animated);
}

// Pitch starts at its lower limit, which puts the camera straight above the centre looking down,
// and distance 1 places it on the sphere's surface.
SphereViewMode SphereViewMode::TopDown(bool animated) {
    return BuiltIn(kTopDown, kFov137, -kHalfPi, 1.0f, kFov150, 0.01f, 1.8f, animated);
}

SphereViewMode SphereViewMode::Outside(bool animated) {
    return BuiltIn(kOutside, kFov75, 0.0f, 1.8f, kFov140, 0.01f, 1.8f, animated);
}

SphereViewMode SphereViewMode::OfType(int32_t type, bool animated) {
    switch (type) {
        case kInside: return Inside(animated);
        case kCenter: return Center(animated);
        case kTopDown: return TopDown(animated);
        case kOutside: return Outside(animated);
        default: break;
    }
    // If control continues past the check, the caller gets the default mode.
    LLOG_CHECK(false) << "Unknown mode: " << type;
    return SphereViewMode();
}

}  // namespace kelrender
