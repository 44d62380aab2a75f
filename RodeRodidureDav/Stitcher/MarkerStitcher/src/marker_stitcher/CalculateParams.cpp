/*
 * Measures how far matched fisheye points of two lenses lie apart once both are mapped into a
 * common space, and searches for circle and rotation values that lower that distance. Both
 * getDistance overloads add up viewDistance over the views, and refineWith uses the first as its
 * cost function. The search thins its own copies of the points first, so its cost covers the kept
 * pairs only. Nothing is stored between calls: lenses and rotations are read and overwritten in
 * the caller's vectors.
 */
#include "marker_stitcher/CalculateParams.h"

#include <cmath>
#include <cstdlib>

#include "llog/llog.h"
#include "marker_stitcher/MarkerStitcher.h"
#include "marker_stitcher/PointMappings.h"

namespace vel {

namespace {

// The indices are checked by at(), so a view naming a lens without parameters or rotation throws,
// and getDistance catches it. A negative lens number turns into a huge size_t and throws the same
// way.
double viewDistance(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b,
                    const std::vector<MarkerLensParams>& lenses, const std::vector<MarkerLensRotation>& rotations,
                    const MarkerView& v, int kind) {
    const size_t la = static_cast<size_t>(v.lensA), lb = static_cast<size_t>(v.lensB);
    if (kind == 2) {
        std::vector<cv::Point2f> pa, pb;
        mapFisheyeToView(pa, a, lenses.at(la), rotations.at(la), v.rotation, v.width, v.height, v.scale,
                         180.0f * static_cast<float>(v.lensA));
        mapFisheyeToView(pb, b, lenses.at(lb), rotations.at(lb), v.rotation, v.width, v.height, v.scale,
                         180.0f * static_cast<float>(v.lensB));
        double sum = 0;
        // Points are paired by index up to the shorter list; surplus points add nothing to the
        // cost.
        for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
            const float dx = pb[i].x - pa[i].x, dy = pb[i].y - pa[i].y;
            sum += dx * dx + dy * dy;
        }
        return sum;
    }
    if (kind == 3) {
        std::vector<cv::Vec3f> sa, sb;
        mapFisheyeToSphere(sa, a, lenses.at(la), rotations.at(la), 0);
        mapFisheyeToSphere(sb, b, lenses.at(lb), rotations.at(lb), 0);
        return CalculateParams::sumSquaredDistances(sa, sb);
    }
    return 0;
}

}  // namespace

// For unit vectors each term is the squared chord: identical directions give 0, perpendicular ones
// 2, opposite ones 4.
double CalculateParams::sumSquaredDistances(const std::vector<cv::Vec3f>& a, const std::vector<cv::Vec3f>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const cv::Vec3f d = a[i] - b[i];
        sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
    return sum;
}

double CalculateParams::getDistance(const std::vector<std::vector<cv::Point2f>>& pointsA,
                                    const std::vector<std::vector<cv::Point2f>>& pointsB,
                                    const std::vector<MarkerLensParams>& lenses,
                                    const std::vector<MarkerLensRotation>& rotations,
                                    const std::vector<MarkerView>& views, int kind) {
    // An exception in any view, for example when views is shorter than pointsA, discards the
    // partial sum and yields 0 with a log entry.
    try {
        double sum = 0;
        for (size_t v = 0; v < pointsA.size(); ++v)
            sum += viewDistance(pointsA[v], pointsB.at(v), lenses, rotations, views.at(v), kind);
        return sum;
    } catch (...) {
        LLOG(ERROR) << "error";
        return 0;
    }
}

double CalculateParams::getDistance(const std::vector<std::vector<cv::Point2f>>& pointsA,
                                    const std::vector<std::vector<cv::Point2f>>& pointsB,
                                    const std::vector<MarkerLensParams>& lenses,
                                    const std::vector<MarkerLensRotation>& rotations,
                                    const std::vector<MarkerView>& views, int lens, int kind) {
    try {
        double sum = 0;
        for (size_t v = 0; v < pointsA.size(); ++v) {
            const MarkerView& view = views.at(v);
            // A view with lens A = 0 and lens B = 1 counts for lens 0 only under kind 2, but for
            // both lenses under kind 3.
            const bool involved = kind == 2 ? view.lensA == lens : view.lensA == lens || view.lensB == lens;
            if (involved) sum += viewDistance(pointsA[v], pointsB.at(v), lenses, rotations, view, kind);
        }
        return sum;
    } catch (...) {
        LLOG(ERROR) << "error";
        return 0;
    }
}

void CalculateParams::thinPairs(std::vector<cv::Point2f>& a, std::vector<cv::Point2f>& b) {
    const int n = static_cast<int>(std::min(a.size(), b.size()));
    // Integer arithmetic: 12 pairs keep 8, 60 pairs would keep 40 and are cut to 30, and a single
    // pair keeps none.
    const int keep = std::min(2 * n / 3, 30);
    // The seed depends on the pair count alone, so lists of equal length are thinned with the same
    // seed.
    MarkerStitcher::thinToCount(a, b, static_cast<size_t>(keep), static_cast<unsigned>(n + 1));
}

void CalculateParams::refine(const std::vector<std::vector<cv::Point2f>>& pointsA,
                             const std::vector<std::vector<cv::Point2f>>& pointsB,
                             std::vector<MarkerLensParams>& lenses, std::vector<MarkerLensRotation>& rotations,
                             const std::vector<MarkerView>& views) {
    refineWith(pointsA, pointsB, lenses, rotations, views, 2);
}

void CalculateParams::refineWith(const std::vector<std::vector<cv::Point2f>>& pointsA,
                                 const std::vector<std::vector<cv::Point2f>>& pointsB,
                                 std::vector<MarkerLensParams>& lenses, std::vector<MarkerLensRotation>& rotations,
                                 const std::vector<MarkerView>& views, int kind) {
    std::vector<std::vector<cv::Point2f>> a = pointsA, b = pointsB;
    // Gives b one list per view of a, so the thinning loop can index both; a view absent from
    // pointsB gets an empty list.
    b.resize(a.size());
    for (size_t v = 0; v < a.size(); ++v) thinPairs(a[v], b[v]);
    double best = getDistance(a, b, lenses, rotations, views, kind);
    std::vector<MarkerLensRotation> bestRotations = rotations;
    std::vector<MarkerLensParams> bestLenses = lenses;
    // Accepts ties as well as gains, so among equally good trials the last one wins.
    const auto trial = [&](std::vector<MarkerLensRotation> r, std::vector<MarkerLensParams> l) {
        const double cost = getDistance(a, b, l, r, views, kind);
        if (cost <= best) {
            best = cost;
            bestRotations = std::move(r);
            bestLenses = std::move(l);
        }
    };
    const size_t count = lenses.size();
    int unchanged = 0;
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        const double start = best;
        for (const float sign : {1.0f, -1.0f}) {
            // Lens 0 keeps its rotation and is the reference the others turn against.
            for (size_t k = 1; k < count && k < rotations.size(); ++k)
                for (float MarkerLensRotation::*angle :
                     {&MarkerLensRotation::a2, &MarkerLensRotation::a1, &MarkerLensRotation::a0}) {
                    // Each trial starts from the values at the start of the sweep and moves one of
                    // them, so an accepted trial replaces the earlier winner instead of adding to
                    // it. Two lenses make 18 trials per sweep: two signs times three angles and
                    // six circle values.
                    std::vector<MarkerLensRotation> r = rotations;
                    r[k].*angle += sign * 0.2f;
                    trial(std::move(r), lenses);
                }
            for (size_t k = 0; k < count; ++k)
                for (float MarkerLensParams::*value :
                     {&MarkerLensParams::centreX, &MarkerLensParams::centreY, &MarkerLensParams::radius}) {
                    std::vector<MarkerLensParams> l = lenses;
                    l[k].*value += sign * 0.5f;
                    trial(rotations, std::move(l));
                }
        }
        // Exact comparison works because best changes only by assignment. A sweep that found only
        // ties counts as unchanged, though its tied move is still taken below unless the loop ends
        // here.
        if (best == start) {
            if (++unchanged >= 3) break;
        } else {
            unchanged = 0;
        }
        // Commits the sweep's single winning step as the next starting point. With 100 sweeps one
        // value can therefore travel at most 50 pixels or 20 degrees.
        rotations = bestRotations;
        lenses = bestLenses;
    }
}

}  // namespace vel
