/*
 * Exercises the two footage filters, one storing directions and the other whole orientations, and
 * the segment search behind their lookups. Tests fill a filter with a synthetic camera path, then
 * compare its answers with values computed from the stored samples by plain search and
 * interpolation. Smoothing is checked by running the shared smoothing functions on a copy with the
 * limits each mode is expected to use.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "gyrostab/FootageFilterBase_FIR.h"
#include "gyrostab/FootageMotionFilter_FIR.h"
#include "gyrostab/FootageMotionOrientFilter_FIR.h"
#include "gyrostab/RotationUtils.h"
#include "gyrostab/SequenceSmoothing.h"

using vel::FootageFilterBase_FIR;
using vel::FootageMotionFilter_FIR;
using vel::FootageMotionOrientFilter_FIR;
using namespace vel::Stabilizer;

namespace {

// Orientations of a camera panning and nodding, one per interval from time 10.
std::vector<Eigen::Quaterniond> Path(int n) {
    std::vector<Eigen::Quaterniond> out;
    for (int i = 0; i < n; ++i) {
        const double t = i * 0.05;
        // The path is conjugated because the filters invert what they are given; the orientation
        // filter therefore stores the unconjugated product.
        out.push_back(Eigen::Quaterniond(Eigen::AngleAxisd(0.3 * t, Eigen::Vector3d::UnitZ()) *
                                         Eigen::AngleAxisd(0.2 * std::sin(3 * t), Eigen::Vector3d::UnitY()) *
                                         Eigen::AngleAxisd(0.1 * std::cos(5 * t), Eigen::Vector3d::UnitX()))
                          .conjugate());
    }
    return out;
}

template <typename Filter>
void Fill(Filter& filter, const std::vector<Eigen::Quaterniond>& path, const std::vector<double>& times) {
    for (size_t i = 0; i < path.size(); ++i) filter.AddSample(path[i], times[i]);
}

std::vector<double> Times(int n, double interval) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(10.0 + i * interval);
    return out;
}

// Segment by plain search, for times inside the stored range.
size_t SegmentOf(const std::vector<double>& times, double t) {
    // upper_bound finds the first time greater than t, so the entry before it is the last one not
    // above t. Among repeats this picks the last: for 1, 1, 1, 2 and t = 1 it gives 2. A t below
    // the first time would wrap around.
    return static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
}

}  // namespace

TEST(FootageFilter, CreateAndDefaults) {
    EXPECT_TRUE(std::dynamic_pointer_cast<FootageMotionFilter_FIR>(FootageFilterBase_FIR::Create(0)));
    EXPECT_TRUE(std::dynamic_pointer_cast<FootageMotionOrientFilter_FIR>(FootageFilterBase_FIR::Create(1)));
    // A kind outside 0 and 1 gives an empty pointer rather than a default filter.
    EXPECT_FALSE(FootageFilterBase_FIR::Create(2));
    EXPECT_FALSE(FootageFilterBase_FIR::Create(-1));

    FootageMotionFilter_FIR motion;
    EXPECT_EQ(motion.reference, Eigen::Vector3d(1, 0, 0));
    EXPECT_TRUE(motion.baseOrientation.coeffs().isApprox(Eigen::Quaterniond::Identity().coeffs()));
    EXPECT_EQ(motion.interval, 0.033);
    EXPECT_EQ(motion.mode, 2u);
    // Exact equality works because the expected value is the same division as the stored rate, not
    // a rounded literal.
    EXPECT_EQ(motion.rate, 1 / 0.033);
    FootageMotionOrientFilter_FIR orient;
    EXPECT_EQ(orient.reference, Eigen::Vector3d(1, 0, 0));
    EXPECT_EQ(orient.interval, 0.033);
    EXPECT_EQ(orient.rate, 1 / 0.033);
    EXPECT_EQ(orient.mode, 4u);
}

TEST(FootageFilter, SetIntervalIgnoresValuesThatAreNotPositive) {
    FootageMotionFilter_FIR motion;
    FootageMotionOrientFilter_FIR orient;
    // Both filters go through the base pointer. An accepted interval answers its rate, a refused
    // one answers zero, and the checks after the loop show that 0.05 survived the two refusals.
    for (FootageFilterBase_FIR* f : std::vector<FootageFilterBase_FIR*>{&motion, &orient}) {
        EXPECT_EQ(f->SetInterval(0.05), 1 / 0.05);
        EXPECT_EQ(f->SetInterval(0.0), 0.0);
        EXPECT_EQ(f->SetInterval(-1.0), 0.0);
    }
    EXPECT_EQ(motion.interval, 0.05);
    EXPECT_EQ(motion.rate, 1 / 0.05);
    EXPECT_EQ(orient.interval, 0.05);
    EXPECT_EQ(orient.rate, 1 / 0.05);
}

TEST(FootageMotionFilter, ModesReferencesAndSamples) {
    FootageMotionFilter_FIR f;
    const Eigen::Quaterniond q(Eigen::AngleAxisd(0.4, Eigen::Vector3d(1, 1, 0).normalized()));
    f.AddSample(q, 1.0);
    ASSERT_EQ(f.directions.size(), 1u);
    // What is stored is the reference axis turned by the inverse of the orientation, not the
    // orientation itself.
    EXPECT_TRUE(f.directions[0].isApprox(q.conjugate() * Eigen::Vector3d(1, 0, 0)));

    f.SetMode(5);
    // Changing the mode empties the record, so samples have to be added again after every SetMode.
    EXPECT_TRUE(f.directions.empty() && f.times.empty());
    EXPECT_EQ(f.reference, Eigen::Vector3d(0, 0, 1));
    f.SetMode(3);  // other modes keep the reference
    EXPECT_EQ(f.reference, Eigen::Vector3d(0, 0, 1));
    f.SetMode(1);
    EXPECT_EQ(f.reference, Eigen::Vector3d(1, 0, 0));

    // A sample is put back first, since otherwise the emptiness checked after SetReference would
    // prove nothing.
    f.AddSample(q, 1.0);
    const Eigen::Quaterniond a(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitZ()));
    const Eigen::Quaterniond b(Eigen::AngleAxisd(0.5, Eigen::Vector3d::UnitY()));
    f.SetBaseOrientation(a, b);
    EXPECT_TRUE(f.baseOrientation.coeffs().isApprox((a * b).conjugate().coeffs()));
    f.SetReference(Eigen::Vector3d(0, 1, 0));
    EXPECT_TRUE(f.directions.empty());
    // The base is stored inverted, and a new reference is turned by the inverse of that base,
    // which is a * b again. With an identity base the reference is kept as given.
    EXPECT_TRUE(f.reference.isApprox(a * b * Eigen::Vector3d(0, 1, 0)));
    f.SetBaseOrientation(Eigen::Quaterniond::Identity());
    f.SetReference(Eigen::Vector3d(0, 0, 1));
    EXPECT_EQ(f.reference, Eigen::Vector3d(0, 0, 1));
}

TEST(FootageMotionFilter, LookupAndOrientation) {
    const std::vector<Eigen::Quaterniond> path = Path(40);
    for (double jitter : {0.0, 0.02}) {  // on the configured interval, and off it
        std::vector<double> times = Times(40, 0.05);
        // Delaying each odd sample by 0.02 makes the gaps alternate between 0.07 and 0.03, while
        // the filter still believes in 0.05. An index guessed from the rate alone would then land
        // in the wrong segment for some times.
        for (size_t i = 1; i < times.size(); i += 2) times[i] += jitter;
        FootageMotionFilter_FIR f;
        f.SetInterval(0.05);
        Fill(f, path, times);

        Eigen::Matrix3d m;
        // Times outside the record are clamped to the first or last direction; nothing is
        // extrapolated.
        f.GetOrientationMatrix(m, 0.0);  // before the first sample: the first direction as stored
        EXPECT_TRUE(m.isApprox(YawPitchMatrix(f.directions.front(), true)));
        f.GetOrientationMatrix(m, 99.0);
        EXPECT_TRUE(m.isApprox(YawPitchMatrix(f.directions.back(), true)));
        f.GetOrientationMatrix(m, times[7]);  // exactly at a sample
        EXPECT_TRUE(m.isApprox(YawPitchMatrix(f.directions[7], true), 1e-12));

        // The step does not divide the sample interval, so lookups fall at many different
        // fractions of a segment.
        for (double t = times.front() + 0.001; t < times.back(); t += 0.0173) {
            const size_t j = SegmentOf(times, t);
            const Eigen::Vector3d v =
                DirectionSlerp(f.directions[j], f.directions[j + 1], (t - times[j]) / (times[j + 1] - times[j]));
            f.GetOrientationMatrix(m, t);
            ASSERT_TRUE(m.isApprox(YawPitchMatrix(v, true), 1e-12)) << "jitter " << jitter << " t " << t;
            Eigen::Quaterniond q;
            f.GetOrientation(q, t);
            // The quaternion lookup must describe the same rotation as the matrix lookup at the
            // same time.
            ASSERT_TRUE(q.toRotationMatrix().isApprox(m, 1e-12));
        }
    }
}

TEST(FootageMotionFilter, YawOnlyModeKeepsTheVerticalAndUndefinedAnswersIdentity) {
    FootageMotionFilter_FIR f;
    Eigen::Matrix3d m;
    // An empty filter still writes a usable result: the output is set to the identity, not left as
    // it was.
    f.GetOrientationMatrix(m, 1.0);  // nothing added yet
    EXPECT_TRUE(m.isIdentity());
    Eigen::Quaterniond q;
    f.GetOrientation(q, 1.0);
    EXPECT_TRUE(q.coeffs().isApprox(Eigen::Quaterniond::Identity().coeffs()));

    f.SetMode(1);
    f.SetInterval(0.05);
    const std::vector<Eigen::Quaterniond> path = Path(20);
    Fill(f, path, Times(20, 0.05));
    f.GetOrientationMatrix(m, 10.33);
    // Mode 1 applies yaw alone, so the vertical axis has to map to itself although the path also
    // nods.
    EXPECT_TRUE((m * Eigen::Vector3d::UnitZ()).isApprox(Eigen::Vector3d::UnitZ(), 1e-12));
    f.SetMode(2);
    // The record was emptied by SetMode, so the same path is fed again before the comparison with
    // mode 2, where pitch must move the vertical.
    Fill(f, path, Times(20, 0.05));
    f.GetOrientationMatrix(m, 10.33);
    EXPECT_FALSE((m * Eigen::Vector3d::UnitZ()).isApprox(Eigen::Vector3d::UnitZ(), 1e-3));

    f.SetMode(4);
    Fill(f, path, Times(20, 0.05));
    f.GetOrientationMatrix(m, 10.33);
    // In mode 4 this filter answers the identity even with samples stored; the orientation filter
    // below gives a real orientation in that mode.
    EXPECT_TRUE(m.isIdentity());
}

TEST(FootageMotionFilter, SmoothUsesTheModesLimits) {
    const std::vector<Eigen::Quaterniond> path = Path(60);
    for (unsigned mode : {2u, 5u}) {
        FootageMotionFilter_FIR f;
        f.SetMode(mode);
        Fill(f, path, Times(60, 0.05));
        // Copied before Smooth runs, because Smooth rewrites the stored directions in place.
        std::vector<Eigen::Vector3d> expected = f.directions;
        if (mode == 5) {
            // Mode 5 is held close to its input, 5 degrees over 30 passes, where mode 2 may move
            // 20 degrees over 300.
            SmoothDirections(expected, 5.0, 30);
        } else {
            SmoothDirections(expected, 20.0, 300);
        }
        const std::vector<double> times = f.times;
        f.Smooth();
        // Smoothing changes directions only; the times must come out unchanged, or later lookups
        // would read other segments.
        EXPECT_EQ(f.times, times);
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_TRUE(f.directions[i].isApprox(expected[i], 1e-15)) << i;
    }
}

TEST(FootageMotionOrientFilter, LookupModesAndSmooth) {
    const std::vector<Eigen::Quaterniond> path = Path(40);
    const std::vector<double> times = Times(40, 0.05);
    FootageMotionOrientFilter_FIR f;
    Eigen::Quaterniond q;
    f.GetOrientation(q, 10.0);  // nothing added yet
    EXPECT_TRUE(q.coeffs().isApprox(Eigen::Quaterniond::Identity().coeffs()));

    f.SetInterval(0.05);
    Fill(f, path, times);
    ASSERT_EQ(f.orientations.size(), path.size());
    // Orientations are stored inverted, which is why the expected values below come from
    // f.orientations and not from path.
    EXPECT_TRUE(f.orientations[3].coeffs().isApprox(path[3].conjugate().coeffs()));

    // Mode 4: the smoothed inverse orientation itself, first and last outside the range.
    f.GetOrientation(q, 0.0);
    EXPECT_TRUE(q.coeffs().isApprox(f.orientations.front().coeffs()));
    f.GetOrientation(q, 50.0);
    EXPECT_TRUE(q.coeffs().isApprox(f.orientations.back().coeffs()));
    f.GetOrientation(q, times[5]);
    EXPECT_LT(q.angularDistance(f.orientations[5]), 1e-12);
    // Falls in segment 10, which starts at 10.5, at a fraction of 0.013 / 0.05 = 0.26.
    const double t = 10.5 + 0.013;
    const size_t j = SegmentOf(times, t);
    const Eigen::Quaterniond p = f.orientations[j].slerp((t - times[j]) / 0.05, f.orientations[j + 1]);
    f.GetOrientation(q, t);
    EXPECT_LT(q.angularDistance(p), 1e-12);
    Eigen::Matrix3d m;
    f.GetOrientationMatrix(m, t);
    EXPECT_TRUE(m.isApprox(q.toRotationMatrix(), 1e-12));

    // Other modes: a yaw-pitch orientation along the mode's axis turned by p.
    const struct {
        unsigned mode;
        Eigen::Vector3d axis;
    } rows[] = {{1, {1, 0, 0}}, {2, {1, 0, 0}}, {5, {0, 0, 1}}, {6, {0, 0, 1}}, {3, {0, 1, 0}}};
    // Mode 3 is the last row and still expects this y axis, so passing through modes 1, 2, 5 and 6
    // must not overwrite the reference. Nor may SetReference or SetMode empty this filter, as the
    // record is not refilled.
    f.SetReference(Eigen::Vector3d(0, 1, 0));
    for (const auto& row : rows) {
        f.SetMode(row.mode);
        f.GetOrientation(q, t);
        // The last argument is false for mode 1 alone, which leaves pitch out of the expected
        // matrix.
        const Eigen::Matrix3d expected = YawPitchMatrix(RotateByQuaternion(p, row.axis), row.mode != 1);
        EXPECT_TRUE(q.toRotationMatrix().isApprox(expected, 1e-12)) << row.mode;
    }

    std::vector<Eigen::Quaterniond> expected = f.orientations;
    SmoothRotations(expected, 10.0, 400);
    f.Smooth();
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_TRUE(f.orientations[i].coeffs().isApprox(expected[i].coeffs(), 1e-15)) << i;
}

namespace {

// The segment search as the filters use it.
struct SegmentSearch : FootageFilterBase_FIR {
    using FootageFilterBase_FIR::FindStoredSegment;
};

}  // namespace

// The segment holding a time inside the stored range, whatever the rate says: a rate that is not a
// number, none, negative, far off or infinite, and times off their interval (a jump, a repeat), all
// give the segment a plain search gives, inside the vector.
TEST(FootageFilter, FindStoredSegmentStaysInsideTheTimesWhateverTheRate) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    // The tables hold a regular record, one with a jump of about 500, one with repeated times, and
    // one whose gaps are so large that an index computed from time and rate can leave the range of
    // int.
    const std::vector<std::vector<double>> tables = {
        Times(40, 0.05),
        {0.0, 0.05, 0.1, 500.0, 500.05, 500.1},
        {1.0, 1.0, 1.0, 2.0, 2.0, 3.0},
        {-1e300, 0.0, 1e300},
    };
    for (const std::vector<double>& times : tables) {
        for (const double rate : {20.0, nan, 0.0, -20.0, 1e300, -1e300, inf, -inf, 1e-300}) {
            for (size_t i = 0; i + 1 < times.size(); ++i) {
                // The fraction stays below 1 so that the time does not land on the end of its
                // segment, which already belongs to the next one.
                for (const double f : {0.0, 0.25, 0.999}) {
                    const double time = times[i] + f * (times[i + 1] - times[i]);
                    // The search is asked only about times strictly between the first and the
                    // last. In the table with repeats, time 1 is skipped, while time 2 is tried
                    // and must give segment 4, the last 2 before the 3.
                    if (!(time > times.front()) || !(time < times.back())) continue;
                    SCOPED_TRACE("rate " + std::to_string(rate) + ", time " + std::to_string(time));
                    const int expected = static_cast<int>(SegmentOf(times, time));
                    const int found = SegmentSearch::FindStoredSegment(times, rate, time);
                    ASSERT_GE(found, 0);
                    // The upper bound is size - 2, because the caller goes on to read found + 1.
                    ASSERT_LE(found, static_cast<int>(times.size()) - 2);
                    EXPECT_LE(times[found], time);
                    EXPECT_LT(time, times[found + 1]);
                    EXPECT_EQ(found, expected);
                }
            }
        }
    }
}
