// Random three-point circle search over the filtered rim points, and its robust refinement.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include "CircleFinder/CircleFinderImpl.h"

namespace vel {

namespace {

// Rounds half up by truncation, as the search compares integer circles; false for values no
// int can hold (nearly collinear points put the centre far away).
bool RoundToInt(float value, int& out) {
    const float rounded = value + 0.5f;
    // The negated comparison also turns away NaN, which fails every ordering test, and the bound
    // stays below the largest 32-bit int, so the cast is defined.
    if (!(std::fabs(rounded) < 1e9f)) return false;
    out = int(rounded);
    return true;
}

}  // namespace

uint32_t CircleFinderImpl::nextSeed() const {
    // A fixed seed is returned unchanged on each call, so searches with the same points and bounds
    // repeat exactly.
    if (seed_) return *seed_;
    // Searches of one frame start together: the thread tells them apart.
    const uint64_t now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    const uint64_t thread = std::hash<std::thread::id>()(std::this_thread::get_id());
    const uint64_t mixed = now ^ (thread * 0x9E3779B97F4A7C15ull);
    // Folds the high half into the low one before the cut to 32 bits, so the upper bits still
    // affect the seed.
    return uint32_t(mixed ^ (mixed >> 32));
}

int CircleFinderImpl::circleFromThreePoints(float x1, float y1, float x2, float y2, float x3, float y3, int& radius,
                                            int& centerX, int& centerY) {
    // The centre lies on the perpendicular bisectors of two chords: a * cx + b * cy = t and c * cx
    // + d * cy = u, solved by Cramer's rule. For (0,0), (2,0), (2,2): a = 4, b = 0, c = 0, d = 4,
    // det = -16, t = u = 4, so the centre is (1,1) and the radius 1.41 rounds to 1.
    const float a = 2 * (x2 - x1), b = 2 * (y2 - y1), c = 2 * (x3 - x2), d = 2 * (y3 - y2);
    const float det = c * b - d * a;
    // Points that share coordinates also end here, since one chord then has zero length or both
    // are parallel.
    if (det == 0.0f) return 0;
    const float t = x2 * x2 + y2 * y2 - x1 * x1 - y1 * y1;
    const float u = x3 * x3 + y3 * y3 - x2 * x2 - y2 * y2;
    const float cx = (u * b - d * t) / det;
    const float cy = (c * t - u * a) / det;
    const float r = std::sqrt((x1 - cx) * (x1 - cx) + (y1 - cy) * (y1 - cy));
    int ri = 0, xi = 0, yi = 0;
    if (!RoundToInt(r, ri) || !RoundToInt(cx, xi) || !RoundToInt(cy, yi)) return 0;
    // Written only once all three values have converted, so a return of 0 leaves the caller's
    // variables untouched.
    radius = ri;
    centerX = xi;
    centerY = yi;
    return 1;
}

void CircleFinderImpl::findCenter(const std::vector<cv::Point2f>& points, float& x, float& y, float& radius, int cols,
                                  int rows, float minRadius, float maxRadius) const {
    findCenter(points, x, y, radius, cols, rows, minRadius, maxRadius, strictAcceptance_, nextSeed());
}

void CircleFinderImpl::findCenter(const std::vector<cv::Point2f>& points, float& x, float& y, float& radius, int cols,
                                  int rows, float minRadius, float maxRadius, bool strict, uint32_t seed) {
    // Cleared first, so the early return and a rejected best circle both report 0, 0, 0.
    x = y = radius = 0.0f;
    const size_t n = points.size();
    // Three different points are needed to draw a circle.
    if (n < 3) return;
    const int expectedX = cols / 2, expectedY = rows / 2;
    // For 400 columns the centre must lie strictly within 66 pixels of 200, that is 135 to 265.
    const int toleranceX = cols / 6, toleranceY = rows / 6;
    const size_t iterations = std::max<size_t>(2000, 2 * n);
    std::mt19937 random(seed);
    // The standard fixes the output of mt19937 but not that of its distributions, so the plain
    // remainder keeps draws repeatable across standard libraries.
    auto draw = [&] { return size_t(random()) % n; };

    int bestCount = 0;
    int bestX = 0, bestY = 0, bestR = 0;
    for (size_t k = 0; k < iterations; ++k) {
        size_t i1, i2, i3;
        // Compares indices, not coordinates. It can end only because n is at least 3.
        do {
            i1 = draw();
            i2 = draw();
            i3 = draw();
        } while (i1 == i2 || i1 == i3 || i2 == i3);
        int r = 0, cx = 0, cy = 0;
        if (!circleFromThreePoints(points[i1].x, points[i1].y, points[i2].x, points[i2].y, points[i3].x, points[i3].y,
                                   r, cx, cy)) {
            continue;
        }
        int count = 0;
        // These cheap bounds come before the pass over all points; a circle outside them keeps
        // count 0 and can't become the best.
        if (float(r) >= minRadius && float(r) <= maxRadius && std::abs(cx - expectedX) < toleranceX &&
            std::abs(cy - expectedY) < toleranceY) {
            for (const cv::Point2f& p : points) {
                const float dx = p.x - float(cx), dy = p.y - float(cy);
                if (std::fabs(std::sqrt(dx * dx + dy * dy) - float(r)) <= 2.0f) ++count;
            }
        }
        // On a tie the earlier circle stays.
        if (count > bestCount) {
            bestCount = count;
            bestX = cx;
            bestY = cy;
            bestR = r;
        }
        if (double(bestCount) > 0.7 * double(n)) break;
    }

    const float factor = strict ? 1.2f : 0.5f;
    // Support must grow with the radius: at 180 the strict factor asks for more than 216 points,
    // the loose one for more than 90.
    if (bestCount > 8 && float(bestCount) > float(bestR) * factor) {
        x = float(bestX);
        y = float(bestY);
        radius = float(bestR);
    }
}

// Fills one row per point with the distance error and its derivatives by radius, centre x and
// centre y, in the column order refineCircle relies on.
void CircleFinderImpl::weightCircleResiduals(const std::vector<cv::Point2f>& points, double radius, double centerX,
                                             double centerY, cv::Mat& jacobian, cv::Mat& residuals) {
    const int n = int(points.size());
    jacobian.create(n, 3, CV_64F);
    residuals.create(n, 1, CV_64F);
    std::vector<double> magnitude(size_t(n), 0.0);
    std::vector<bool> atCentre(size_t(n), false);
    for (int j = 0; j < n; ++j) {
        const double dx = points[size_t(j)].x - centerX, dy = points[size_t(j)].y - centerY;
        const double d = std::sqrt(dy * dy + dx * dx);
        const double e = d - radius;
        double* row = jacobian.ptr<double>(j);
        residuals.at<double>(j) = e;
        magnitude[size_t(j)] = std::fabs(e);
        // A point at the centre has no direction; it drops out instead of dividing by zero.
        atCentre[size_t(j)] = d == 0.0;
        row[0] = -1.0;
        row[1] = atCentre[size_t(j)] ? 0.0 : (centerX - points[size_t(j)].x) / d;
        row[2] = atCentre[size_t(j)] ? 0.0 : (centerY - points[size_t(j)].y) / d;
    }
    if (n == 0) return;
    std::vector<double> sorted = magnitude;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[size_t(n * 0.5)];
    // With 100 points this is the 96th smallest error, so at most four are dropped as outliers.
    const double cutoff = sorted[std::min(size_t(n * 0.95), size_t(n - 1))];
    const double band = std::max(std::min(median, 3.0), 1.0);
    for (int j = 0; j < n; ++j) {
        const double a = magnitude[size_t(j)];
        double w = 1.0;
        if (atCentre[size_t(j)] || a > cutoff) {
            w = 0.0;
        } else if (a > band) {
            // The weight falls smoothly from 1 at the band's edge: with a band of 1, an error of 2
            // gets 1/2 and an error of 4 gets 1/4.
            w = 1.0 / (a - band + 1.0);
        }
        // Error and derivatives are scaled alike, so the weight enters the normal equations
        // squared.
        residuals.at<double>(j) *= w;
        double* row = jacobian.ptr<double>(j);
        for (int k = 0; k < 3; ++k) row[k] *= w;
    }
}

void CircleFinderImpl::refineCircle(const std::vector<cv::Point2f>& points, double& radius, double& centerX,
                                    double& centerY) {
    if (points.size() < 3) return;
    cv::Mat jacobian, residuals;
    for (int step = 0; step < 5; ++step) {
        // Weights are computed afresh from the moved circle, so a point dropped in one step can
        // count again in the next.
        weightCircleResiduals(points, radius, centerX, centerY, jacobian, residuals);
        // Normal equations by hand: 3 x 3, and no matrix expressions on the region threads.
        cv::Matx33d normal = cv::Matx33d::eye() * 1e-6;
        cv::Vec3d gradient;
        for (int j = 0; j < jacobian.rows; ++j) {
            const double* row = jacobian.ptr<double>(j);
            const double e = residuals.at<double>(j);
            for (int a = 0; a < 3; ++a) {
                gradient[a] += row[a] * e;
                for (int b = 0; b < 3; ++b) normal(a, b) += row[a] * row[b];
            }
        }
        // Gauss-Newton step, with the small diagonal term keeping the matrix invertible even if
        // all weights are zero. If evenly spread points all lie 2 pixels outside, the radius grows
        // by about 2 and the centre stays.
        const cv::Vec3d delta = -(normal.inv(cv::DECOMP_LU) * gradient);
        radius += delta[0];
        centerX += delta[1];
        centerY += delta[2];
    }
}

}  // namespace vel
