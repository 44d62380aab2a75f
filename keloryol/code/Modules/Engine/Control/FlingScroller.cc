//------------------------------------------------------------------------------
//  FlingScroller.cc
//------------------------------------------------------------------------------
#include "Engine/Control/FlingScroller.h"
#include "Core/Time/Clock.h"
#include <algorithm>
#include <cmath>
#include <mutex>

namespace Oryol {

namespace {

constexpr float Inflexion = 0.35f;
constexpr float PhysicalCoeff = 29188.236f;
const float DecelerationRate = float(std::log(0.78) / std::log(0.9));

// The table holds one entry more than this count, so the lookup of index + 1 stays inside it when
// index is 99.
constexpr int NumSamples = 100;
float splinePosition[NumSamples + 1];
// Shared by the constructor and the static SplinePosition, so whichever runs first fills the table
// and later calls leave it alone.
std::once_flag splineOnce;

// For each time fraction alpha, bisects for the curve parameter x at which the time polynomial
// equals alpha, then stores the distance polynomial at that same x.
void
buildSplineTable() {
    const float p1 = 0.175f;
    const float p2 = 0.35f;
    const float startTension = 0.5f;
    // Declared outside the loop on purpose: the solution for x rises with alpha, so the lower
    // bound found for one sample is still valid for the next.
    float xMin = 0.0f;
    for (int i = 0; i < NumSamples; i++) {
        const float alpha = float(i) / NumSamples;
        float xMax = 1.0f;
        float x, coef;
        for (;;) {
            x = xMin + (xMax - xMin) / 2.0f;
            coef = 3.0f * x * (1.0f - x);
            const float tx = coef * ((1.0f - x) * p1 + x * p2) + x * x * x;
            // The search stops within a tolerance, so entry 0 is not exactly zero: x halves down
            // to 2^-16 and about 0.00002 is stored.
            if (std::fabs(double(tx - alpha)) < 1e-5) {
                break;
            }
            if (tx > alpha) {
                xMax = x;
            } else {
                xMin = x;
            }
        }
        splinePosition[i] = coef * ((1.0f - x) * startTension + x) + x * x * x;
    }
    // The loop ends at sample 99; the end point is set by hand so that the curve finishes at
    // exactly 1.
    splinePosition[NumSamples] = 1.0f;
}

float
clampf(float v, float lo, float hi) {
    // raise to the minimum first, then lower to the maximum
    v = std::max(v, lo);
    // If the limits are crossed, the upper one wins: 5 with limits 10 and 0 is raised to 10, then
    // lowered to 0.
    return std::min(v, hi);
}

} // anonymous namespace

//------------------------------------------------------------------------------
FlingScroller::FlingScroller() : now(&Clock::NowMicroseconds) {
    // ComputeOffset reads the table directly and relies on this call having filled it.
    std::call_once(splineOnce, buildSplineTable);
}

//------------------------------------------------------------------------------
float
FlingScroller::SplinePosition(int index) {
    // This is static and may run before any scroller exists. The index is not checked, so callers
    // keep it within 0 to NumSamples.
    std::call_once(splineOnce, buildSplineTable);
    return splinePosition[index];
}

//------------------------------------------------------------------------------
float
FlingScroller::GetPhysicalCoeff() const {
    return PhysicalCoeff;
}

//------------------------------------------------------------------------------
double
FlingScroller::SplineDeceleration(float v) const {
    // The sign of v is dropped. A zero velocity gives minus infinity, which the exponentials in
    // the duration and distance methods turn into 0.
    return std::log(Inflexion * std::fabs(v) / (this->friction * PhysicalCoeff));
}

//------------------------------------------------------------------------------
int64_t
FlingScroller::SplineFlingDuration(float v) const {
    const double l = this->SplineDeceleration(v);
    const double decelMinusOne = double(DecelerationRate) - 1.0;
    // The exponential is in seconds. At v of about 1250.9 with the default friction the logarithm
    // is 0, giving 1000000 microseconds and a distance of about 437.8.
    return int64_t(std::exp(l / decelMinusOne) * 1000.0 * 1000.0);
}

//------------------------------------------------------------------------------
double
FlingScroller::SplineFlingDistance(float v) const {
    const double l = this->SplineDeceleration(v);
    const double rate = DecelerationRate;
    return std::exp(l * rate / (rate - 1.0)) * (double(this->friction) * double(PhysicalCoeff));
}

//------------------------------------------------------------------------------
void
FlingScroller::Fling(float startX_, float startY_, float velocityX, float velocityY, float minX_, float maxX_, float minY_,
                     float maxY_) {
    this->Reset();
    this->started = true;
    this->finished = false;

    // Both axes share one speed and one duration, so they finish together.
    const float v = std::hypot(velocityX, velocityY);
    this->velocity = v;
    this->duration = this->SplineFlingDuration(v);
    this->startTime = this->now();
    this->startX = startX_;
    this->startY = startY_;

    // Splits the total distance by direction: velocity (300, 400) has speed 500 and factors 0.6
    // and 0.8. The fallback avoids dividing by a zero speed.
    const float coeffX = v <= 1e-6f ? 1.0f : velocityX / v;
    const float coeffY = v <= 1e-6f ? 1.0f : velocityY / v;
    const float total = float(this->SplineFlingDistance(v));
    this->distance = v > 0.0f ? total : 0.0f;

    this->minX = minX_;
    this->maxX = maxX_;
    this->minY = minY_;
    this->maxY = maxY_;
    // Limits shorten the path but not the duration; the motion is eased towards the clamped point.
    this->finalX = clampf(float(double(startX_) + double(coeffX) * double(total)), minX_, maxX_);
    this->finalY = clampf(float(double(startY_) + double(coeffY) * double(total)), minY_, maxY_);
}

//------------------------------------------------------------------------------
void
FlingScroller::ComputeOffset() {
    const int64_t elapsed = this->now() - this->startTime;
    // This also catches a zero duration, before the division below.
    if (elapsed >= this->duration) {
        this->currX = this->finalX;
        this->currY = this->finalY;
        this->finished = true;
        return;
    }
    const float t = float(double(elapsed) / double(this->duration));
    // For t = 0.254 the index is 25, and the result lies 0.4 of the way from entry 25 to entry 26.
    const int index = int(t * NumSamples);
    float distanceCoef = 1.0f;
    float velocityCoef = 0.0f;
    // Rounding to float can make t exactly 1 just before the end; the defaults 1 and 0 then stand
    // for arrived and at rest.
    if (index < NumSamples) {
        const float tInf = float(index) / NumSamples;
        const float tSup = float(index + 1) / NumSamples;
        const float dInf = splinePosition[index];
        const float dSup = splinePosition[index + 1];
        velocityCoef = (dSup - dInf) / (tSup - tInf);
        distanceCoef = dInf + (t - tInf) * velocityCoef;
    }
    // Converts a slope per whole duration into distance per second: slope 1 over distance 500 in
    // 1000000 microseconds gives 500.
    this->currVelocity = float(double(velocityCoef) * double(this->distance) / (double(this->duration) / 1000.0) * 1000.0);

    this->currX = clampf(this->startX + distanceCoef * (this->finalX - this->startX), this->minX, this->maxX);
    this->currY = clampf(this->startY + distanceCoef * (this->finalY - this->startY), this->minY, this->maxY);
    // Ends early once both axes have arrived, for example when the start already lies on the limit
    // it is flung against.
    if (std::fabs(this->currX - this->finalX) <= 1e-6f && std::fabs(this->currY - this->finalY) <= 1e-6f) {
        this->finished = true;
    }
}

//------------------------------------------------------------------------------
void
FlingScroller::Reset() {
    this->startX = this->startY = 0.0f;
    this->minX = this->minY = this->maxX = this->maxY = 0.0f;
    this->finalX = this->finalY = 0.0f;
    this->currX = this->currY = 0.0f;
    this->velocity = 0.0f;
    this->distance = 0.0f;
    this->currVelocity = 0.0f;
    this->started = false;
    this->finished = false;
}

} // namespace Oryol
