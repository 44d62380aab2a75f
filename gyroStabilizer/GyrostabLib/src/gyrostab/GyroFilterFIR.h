#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "gyrostab/GyroSample.h"

namespace vel {

// Low-pass FIR in front of the orientation filter: the output is the weighted sum of the most
// recent raw samples, all ten values (the time included).
class GyroFilterFIR {
public:
    GyroFilterFIR();

    // Windowed-sinc low-pass (periodic Hann window) with taps summing to 1. Returns false and keeps
    // the current design when the taps, cutoff or rate cannot make a filter.
    bool DesignLowPass(double cutoffHz, double rateHz, int taps);
    GyroSample Process(const GyroSample& sample);
    void Clear();

    std::vector<double> coefficients;  // the last weight applies to the newest sample
    std::list<GyroSample> history;     // oldest first, at most tapCount entries
    int32_t tapCount = 13;
};

}  // namespace vel
