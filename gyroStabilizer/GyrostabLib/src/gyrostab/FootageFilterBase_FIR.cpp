#include "gyrostab/FootageFilterBase_FIR.h"

#include <algorithm>
#include <cmath>

#include "gyrostab/FootageMotionFilter_FIR.h"
#include "gyrostab/FootageMotionOrientFilter_FIR.h"

namespace vel {

FootageFilterBase_FIR::~FootageFilterBase_FIR() = default;

std::shared_ptr<FootageFilterBase_FIR> FootageFilterBase_FIR::Create(int kind) {
    if (kind == 0) return std::make_shared<FootageMotionFilter_FIR>();
    if (kind == 1) return std::make_shared<FootageMotionOrientFilter_FIR>();
    return nullptr;
}

int FootageFilterBase_FIR::FindStoredSegment(const std::vector<double>& times, double rate, double time) {
    const int n = static_cast<int>(times.size());
    // Estimates as indexes within [0, n]: far-off or unordered times must not leave the vector.
    const auto estimate = [n](double v) { return !(v > 0) ? 0 : v >= n ? n : static_cast<int>(v); };
    const int c = estimate(std::ceil((time - times.front()) * rate));
    const int d = estimate(std::ceil((times.back() - time) * rate));
    int hi = std::min(n - 1, c);
    int lo = std::max(0, n - 1 - d);
    if (lo < hi) {
        int top = hi - 1;
        while (lo + 1 < top) {
            const int mid = static_cast<int>((lo + top) * 0.5);
            if (time < times[mid]) {
                top = mid;
            } else {
                lo = mid;
            }
        }
    }
    // Samples off the configured interval can defeat the estimate: fall back to a plain bisection.
    if (lo < 0 || lo > n - 2 || times[lo] > time || !(time < times[lo + 1])) {
        lo = static_cast<int>(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
        lo = std::max(0, std::min(lo, n - 2));
    }
    return lo;
}

}  // namespace vel
