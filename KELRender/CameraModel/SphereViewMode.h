// Presets of the sphere view's camera: where it stands, its field of view and the ranges that
// input may move them in. Angles are radians, distances in units of the sphere radius.
#pragma once

#include <cstdint>

namespace kelrender {

struct CameraOrientation {
    float yaw = 0.0f;       // about the vertical (Y) axis
    float pitch = 0.0f;     // about X
    float roll = 0.0f;      // about the view axis
    float distance = 0.0f;  // from the sphere's centre along the camera's own backward (+Z) axis
};

// A closed range; its clamp takes a value that is not a number to the minimum.
struct CameraRange {
    float minimum = 0.0f;
    float maximum = 0.0f;

    float Clamp(float value) const;
};

struct CameraLimits {
    CameraLimits();  // pitch -pi/2..pi/2, fov 95 degrees..95 degrees, distance 0..0
    CameraLimits(float pitchMin, float pitchMax, float fovMin, float fovMax, float distanceMin, float distanceMax,
                 float reservedMin, float reservedMax);

    float ClampPitch(float value) const { return pitch.Clamp(value); }
    float ClampFov(float value) const { return fov.Clamp(value); }
    float ClampDistance(float value) const { return distance.Clamp(value); }

    CameraRange pitch;
    CameraRange fov;
    CameraRange distance;
    // Travels with every mode and controller; nothing applies it.
    CameraRange reserved;
};

class SphereViewMode {
public:
    static constexpr int32_t kInside = 0;
    static constexpr int32_t kCenter = 1;
    static constexpr int32_t kTopDown = 2;
    static constexpr int32_t kOutside = 3;
    static constexpr int32_t kCustom = 100;

    // Built-in mode 0 to 3; any other number ends the process.
    static SphereViewMode OfType(int32_t type, bool animated);
    static SphereViewMode Inside(bool animated);   // 0: inside, 0.6 from the centre
    static SphereViewMode Center(bool animated);   // 1: at the centre
    static SphereViewMode TopDown(bool animated);  // 2: on the sphere above the centre, looking down
    static SphereViewMode Outside(bool animated);  // 3: outside, 1.8 from the centre

    SphereViewMode();  // type 100, fov 95 degrees, everything else 0, default limits
    SphereViewMode(float pitch, float fov, float distance, float pitchMin, float fovMin, float distanceMin,
                   float pitchMax, float fovMax, float distanceMax, bool animated);

    float GetFov() const { return fov_; }
    void SetFov(float fov) { fov_ = fov; }
    const CameraOrientation& GetOrientation() const { return orientation_; }
    void SetOrientation(const CameraOrientation& orientation) { orientation_ = orientation; }
    const CameraLimits& GetLimits() const { return limits_; }
    void SetLimits(const CameraLimits& limits) { limits_ = limits; }
    bool IsAnimated() const { return animated_; }
    void SetAnimated(bool animated) { animated_ = animated; }
    int32_t GetType() const { return type_; }
    void SetType(int32_t type) { type_ = type; }

private:
    static SphereViewMode BuiltIn(int32_t type, float fov, float pitch, float distance, float fovMax, float distanceMin,
                                  float distanceMax, bool animated);

    float fov_;
    CameraOrientation orientation_;
    CameraLimits limits_;
    bool animated_ = false;
    int32_t type_ = kCustom;
};

}  // namespace kelrender
