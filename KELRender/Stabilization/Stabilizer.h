// How the camera was turned at a moment, for the render models and render objects to turn the
// picture back. Held through shared pointers and shared between a model and its render objects;
// every call comes from the render thread.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace kelrender {

class SequenceStabilizer;
class SingleGyroStabilizer;

class Stabilizer {
public:
    virtual ~Stabilizer();

    // Reads and processes the data not processed yet.
    virtual void LoadData() = 0;
    // The camera's turn at a stabiliser time (milliseconds).
    virtual glm::mat4 GetRotationMatrix(double timeMs) = 0;
    // The same turn as a quaternion (x, y, z, w).
    virtual glm::quat GetRotation(double timeMs) = 0;
    // Second entries with the same results.
    virtual glm::mat4 GetMatrix(double timeMs) { return GetRotationMatrix(timeMs); }
    virtual glm::quat GetQuaternion(double timeMs) { return GetRotation(timeMs); }
    // The time (milliseconds) at which the gyroscope saw the frame of this frame time.
    virtual double MapTime(double frameTimeMs) = 0;
    virtual void SetMode(int mode) = 0;
    virtual int GetMode() const = 0;
    // This object as its concrete kind, or null.
    virtual SequenceStabilizer* AsSequence() { return nullptr; }
    virtual SingleGyroStabilizer* AsSingleGyro() { return nullptr; }
};

}  // namespace kelrender
