/*
 * Adjusts the circles of two fisheye lenses and the rotation of the second until matched pixels
 * turn into equal rays. Both solvers first pass withinLimit, read the offset through readLenses,
 * work on local copies and write the offset back at the end. solveLeastSquares hands the pairs to
 * Ceres, while refineGaussNewton forms its own normal equations from computeResiduals, which calls
 * pixelToSphereF for both pixels of a pair. The solvers can lower status_ to -1 but do not raise
 * it; setObservations puts back 1, so it has to be called again after a rejection.
 */
#include "marker_stitcher/MarkerOptimizer.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

#include "calibration/Geometry.h"
#include "calibration/LensModel.h"
#include "marker_stitcher/AutoStitcherCostFunction.h"

namespace vel {

namespace {

// Rejects NaN as well as both infinities; an empty list counts as finite.
bool allFinite(const std::vector<float>& values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

// The solvers index list 1 with positions taken from list 0, so surplus entries in list 1 are
// ignored, while a shorter list 1 would be read past its end. Two empty lists pass here and are
// turned away later by kMinimumPairs.
bool MarkerOptimizer::withinLimit() const {
    int lenses = 0;
    offset_.getLensCount(lenses);
    return lenses == 2 && observations_.size() >= 2 && observations_[1].size() >= observations_[0].size();
}

// The offset's per-lens lists, each at least two long (missing values read as 0).
static void readLenses(const LensOffset& offset, std::vector<int>& types, std::vector<float> (&circle)[3],
                       std::vector<float> (&angles)[3]) {
    offset.getLensTypes(types);
    offset.getScaledLensCircles(circle[0], circle[1], circle[2]);
    offset.getLensRotations(angles[0], angles[1], angles[2]);
    // Entries 0 and 1 are indexed without further checks after this. Lists longer than two keep
    // their length, so their extra values go back into the offset unchanged.
    types.resize(std::max<size_t>(types.size(), 2), 0);
    for (int k = 0; k < 3; ++k) {
        circle[k].resize(std::max<size_t>(circle[k].size(), 2), 0.0f);
        angles[k].resize(std::max<size_t>(angles[k].size(), 2), 0.0f);
    }
}

void MarkerOptimizer::solveLeastSquares() {
    if (!withinLimit()) {
        status_ = -1;
        return;
    }
    try {
        ceres::Problem problem;
        // The problem owns the loss and every cost function; one loss serves all residuals.
        ceres::LossFunction* loss = new ceres::HuberLoss(4);
        // Holds the loss until a residual block has taken it. With an empty list 0 no block is
        // added, the problem never learns of the loss, and this guard deletes it.
        std::unique_ptr<ceres::LossFunction> lossGuard(loss);
        std::vector<int> types;
        std::vector<float> circle[3], angles[3];
        readLenses(offset_, types, circle, angles);
        std::vector<float>&cx = circle[0], &cy = circle[1], &radius = circle[2];
        std::vector<float>&ax = angles[0], &ay = angles[1], &az = angles[2];
        const int n = 2;
        // Ceres works on doubles and writes the solution back through these addresses, so the
        // offset's floats are copied here and the arrays must outlive the solve.
        double centre[2][2], rotation[2][3], rad[2];
        for (int i = 0; i < n; ++i) {
            centre[i][0] = cx[i];
            centre[i][1] = cy[i];
            rotation[i][0] = ax[i];
            rotation[i][1] = ay[i];
            rotation[i][2] = az[i];
            rad[i] = radius[i];
            problem.AddParameterBlock(centre[i], 2);
            problem.AddParameterBlock(rotation[i], 3);
            problem.AddParameterBlock(&rad[i], 1);
        }
        // Turning both lenses together keeps matched rays equal, so the pairs cannot determine a
        // common turn; holding lens 0 still removes that freedom. A block must already be in the
        // problem before it can be made constant.
        problem.SetParameterBlockConstant(rotation[0]);
        // The bits combine: 0x14, for instance, holds lens 0's radius (0x04) and lens 1's centre
        // (0x10) and leaves the other blocks free.
        if (fixedMask_ & 0x01) problem.SetParameterBlockConstant(centre[0]);
        if (fixedMask_ & 0x04) problem.SetParameterBlockConstant(&rad[0]);
        if (fixedMask_ & 0x10) problem.SetParameterBlockConstant(centre[1]);
        if (fixedMask_ & 0x20) problem.SetParameterBlockConstant(&rad[1]);
        if (fixedMask_ & 0x40) problem.SetParameterBlockConstant(rotation[1]);
        // Lens 0's type and field of view serve both lenses in either solver, so the pair is taken
        // to be of one type.
        const int type = types[0];
        const float fov = static_cast<float>(getLensFov(type));
        const std::vector<cv::Point2f>& list0 = observations_[0];
        const std::vector<cv::Point2f>& list1 = observations_[1];
        bool lossOwned = false;
        for (size_t k = 0; k < list0.size(); ++k) {
            const float p0[2] = {list0[k].x, list0[k].y};
            const float p1[2] = {list1[k].x, list1[k].y};
            // Ceres matches blocks to the cost function by position, so the order rotations,
            // centres, radii must agree with the sizes that function declares. The Huber loss
            // leaves residual norms up to 4 quadratic and grows linearly beyond: a norm of 10
            // costs 2*4*10 - 16 = 64 instead of 100.
            problem.AddResidualBlock(
                MarkerOptimizerSpace::AutoStitcherCostFunction::create(p0, p1, type, fov, 180.0, 0.0), loss,
                rotation[0], rotation[1], centre[0], centre[1], &rad[0], &rad[1]);
            lossOwned = true;
        }
        if (lossOwned) lossGuard.release();
        ceres::Solver::Options options;
        options.max_num_iterations = 50;
        options.minimizer_progress_to_stdout = false;
        options.linear_solver_type = ceres::DENSE_QR;
        options.preconditioner_type = ceres::JACOBI;
        options.logging_type = ceres::SILENT;
        ceres::Solver::Summary summary;
        // A run that uses up its 50 iterations ends as NO_CONVERGENCE and is therefore rejected
        // below, even if the cost had dropped.
        ceres::Solve(options, &problem, &summary);
        // Too few pairs to pin twelve values, or a solve that stopped before converging, gives
        // no calibration: the starting offset is not a result.
        if (list0.size() < kMinimumPairs || summary.termination_type != ceres::CONVERGENCE) {
            status_ = -1;
            return;
        }

        // The results go into copies so that a non-finite value can still be refused with the
        // offset untouched.
        std::vector<float> ncx = cx, ncy = cy, nr = radius, nax = ax, nay = ay, naz = az;
        int status = status_;
        for (int i = 0; i < n; ++i) {
            const double start[3] = {ax[i], ay[i], az[i]};
            for (int j = 0; j < 3; ++j) {
                // With the limit at 10, an angle going from 3 to 13 passes and one going to 13.5
                // is rejected. The comparison is false for NaN, which is why the finite check
                // below is needed as well. The break ends this lens's angles only, so at most one
                // line is printed per lens.
                if (movedPast(start[j], rotation[i][j], 10.0)) {
                    std::cout << "euler bigger than:" << 10.0f << std::endl;
                    status = -1;
                    break;
                }
            }
            ncx[i] = static_cast<float>(centre[i][0]);
            ncy[i] = static_cast<float>(centre[i][1]);
            nr[i] = static_cast<float>(rad[i]);
            nax[i] = static_cast<float>(rotation[i][0]);
            nay[i] = static_cast<float>(rotation[i][1]);
            naz[i] = static_cast<float>(rotation[i][2]);
        }
        // A solve that left a value not a number or infinite is a failure, not a result.
        for (const auto* list : {&ncx, &ncy, &nr, &nax, &nay, &naz})
            if (!allFinite(*list)) {
                status_ = -1;
                return;
            }
        // An angle past its limit still reaches the setters below, so callers must look at the
        // status before using the offset.
        status_ = status;
        offset_.setLensCircles(ncx, ncy, nr);
        offset_.setLensRotations(nax, nay, naz);
    } catch (...) {
        status_ = -1;
    }
}

// Inverts the fisheye projection: the distance from the centre is scaled so that the circle's edge
// corresponds to half the field of view, then turned into an angle off the axis. With a fov of
// 200, a pixel exactly radius away gives x = e and so 100 degrees. The radius is a divisor and
// must not be zero.
void MarkerOptimizer::pixelToSphereF(const cv::Point2f& pixel, float ray[3], float centreX, float centreY, float radius,
                                     const cv::Mat& rotation, float fov, int lensType) {
    const float e = static_cast<float>(lensPolynomial(fov * 0.5f, lensType));
    const float dx = pixel.x - centreX, dy = pixel.y - centreY;
    const float x = std::sqrt(dx * dx + dy * dy) * e / radius;
    const float degrees = static_cast<float>(inverseLensPolynomial(x, lensType));
    const float theta = static_cast<float>(degrees * 3.141592653589793 / 180);
    const float phi = std::atan2(dy, dx);
    const float v[3] = {std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta)};
    // The matrix is read as nine consecutive floats, row by row, so it must be a continuous CV_32F
    // 3 x 3; it takes the lens-frame ray into the frame shared by both lenses.
    const float* m = rotation.ptr<float>();
    for (int i = 0; i < 3; ++i) ray[i] = m[i * 3] * v[0] + m[i * 3 + 1] * v[1] + m[i * 3 + 2] * v[2];
}

// The parameters are taken by value, so the step h on entry i stays local to this call. With h = 0
// the result is the residual at the current point.
void MarkerOptimizer::computeResiduals(std::vector<float> p, int i, float h, const cv::Mat& r0, cv::Mat& residuals,
                                       float fov, int lensType) const {
    p[static_cast<size_t>(i)] += h;
    cv::Mat r1 = cv::Mat::eye(3, 3, CV_32F);
    rotateMatY(p[7] + 90, r1.ptr<float>());
    rotateMatZ(p[8], r1.ptr<float>());
    rotateMatX(p[6], r1.ptr<float>());
    // The rotations built above lead from the shared frame into the lens; the transpose is the
    // inverse of a rotation and takes lens rays back out.
    r1 = r1.t();
    const std::vector<cv::Point2f>& list0 = observations_[0];
    const std::vector<cv::Point2f>& list1 = observations_[1];
    residuals = cv::Mat::zeros(static_cast<int>(list0.size() * 3), 1, CV_32F);
    float* out = residuals.ptr<float>();
    for (size_t k = 0; k < list0.size(); ++k) {
        float ray0[3], ray1[3];
        pixelToSphereF(list0[k], ray0, p[0], p[1], p[2], r0, fov, lensType);
        pixelToSphereF(list1[k], ray1, p[3], p[4], p[5], r1, fov, lensType);
        // Three rows per pair: pair 4 fills rows 12 to 14. The weighting in refineGaussNewton
        // relies on this layout.
        for (int c = 0; c < 3; ++c) out[k * 3 + c] = ray0[c] - ray1[c];
    }
}

void MarkerOptimizer::refineGaussNewton() {
    if (!withinLimit()) {
        status_ = -1;
        return;
    }
    try {
        std::vector<int> types;
        std::vector<float> circle[3], angles[3];
        readLenses(offset_, types, circle, angles);
        std::vector<float>&cx = circle[0], &cy = circle[1], &radius = circle[2];
        std::vector<float>&ax = angles[0], &ay = angles[1], &az = angles[2];
        // The order is fixed: 0 to 2 are lens 0's centre and radius, 3 to 5 lens 1's, 6 to 8 lens
        // 1's angles. computeResiduals and the write-back below index by it.
        std::vector<float> p = {cx[0], cy[0], radius[0], cx[1], cy[1], radius[1], ax[1], ay[1], az[1]};
        const int type = types[0];
        const float fov = static_cast<float>(getLensFov(type));
        cv::Mat r0 = cv::Mat::eye(3, 3, CV_32F);
        rotateMatY(ay[0] + 90, r0.ptr<float>());
        rotateMatZ(az[0], r0.ptr<float>());
        rotateMatX(ax[0], r0.ptr<float>());
        // Just one of the two lenses carries this half turn, here lens 0. r0 is built once because
        // lens 0's angles are not among the nine parameters.
        rotateMatZ(180, r0.ptr<float>());
        r0 = r0.t();
        const int pairs = static_cast<int>(observations_[0].size());
        if (observations_[0].size() < kMinimumPairs) {
            status_ = -1;
            return;
        }
        const float h = 0.01f;
        // There is no convergence test: all twenty rounds run, each evaluating the residuals ten
        // times, once as they are and once per parameter.
        for (int iteration = 0; iteration < 20 && pairs > 0; ++iteration) {
            cv::Mat r;
            computeResiduals(p, 0, 0, r0, r, fov, type);
            cv::Mat jacobian = cv::Mat::zeros(pairs * 3, 9, CV_32F);
            for (int i = 0; i < 9; ++i) {
                cv::Mat ri;
                computeResiduals(p, i, h, r0, ri, fov, type);
                // This is the negated forward difference, which lets the step be added to p. If a
                // residual of 0.30 falls to 0.28 for h = 0.01, the column holds 2, the step is
                // 0.30 / 2 = 0.15, and the predicted residual is 0.
                cv::Mat column = (r - ri) / static_cast<double>(h);
                column.copyTo(jacobian.col(i));
            }
            for (int k = 0; k < pairs; ++k) {
                const float* rk = r.ptr<float>(k * 3);
                const float m = std::max(std::max(rk[0], r.at<float>(k * 3 + 1)), r.at<float>(k * 3 + 2));
                if (!(m > 0.05f)) continue;
                // An m of 0.1 gives weight 0.5, and an m above 0.2 drops the pair for this round.
                // Residual and Jacobian rows must be scaled alike; in the normal equations the
                // weight then acts squared, 0.25 in the example.
                const float weight = m > 0.2f ? 0.0f : 0.05f / m;
                r.rowRange(k * 3, k * 3 + 3) *= weight;
                jacobian.rowRange(k * 3, k * 3 + 3) *= weight;
            }
            const cv::Mat jt = jacobian.t();
            // OpenCV's LU path yields zeros for a singular matrix, so such a round leaves p where
            // it was.
            const cv::Mat delta = (jt * jacobian).inv(cv::DECOMP_LU) * jt * r;
            for (int i = 0; i < 9; ++i) p[static_cast<size_t>(i)] += delta.at<float>(i);
        }
        if (!allFinite(p)) {
            status_ = -1;
            return;
        }
        int status = status_;
        // Taken before ax, ay and az are overwritten, since the limit applies to the whole move
        // over all rounds, not to one step.
        const float old[3] = {ax[1], ay[1], az[1]};
        for (int j = 0; j < 3; ++j)
            if (movedPast(old[j], p[static_cast<size_t>(6 + j)], 8.0f)) status = -1;
        for (int lens = 0; lens < 2; ++lens) {
            cx[lens] = p[static_cast<size_t>(lens * 3)];
            cy[lens] = p[static_cast<size_t>(lens * 3 + 1)];
            radius[lens] = p[static_cast<size_t>(lens * 3 + 2)];
        }
        ax[1] = p[6];
        ay[1] = p[7];
        az[1] = p[8];
        status_ = status;
        offset_.setLensCircles(cx, cy, radius);
        offset_.setLensRotations(ax, ay, az);
    } catch (...) {
        status_ = -1;
    }
}

}  // namespace vel
