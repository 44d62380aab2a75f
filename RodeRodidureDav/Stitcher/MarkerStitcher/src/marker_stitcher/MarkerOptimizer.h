#pragma once

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/LensOffset.h"

namespace vel {

// Refines both lens circles and lens 1's rotation of a two-lens offset so that the two pixels of
// every matched pair (entry k of list 0 and of list 1) point the same way. Lens 0's rotation is
// the reference. Two methods: a robust least-squares solve and a weighted Gauss-Newton run.
// The status tells whether to take the result: 1 usable, -1 rejected (an angle moved past its
// limit, the solve failed or did not converge, too few pairs, or the input is not two lenses with paired lists).
class MarkerOptimizer {
public:
    MarkerOptimizer() = default;
    ~MarkerOptimizer() = default;

    void setOffset(const LensOffset& offset) { offset_ = offset; }
    void setObservations(const std::vector<std::vector<cv::Point2f>>& observations) {
        status_ = 1;
        observations_ = observations;
    }
    // Blocks held constant by the least-squares solve beside lens 0's rotation: 0x01 lens 0's
    // centre, 0x04 its radius, 0x10 lens 1's centre, 0x20 its radius, 0x40 its rotation.
    void setFixedMask(int mask) { fixedMask_ = mask; }

    // Huber-robust least squares over both circles and lens 1's rotation; any angle that moves by
    // more than 10 degrees prints a line and rejects the result.
    void solveLeastSquares();
    // Twenty Gauss-Newton steps on a numerical Jacobian in single precision; a lens 1 angle that
    // moves by more than 8 degrees rejects the result. Ignores the fixed mask.
    void refineGaussNewton();

    int takeOffset(LensOffset& out) const {
        out = offset_;
        return status_;
    }

    // The Gauss-Newton pieces: the residuals with parameter i moved by h, and one pixel's ray.
    void computeResiduals(std::vector<float> params, int i, float h, const cv::Mat& r0, cv::Mat& residuals, float fov,
                          int lensType) const;
    static void pixelToSphereF(const cv::Point2f& pixel, float ray[3], float centreX, float centreY, float radius,
                               const cv::Mat& rotation, float fov, int lensType);

    // Whether an angle moved further than the limit; exactly the limit is accepted.
    template <typename T>
    static bool movedPast(T start, T solved, T limit) {
        return std::abs(start - solved) > limit;
    }

    // Fewer matched pairs than this are no basis for a solve.
    static constexpr size_t kMinimumPairs = 12;

private:
    // Two lenses and lists 0 and 1 with list 1 at least as long as list 0.
    bool withinLimit() const;

    LensOffset offset_;
    std::vector<std::vector<cv::Point2f>> observations_;
    int status_ = 1;
    int fixedMask_ = 0;
};

}  // namespace vel
