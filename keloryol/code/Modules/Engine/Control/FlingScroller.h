#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::FlingScroller
    @brief turns a release velocity into a decelerating two-axis motion

    The end point and the duration follow from the velocity and the friction
    along a precomputed spline; the owner calls ComputeOffset once per frame
    while IsRunning and reads the current point.
*/
#include <cstdint>

namespace Oryol {

class FlingScroller {
public:
    /// source of the current time in microseconds (tests substitute their own)
    using NowFunc = int64_t (*)();

    FlingScroller();

    /// start a fling from a point with a velocity, within per-axis limits
    void Fling(float startX, float startY, float velocityX, float velocityY, float minX, float maxX, float minY, float maxY);
    /// advance the current point to now; marks the motion finished at its end
    void ComputeOffset();
    /// started and not finished
    bool IsRunning() const { return this->started && !this->finished; }
    /// stop and clear points, limits and velocity (duration and start time stay)
    void Reset();

    float GetStartX() const { return this->startX; }
    float GetStartY() const { return this->startY; }
    float GetCurrX() const { return this->currX; }
    float GetCurrY() const { return this->currY; }
    float GetFinalX() const { return this->finalX; }
    float GetFinalY() const { return this->finalY; }
    float GetCurrVelocity() const { return this->currVelocity; }
    float GetDistance() const { return this->distance; }
    int64_t GetDuration() const { return this->duration; }
    int64_t GetStartTime() const { return this->startTime; }

    float GetPhysicalCoeff() const;
    /// log of the normalised velocity
    double SplineDeceleration(float velocity) const;
    /// duration in microseconds of a fling with that velocity
    int64_t SplineFlingDuration(float velocity) const;
    /// distance covered by a fling with that velocity
    double SplineFlingDistance(float velocity) const;

    /// fraction of the distance covered after index percent of the duration (0..100)
    static float SplinePosition(int index);

    /// replace the clock (microseconds)
    void SetTimeSource(NowFunc func) { this->now = func; }

private:
    float friction = 0.015f;
    float startX = 0.0f, startY = 0.0f;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    float finalX = 0.0f, finalY = 0.0f;
    float currX = 0.0f, currY = 0.0f;
    float velocity = 0.0f;
    float distance = 0.0f;
    float currVelocity = 0.0f;
    bool started = false;
    bool finished = false;
    int64_t duration = 0;
    int64_t startTime = 0;
    NowFunc now;
};

} // namespace Oryol
