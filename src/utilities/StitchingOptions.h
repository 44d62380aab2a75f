// The render settings the preview's render delegate applies when their flag is set, and the
// preview camera's view that it reports back. Both travel in QVariants and queued signals.
#pragma once

#include <QMetaType>
#include <string>

struct StitchingOptions {
    bool logoEnabledChanged = false;
    bool logoEnabled = false;
    bool logoPathChanged = false;
    std::string logoPath;
    bool directionLockChanged = false;
    bool directionLock = false;
    bool stabilizationChanged = false;
    bool stabilization = false;
    bool fovChanged = false;
    float fov = 0;
    bool distanceChanged = false;
    float distance = 0;
    bool logoSizeChanged = false;
    bool offsetChanged = false;
};

namespace studio {

struct SphericalRenderInfo {
    float distance = 0.6f;
    float fov = 1.3089969f;
    float rotationX = 0;
    float rotationY = 0;
    float rotationZ = 0;
    float rotationW = 1;
    float tilt = 0;
    float pan = 0;
    float roll = 0;
};

}  // namespace studio

Q_DECLARE_METATYPE(StitchingOptions)
Q_DECLARE_METATYPE(studio::SphericalRenderInfo)
