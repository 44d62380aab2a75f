/*
 * Designs a normalised low-pass filter and runs gyro samples through it one at a time.
 * DesignLowPass fills the coefficients, and Process weights a short history with them, newest
 * sample last.
 */
#include "gyrostab/GyroFilterFIR.h"

#include <cmath>

namespace vel {

namespace {
constexpr double kPi = 3.141592653589793;
}

GyroFilterFIR::GyroFilterFIR() {
    DesignLowPass(20.0, 300.0, 13);
    // Set separately because DesignLowPass leaves tapCount alone; Process uses it for the history
    // length and for aligning weights.
    tapCount = 13;
}

bool GyroFilterFIR::DesignLowPass(double cutoffHz, double rateHz, int taps) {
    if (taps < 1 || !(cutoffHz > 0) || !(rateHz > 0)) return false;
    std::vector<double> h(taps);
    const double omega = 2.0 * kPi * cutoffHz / rateHz;
    // With 13 taps the centre is 6.5, so x is never 0; with 12 taps, i = 6 hits x = 0 and needs
    // the limit value omega / kPi.
    const double centre = taps / 2.0;
    double sum = 0;
    for (int i = 0; i < taps; ++i) {
        const double window = 0.5 * (1.0 - std::cos(2.0 * kPi * i / taps));
        const double x = i - centre;
        h[i] = x != 0 ? std::sin(x * omega) * window / (x * kPi) : omega * window / kPi;
        sum += h[i];
    }
    // A single tap has a zero window; nothing to normalise.
    if (!(sum != 0) || !std::isfinite(sum)) return false;
    // A sum of 1 passes constant input unchanged once the history is full.
    for (double& v : h) v /= sum;
    coefficients = std::move(h);
    return true;
}

GyroSample GyroFilterFIR::Process(const GyroSample& sample) {
    if (!history.empty() && static_cast<int32_t>(history.size()) >= tapCount) history.pop_front();
    history.push_back(sample);
    const int n = static_cast<int>(history.size());
    GyroSample out;
    int k = 0;
    for (const GyroSample& s : history) {
        // Aligns the newest sample with the last weight while the history fills: 3 samples of 13
        // use indexes 10, 11 and 12.
        const int index = tapCount - n + k++;
        if (index < 0 || index >= static_cast<int>(coefficients.size())) continue;
        const double c = coefficients[index];
        for (int v = 0; v < GyroSample::kValueCount; ++v) out.values[v] += c * s.values[v];
    }
    return out;
}

void GyroFilterFIR::Clear() { history.clear(); }

}  // namespace vel
