/*
 * Tests the stabiliser from single steps to whole recordings. A sample may be aligned, prefiltered
 * or averaged over a centred window before it reaches the orientation filter, whose result is then
 * queued with a timestamp; lookups interpolate in that queue, and a reverse pass blends into it.
 * Many tests swap in a recording filter to see exactly what arrives, others push orientations
 * straight into the queue. The expected lookups are computed from the queues alone, independently
 * of the search code and of the visit index it carries from call to call.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gyrostab/GyroStabilizer.h"
#include "gyrostab/GyroStabilizerImpl.h"
#include "gyrostab/GyroStabilizerPlusImpl.h"
#include "gyrostab/OrientationAKF.h"
#include "gyrostab/RotationUtils.h"
#include "gyrostab/SampleAlignment.h"
#include "gyrostab/SequenceSmoothing.h"
#include "motion/MotionGenerator.h"

using namespace vel::Stabilizer;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kNoAlignment = 5;  // an axis code outside the remapping table

// Records every sample it is given; its orientation is a turn about z by the sample time, so each
// recorded orientation names the step that made it.
class RecordingFilter : public IGyroFilterBase {
public:
    bool IsReady() override { return true; }
    int Update(const GyroSample& s) override {
        seen.push_back(s);
        orientation = Eigen::AngleAxisd(s.Time(), Eigen::Vector3d::UnitZ()).toRotationMatrix();
        // A result that is neither 0 nor -1, so a test can tell the filter's own answer from those
        // of the stabiliser.
        return 7;
    }
    int UpdateGyro(const Eigen::Vector3d&, double) override { return 0; }
    int UpdateAccel(const Eigen::Vector3d&, double) override { return 0; }
    int UpdateHeading(const Eigen::Vector3d&, double) override { return 0; }
    std::vector<GyroSample> seen;
};

std::shared_ptr<RecordingFilter> Spy(GyroStabilizerImpl& impl) {
    auto spy = std::make_shared<RecordingFilter>();
    // Replaces the filter made by the constructor. The test and the stabiliser share the spy, so
    // `seen` can be read while samples are still being fed.
    impl.filter = spy;
    return spy;
}

// angularDistance gives zero for q and -q, so the sign of a quaternion does not matter in these
// tests.
double AngleBetween(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b) { return a.angularDistance(b); }

GyroSample Sample(double t, const Eigen::Vector3d& accel = Eigen::Vector3d(0, 0, -1),
                  const Eigen::Vector3d& gyro = Eigen::Vector3d::Zero()) {
    return GyroSample::Make(accel, gyro, t);
}

std::vector<GyroSample> MotionSamples(const vel_testing::MotionConfig& config) {
    std::vector<GyroSample> out;
    for (const vel_testing::MotionSample& m : vel_testing::MotionGenerator(config).Generate())
        out.push_back(GyroSample::Make(m.accel, m.gyro, m.time));
    return out;
}

// A random walk of orientations at the given rate, recorded straight into the queues.
void RecordWalk(GyroStabilizerImpl& impl, int count, double rateHz, double start, uint32_t seed) {
    // The fixed seed makes each walk repeatable, so a failing time can be tried again.
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0.0, 0.05);
    Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
    // Far above any count used here, so no orientation is dropped from the front of the record.
    impl.windowSize = 1 << 30;
    for (int i = 0; i < count; ++i) {
        // Pushed before the step is applied, so the record starts with the identity.
        impl.PushOrientation(q, start + i / rateHz);
        q = (q * RotationVectorToQuaternion(Eigen::Vector3d(step(rng), step(rng), step(rng)))).normalized();
    }
}

// The lookup worked out from the recorded queues alone: clamp outside, slerp inside.
Eigen::Quaterniond ExpectedAt(const GyroStabilizerImpl& impl, double t) {
    const auto& ts = impl.timestamps;
    const auto& qs = impl.orientations;
    if (t <= ts.front()) return qs.front();
    if (t >= ts.back()) return qs.back();
    // Both ends have been dealt with above, so the index found always has a successor to blend
    // with.
    const size_t j = static_cast<size_t>(std::upper_bound(ts.begin(), ts.end(), t) - ts.begin()) - 1;
    return qs[j].slerp((t - ts[j]) / (ts[j + 1] - ts[j]), qs[j + 1]).normalized();
}

}  // namespace

TEST(GyroStabilizerImpl, ConstructionState) {
    GyroStabilizerImpl impl(3, 6, 1);
    EXPECT_EQ(impl.lookupMode, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<OrientationAKF>(impl.filter));
    ASSERT_TRUE(impl.fir);
    EXPECT_EQ(impl.fir->coefficients.size(), 13u);
    // The prefilter exists from the start but is switched off until EnableGyroFIR is called.
    EXPECT_FALSE(impl.useFIR);
    EXPECT_EQ(impl.axisMode, 3);
    EXPECT_EQ(impl.filterType, 6);
    EXPECT_EQ(impl.filterMode, 1);
    EXPECT_EQ(impl.sampleRate, 500.0);
    EXPECT_EQ(impl.windowSize, 50);
    EXPECT_EQ(impl.centredWindow, 451);
    EXPECT_EQ(impl.decimation, 1);
    EXPECT_EQ(impl.lastSampleTime, 0.0);
    EXPECT_STREQ(GyroStabilizerImpl::GetVersion(), "V4.0.1");
}

TEST(GyroStabilizerImpl, EmptyLookupIsIdentity) {
    GyroStabilizerImpl impl(3, 6, 1);
    // Starts away from the identity, so the check shows that an empty lookup writes its output as
    // well as answering -1.
    Eigen::Quaterniond q(0.5, 0.5, 0.5, 0.5);
    EXPECT_EQ(impl.GetOrientationAt(1.0, q), -1);
    EXPECT_TRUE(q.coeffs().isApprox(Eigen::Quaterniond::Identity().coeffs()));
    Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
    // The matrix lookup answers 0 where the quaternion lookup answered -1 for the same empty
    // record, so its result cannot be used to detect emptiness.
    EXPECT_EQ(impl.GetOrientationMatrix(m, 1.0), 0);
    // Axis code 3 turns even the identity by -30 degrees about z.
    Eigen::Matrix3d expected = Eigen::Matrix3d::Identity();
    RotateMatrixAboutZ(-30.0, expected);
    EXPECT_TRUE(m.isApprox(expected));
}

TEST(GyroStabilizerImpl, LookupEdges) {
    GyroStabilizerImpl impl(kNoAlignment, 6, 1);
    RecordWalk(impl, 20, 500, 1.0, 3);
    Eigen::Quaterniond q;

    // A stale index from earlier lookups must not matter: a time before the record goes back to
    // the start and resets the index.
    impl.visitIndex = 10;
    EXPECT_EQ(impl.GetOrientationAt(0.5, q), 0);  // before the first sample
    EXPECT_LT(AngleBetween(q, impl.orientations.front()), 1e-12);
    EXPECT_EQ(impl.visitIndex, 0);

    for (int mode : {0, 1}) {
        impl.lookupMode = mode;
        impl.visitIndex = 5;
        EXPECT_EQ(impl.GetOrientationAt(9.0, q), 0);  // after the last sample: no extrapolation
        EXPECT_LT(AngleBetween(q, impl.orientations.back()), 1e-12) << "mode " << mode;
        // The index returns to 0 after a time past the end as well, not to the last entry.
        EXPECT_EQ(impl.visitIndex, 0);
    }

    // Exactly at a recorded time: the orientation recorded there.
    for (int i : {0, 7, 19}) {
        // Covers the first entry, one inside and the last, where the blend fraction is at one of
        // its limits.
        impl.visitIndex = 0;
        EXPECT_EQ(impl.GetOrientationAt(impl.timestamps[i], q), 0);
        EXPECT_LT(AngleBetween(q, impl.orientations[i]), 1e-9) << i;
    }

    // Equal consecutive times: no division by zero.
    impl.ClearOrientations();
    impl.PushOrientation(Eigen::Quaterniond::Identity(), 1.0);
    impl.PushOrientation(Eigen::Quaterniond(Eigen::AngleAxisd(0.3, Eigen::Vector3d::UnitX())), 1.0);
    impl.PushOrientation(Eigen::Quaterniond(Eigen::AngleAxisd(0.6, Eigen::Vector3d::UnitX())), 2.0);
    EXPECT_EQ(impl.GetOrientationAt(1.0, q), 0);
    // Which of the two orientations recorded at 1.0 is returned is left open; the check asks for
    // finite numbers and unit length.
    EXPECT_TRUE(std::isfinite(q.w()) && std::isfinite(q.x()));
    EXPECT_NEAR(q.norm(), 1.0, 1e-12);
}

// Between, before and after samples, in every order, at the nominal rate and at rates the
// rate-guided estimate does not assume.
TEST(GyroStabilizerImpl, LookupMatchesTheRecordAtAnyRate) {
    // The stabiliser's nominal rate stays at 500, so the other three rates make an index computed
    // from it wrong. The 2000 samples span about 10 s at 200 Hz but only 0.62 s at 3200 Hz.
    for (double rateHz : {200.0, 500.0, 1000.0, 3200.0}) {
        for (int mode : {0, 1}) {
            GyroStabilizerImpl impl(kNoAlignment, 6, 1);
            RecordWalk(impl, 2000, rateHz, 2.0, 11);
            impl.lookupMode = mode;
            const double first = impl.timestamps.front();
            const double last = impl.timestamps.back();
            std::vector<double> times;
            for (double t = first - 0.1; t < last + 0.1; t += 0.0137) times.push_back(t);  // frame by frame
            std::vector<double> shuffled = times;
            std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));  // seeks both ways
            // One stabiliser serves the ordered times and then the shuffled ones, so each lookup
            // starts from the visit index left by the one before, near or far and on either side.
            times.insert(times.end(), shuffled.begin(), shuffled.end());
            for (double t : times) {
                Eigen::Quaterniond q;
                ASSERT_EQ(impl.GetOrientationAt(t, q), 0);
                ASSERT_LT(AngleBetween(q, ExpectedAt(impl, t)), 1e-9)
                    << "rate " << rateHz << " mode " << mode << " t " << t;
            }
        }
    }
}

// Times a damaged file can hold (not numbers, going back, jumping by ages, all equal): every look-up
// from every visit index, in both modes and at any time, stays inside the queues and answers a
// recorded orientation or a blend of two.
TEST(GyroStabilizerImpl, LookupStaysInsideTheQueuesWhateverTheTimes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> records = {
        {0.0, 0.002, 0.004, 7.2e15, 0.008, 0.010},
        {1.0, 1.002, nan, 1.006, 1.008},
        {5.0, 4.0, 3.0, 2.0, 1.0, 0.0},
        {2.0, 2.0, 2.0, 2.0},
        {0.0, 1e300, -1e300, 0.5, inf, -inf, 1.0},
        {3.0},
    };
    for (size_t k = 0; k < records.size(); ++k) {
        for (int mode : {0, 1}) {
            GyroStabilizerImpl impl(kNoAlignment, 6, 1);
            impl.lookupMode = mode;
            for (size_t i = 0; i < records[k].size(); ++i) {
                // Each entry is turned by a further 0.1 radians, so the recorded orientations
                // differ from one another.
                impl.PushOrientation(Eigen::Quaterniond(Eigen::AngleAxisd(0.1 * double(i), Eigen::Vector3d::UnitZ())),
                                     records[k][i]);
            }
            const int n = static_cast<int>(records[k].size());
            // Starts run from one before the queue to one past its end index, so a bad index has
            // to be brought into range before it is used.
            for (int start = -1; start <= n + 1; ++start) {
                for (double t : {nan, -inf, inf, -1e300, 1e300, -1.0, 0.0, 0.003, 1.5, 2.0, 3.0, 4.5, 7.2e15}) {
                    impl.visitIndex = start;
                    Eigen::Quaterniond q;
                    ASSERT_EQ(impl.GetOrientationAt(t, q), 0) << "record " << k << " t " << t;
                    ASSERT_GE(impl.visitIndex, 0);
                    // The index left behind has to be a valid entry, because the next lookup
                    // begins there.
                    ASSERT_LT(impl.visitIndex, n);
                }
            }
        }
    }
}

TEST(GyroStabilizerImpl, SegmentSearches) {
    GyroStabilizerImpl impl(kNoAlignment, 6, 1);
    for (double t : {0.0, 1.0, 2.0, 3.0, 4.0, 5.0}) impl.PushOrientation(Eigen::Quaterniond::Identity(), t);
    // A negative start and an empty range are refused with -1 and not searched.
    EXPECT_EQ(impl.FindSegment(2.5, -1, 6), -1);
    EXPECT_EQ(impl.FindSegment(2.5, 3, 3), -1);
    EXPECT_EQ(impl.FindSegment(2.5, 0, 6), 2);
    EXPECT_EQ(impl.FindSegment(-1.0, 2, 6), 2);  // the time at lo is never compared
    // The last time, 5.0, is not looked at, so 9.0 ends in segment 4, the last one that has a
    // successor.
    EXPECT_EQ(impl.FindSegment(9.0, 0, 6), 4);   // nor the time at hi - 1
    EXPECT_EQ(impl.ScanSegment(2.5, 0, 6), 2);
    // A time equal to a sample belongs to the segment that ends there: 3.0 gives 2, not 3.
    EXPECT_EQ(impl.ScanSegment(3.0, 0, 6), 2);
    EXPECT_EQ(impl.ScanSegment(9.0, 1, 6), 5);
    // A start past the last entry is accepted and answers the last index.
    EXPECT_EQ(impl.ScanSegment(9.0, 6, 6), 5);
    EXPECT_EQ(impl.EstimateSegment(2.5, 0), 2);
    EXPECT_EQ(impl.EstimateSegment(-1.0, 3), -1);
    // Outside the record the estimate answers -1 before the start and the queue size, 6, after the
    // end. Neither is a usable index, so callers must test for both.
    EXPECT_EQ(impl.EstimateSegment(9.0, 0), 6);
}

TEST(GyroStabilizerImpl, DecimationAndWindow) {
    GyroStabilizer facade(kNoAlignment, 6, 1);
    GyroStabilizerImpl& impl = *facade.Impl();
    Spy(impl);
    facade.SetWindowSize(1000);
    facade.SetDecimation(2);  // keep one in three
    EXPECT_EQ(facade.GetDecimation(), 2);
    for (int i = 0; i < 10; ++i) impl.inputGyroData(Sample(i * 0.01), true);
    // The push count includes the inputs that decimation drops.
    EXPECT_EQ(facade.GetPushCount(), 10);
    // Of the inputs 0 to 9, numbers 0, 3, 6 and 9 are kept, which puts 0.03 at index 1 and 0.09 at
    // index 3.
    ASSERT_EQ(facade.GetOrientationCount(), 4);
    EXPECT_DOUBLE_EQ(impl.timestamps[1], 0.03);
    EXPECT_DOUBLE_EQ(impl.timestamps[3], 0.09);

    facade.Reset();
    // Zero means that nothing is skipped.
    facade.SetDecimation(0);
    EXPECT_EQ(facade.GetDecimation(), 0);
    facade.SetWindowSize(4);
    for (int i = 0; i < 6; ++i) impl.inputGyroData(Sample(i * 0.01), true);
    ASSERT_EQ(facade.GetOrientationCount(), 4);  // the oldest go first
    // Six inputs into a window of four push out the times 0.00 and 0.01.
    EXPECT_DOUBLE_EQ(impl.timestamps.front(), 0.02);
    EXPECT_DOUBLE_EQ(facade.GetLastSampleTime(), 0.05);
}

TEST(GyroStabilizerImpl, ForwardStepRecordsTheFilterOrientationAtTheInputTime) {
    GyroStabilizerImpl impl(0, 6, 1);
    auto spy = Spy(impl);
    const GyroSample s = GyroSample::Make(Eigen::Vector3d(1, 2, 3), Eigen::Vector3d(4, 5, 6), 0.25);
    // The flag tells whether the sample is already aligned: with false the filter must receive the
    // remapped sample, with true exactly the one passed in.
    EXPECT_EQ(impl.inputGyroData(s, false), 7);  // the filter's result
    GyroSample aligned = s;
    AlignSample(aligned, 0);
    ASSERT_EQ(spy->seen.size(), 1u);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(spy->seen[0].values[k], aligned.values[k]);
    impl.inputGyroData(s, true);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(spy->seen[1].values[k], s.values[k]);
    EXPECT_EQ(impl.timestamps.back(), 0.25);
    EXPECT_LT(AngleBetween(impl.orientations.back(), Eigen::Quaterniond(spy->orientation)), 1e-12);
}

TEST(GyroStabilizerImpl, PrefilterFillsBeforeRecording) {
    GyroStabilizer facade(kNoAlignment, 6, 1);
    GyroStabilizerImpl& impl = *facade.Impl();
    const std::vector<double> built = impl.fir->coefficients;
    // The rate comes first and the cutoff second, the other way round from DesignLowPass. These
    // values reproduce the design built in the constructor, so the taps can be compared one by
    // one.
    ASSERT_EQ(facade.EnableGyroFIR(300, 20, 13), 0);
    EXPECT_TRUE(impl.useFIR);
    ASSERT_EQ(impl.fir->coefficients.size(), built.size());
    for (size_t i = 0; i < built.size(); ++i) EXPECT_DOUBLE_EQ(impl.fir->coefficients[i], built[i]);

    auto spy = Spy(impl);
    // The first 12 inputs only fill the 13 taps; they answer -1 and neither reach the orientation
    // filter nor enter the record.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(facade.InputGyroData(Sample(i * 0.01)), -1) << i;
    EXPECT_EQ(facade.GetOrientationCount(), 0);
    EXPECT_TRUE(spy->seen.empty());
    EXPECT_EQ(facade.InputGyroData(Sample(0.12)), 7);
    ASSERT_EQ(spy->seen.size(), 1u);
    EXPECT_EQ(impl.timestamps.back(), 0.12);      // the input's time,
    // The taps are symmetric about 6.5 and sum to one, so the filtered time is about 0.065.
    // Recording that instead of 0.12 would shift every later lookup.
    EXPECT_LT(spy->seen[0].Time(), 0.12 - 1e-3);  // not the prefilter's weighted time

    facade.SetGyroFIREnabled(false);
    EXPECT_FALSE(impl.useFIR);
    EXPECT_EQ(facade.EnableGyroFIR(300, 20, 0), -1);  // no filter can be made of zero taps
}

TEST(GyroStabilizerImpl, WithoutFilter) {
    GyroStabilizer facade(kNoAlignment, 3, 1);  // the factory makes no filter for type 3
    ASSERT_FALSE(facade.Impl()->filter);
    const GyroSample s = Sample(0.1);
    EXPECT_EQ(facade.InputGyroData(s), -1);
    EXPECT_EQ(facade.InputGyroDataBackWard(s), -1);
    EXPECT_EQ(facade.PushOrientationSample(GyroOrientationSample{s, Eigen::Quaterniond::Identity()}), -1);
    Eigen::Matrix3d m;
    EXPECT_EQ(facade.PredictOrientationMatrix(m, 0.01), -1);
    // Feeding a batch answers 0 even though each single step was refused, so success here does not
    // mean that anything was recorded.
    EXPECT_EQ(facade.FeedSamples({s, Sample(0.2)}, true, false), 0);
    EXPECT_EQ(facade.GetOrientationCount(), 0);
    Eigen::Quaterniond q;
    EXPECT_EQ(facade.GetOrientation(q, 0.1), -1);
    EXPECT_EQ(facade.Reset(), 0);
}

TEST(GyroStabilizerImpl, AxisModeThreeTurnsMatrixLookups) {
    GyroStabilizerImpl impl(3, 6, 1);
    const std::vector<GyroSample> samples =
        MotionSamples(vel_testing::HandShakeMotion(1.0, 500));  // only the turn matters here
    impl.windowSize = 1000;
    for (const GyroSample& s : samples) impl.inputGyroData(s, true);
    Eigen::Quaterniond q;
    // The quaternion lookup does not include the -30 degree turn; only the matrix results do, so
    // the test adds it by hand before comparing.
    impl.GetOrientationAt(0.5, q);
    Eigen::Matrix3d m;
    impl.GetOrientationMatrix(m, 0.5);
    Eigen::Matrix3d expected = q.toRotationMatrix();
    RotateMatrixAboutZ(-30.0, expected);
    EXPECT_TRUE(m.isApprox(expected, 1e-12));

    Eigen::Matrix3d predicted;
    ASSERT_EQ(impl.PredictOrientationMatrix(predicted, 0.01), 0);
    Eigen::Matrix3d raw;
    // Asked directly, the filter gives its own prediction without the turn, which is the
    // stabiliser's part.
    impl.filter->PredictOrientation(0.01, raw);
    RotateMatrixAboutZ(-30.0, raw);
    EXPECT_TRUE(predicted.isApprox(raw, 1e-12));

    // This one keeps its default window of 50, so it holds just the newest orientations. That does
    // no harm, as its two lookups are compared with each other and not with impl.
    GyroStabilizerImpl other(kNoAlignment, 6, 1);
    for (const GyroSample& s : samples) other.inputGyroData(s, true);
    other.GetOrientationMatrix(m, 0.5);
    other.GetOrientationAt(0.5, q);
    EXPECT_TRUE(m.isApprox(q.toRotationMatrix(), 1e-12));
}

TEST(GyroStabilizerImpl, PushOrientationSampleConvertsAxes) {
    GyroStabilizerImpl impl(kNoAlignment, 6, 1);
    const Eigen::Quaterniond q = Eigen::Quaterniond(Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()));
    GyroOrientationSample record;
    record.sample = Sample(1.5);
    record.orientation = q;
    EXPECT_EQ(impl.PushOrientationSample(record), 0);
    Eigen::Matrix3d a;
    // Both a and b have determinant -1, so each alone would mirror the axes. With the transposed
    // rotation between them the product is a proper rotation and fits in a quaternion.
    a << 0, -1, 0, 0, 0, -1, -1, 0, 0;
    Eigen::Matrix3d b = Eigen::Vector3d(1, 1, -1).asDiagonal();
    ASSERT_EQ(impl.orientations.size(), 1u);
    EXPECT_EQ(impl.timestamps.front(), 1.5);
    EXPECT_TRUE(impl.orientations.front().toRotationMatrix().isApprox(a * q.toRotationMatrix().transpose() * b, 1e-12));
}

// A forward pass and a reverse pass make a fixed-interval smoother: the last sample keeps the
// forward estimate and the first takes the reverse estimate.
TEST(GyroStabilizerImpl, BackwardPassBlendsFromLastToFirst) {
    vel_testing::MotionConfig config = vel_testing::HandShakeMotion(2.0, 500);
    vel_testing::AddRealisticNoise(config);
    const std::vector<GyroSample> samples = MotionSamples(config);
    ASSERT_EQ(samples.size(), 1000u);

    GyroStabilizerImpl forward(kNoAlignment, 6, 1);
    forward.FeedSamples(samples, false, false);
    GyroStabilizerImpl both(kNoAlignment, 6, 1);
    both.FeedSamples(samples, true, false);
    // The batch feed raises the window from 50 to the batch size. With a smaller one the forward
    // orientations that the reverse pass blends into would already have been dropped.
    EXPECT_EQ(both.windowSize, 1000);
    ASSERT_EQ(both.orientations.size(), 1000u);
    EXPECT_LT(AngleBetween(both.orientations.back(), forward.orientations.back()), 1e-12);
    EXPECT_LT(AngleBetween(both.orientations.front(), Eigen::Quaterniond(both.filter->orientation)), 1e-12);
    // Guards against a reverse pass that runs but changes nothing, which the check on the last
    // sample could not notice.
    EXPECT_GT(AngleBetween(both.orientations.front(), forward.orientations.front()), 1e-6);
    // The reverse pass ends on the first sample, so the last time seen is the earliest one.
    EXPECT_EQ(both.lastSampleTime, samples.front().Time());
}

TEST(GyroStabilizerImpl, BackwardStepOutsideTheQueueThrows) {
    GyroStabilizerImpl impl(kNoAlignment, 6, 1);
    impl.inputGyroData(Sample(1.0), true);
    try {
        impl.inputGyroDataBackWard(Sample(0.5), true);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The whole text is compared, so any change of wording in the message breaks this test.
        EXPECT_STREQ(e.what(),
                     "access to timestamp queue is invalid, queue size if 1, visit index is -1, please check");
    }
    GyroStabilizerImpl empty(kNoAlignment, 6, 1);
    // With no record at all the step answers -1 and does not throw, unlike the case above.
    EXPECT_EQ(empty.inputGyroDataBackWard(Sample(0.5), true), -1);  // no forward record to blend into
}

// Streaming window of 451: the first input is stepped alone, the 226th with the full window once
// 451 inputs are in, and the flush steps the last 225.
TEST(GyroStabilizerImpl, CentredWindowSteps) {
    GyroStabilizerImpl impl(kNoAlignment, 6, 1);
    auto spy = Spy(impl);
    // Room for every step, so the timestamps can be compared with the inputs one by one at the
    // end.
    impl.windowSize = 10000;
    std::vector<GyroSample> input;
    for (int i = 0; i < 451; ++i) input.push_back(Sample(i * 0.002, Eigen::Vector3d(0.001 * i, 0, -1)));
    for (const GyroSample& s : input) EXPECT_EQ(impl.PushCentredSample(s, false), 0);
    // The window grows through the odd lengths 1, 3, 5 up to 451, which makes 226 steps; 225
    // inputs still wait for later neighbours.
    ASSERT_EQ(spy->seen.size(), 226u);
    EXPECT_EQ(spy->seen.front().Accel(), input.front().Accel());
    // With no rotation the window mean is the plain mean of all 451 readings.
    EXPECT_NEAR(spy->seen.back().Accel().x(), 0.001 * 225, 1e-12);
    EXPECT_EQ(spy->seen.back().Time(), input[225].Time());
    EXPECT_EQ(impl.FlushCentredSamples(), 0);
    ASSERT_EQ(spy->seen.size(), 451u);
    for (size_t i = 0; i < 451; ++i) ASSERT_EQ(impl.timestamps[i], input[i].Time()) << i;
    // The flush shrinks the window symmetrically: sample 449 is the mean of 448 to 450.
    EXPECT_NEAR(spy->seen[449].Accel().x(), 0.001 * 449, 1e-12);
    // The last sample has no neighbour on its right, so it is stepped with its own reading.
    EXPECT_EQ(spy->seen[450].Accel(), input[450].Accel());
}

TEST(GyroStabilizerImpl, CentredWindowMeanFollowsTheRotation) {
    // A camera turning at a constant rate reads gravity turning the other way: every window mean
    // then equals the reading of its middle sample.
    GyroStabilizer facade(kNoAlignment, 6, 1);
    facade.SetCentredHalfWindow(20);
    auto spy = Spy(*facade.Impl());
    facade.SetWindowSize(10000);
    const Eigen::Vector3d rate(0.4, -0.3, 0.2);
    std::vector<GyroSample> input;
    for (int i = 0; i < 200; ++i) {
        const double t = i * 0.002;
        // The reading turns by minus the rate, the same sign the window mean uses for its interval
        // turns. At a constant rate the chained turns match this motion up to rounding, which
        // allows the tight bound below.
        const Eigen::Vector3d g = RotationVectorToMatrix(-rate * t) * Eigen::Vector3d(0.2, 0.1, -0.97);
        input.push_back(Sample(t, g, rate));
    }
    for (const GyroSample& s : input) facade.PushCentredSample(s, true);
    facade.FlushCentredSamples();
    ASSERT_EQ(spy->seen.size(), input.size());
    // This covers the samples near both ends too, where the window is shorter than 41.
    for (size_t i = 0; i < input.size(); ++i) ASSERT_LT((spy->seen[i].Accel() - input[i].Accel()).norm(), 1e-9) << i;
}

TEST(GyroStabilizerImpl, ResetForgetsTheStreamingWindow) {
    std::vector<GyroSample> input;
    for (int i = 0; i < 30; ++i)
        input.push_back(Sample(i * 0.002, Eigen::Vector3d(0.01 * i, 0, -1), Eigen::Vector3d(0.5, 0.2 * i, 0)));
    GyroStabilizerImpl fresh(kNoAlignment, 6, 1);
    fresh.centredWindow = 11;
    auto freshSpy = Spy(fresh);
    for (const GyroSample& s : input) fresh.PushCentredSample(s, true);
    fresh.FlushCentredSamples();

    GyroStabilizerImpl reused(kNoAlignment, 6, 1);
    reused.centredWindow = 11;
    // Seven inputs with other times, readings and rates leave a partly filled window behind. If
    // Reset kept its samples or its turns, the first means afterwards would differ from those of
    // the fresh stabiliser.
    for (int i = 0; i < 7; ++i)
        reused.PushCentredSample(Sample(5 + i * 0.01, Eigen::Vector3d(1, 1, 1), Eigen::Vector3d(3, 3, 3)), true);
    // Both settings are moved off their defaults so that the checks after Reset can show them
    // restored. The window length, in contrast, has to survive.
    reused.useFIR = true;
    reused.lookupMode = 0;
    EXPECT_EQ(reused.Reset(), 0);
    EXPECT_EQ(reused.pushCount, 0);
    EXPECT_EQ(reused.stepCount, 0u);
    EXPECT_EQ(reused.lookupMode, 1);
    EXPECT_FALSE(reused.useFIR);
    EXPECT_TRUE(reused.orientations.empty() && reused.timestamps.empty() && reused.centredSamples.empty());
    EXPECT_EQ(reused.centredWindow, 11);  // configuration stays
    // The spy goes in after Reset, so it records only the second run.
    auto reusedSpy = Spy(reused);
    for (const GyroSample& s : input) reused.PushCentredSample(s, true);
    reused.FlushCentredSamples();
    ASSERT_EQ(reusedSpy->seen.size(), freshSpy->seen.size());
    for (size_t i = 0; i < freshSpy->seen.size(); ++i)
        ASSERT_LT((reusedSpy->seen[i].Accel() - freshSpy->seen[i].Accel()).norm(), 1e-15) << i;
}

TEST(GyroStabilizer, FacadeChoosesTheImplementation) {
    for (int mode : {0, 1, 2}) {
        GyroStabilizer plus(0, 8, mode);
        EXPECT_TRUE(std::dynamic_pointer_cast<GyroStabilizerPlusImpl>(plus.Impl()));
        // Type 8 selects the Plus implementation, which then holds an ordinary type 6 inside, so
        // filterType does not return the value passed in.
        EXPECT_EQ(plus.Impl()->filterType, 6);
        EXPECT_EQ(plus.Impl()->filterMode, mode);
    }
    const std::shared_ptr<GyroStabilizer> plain = CreateGyroStabilizer(2, 7, 1);
    EXPECT_FALSE(std::dynamic_pointer_cast<GyroStabilizerPlusImpl>(plain->Impl()));
    EXPECT_EQ(plain->Impl()->filterType, 7);
    EXPECT_EQ(plain->Impl()->axisMode, 2);

    GyroStabilizer facade(0, 6, 1);
    facade.SetWindowSize(123);
    EXPECT_EQ(facade.GetWindowSize(), 123);
    facade.SetCentredHalfWindow(10);
    // The half window counts one side: 10 gives 2 * 10 + 1 = 21 samples.
    EXPECT_EQ(facade.Impl()->centredWindow, 21);
    EXPECT_EQ(facade.SetLookupMode(false), 0);
    EXPECT_EQ(facade.Impl()->lookupMode, 0);
    facade.SetLookupMode(true);
    EXPECT_EQ(facade.Impl()->lookupMode, 1);
    facade.Impl()->visitIndex = 9;
    facade.ResetVisitIndex();
    EXPECT_EQ(facade.Impl()->visitIndex, 0);
}

// The Plus batch feed aligns every sample once, smooths gravity with the configured half window and
// leaves the caller's samples alone.
TEST(GyroStabilizer, PlusFeedAlignsOnceAndSmoothsGravity) {
    std::vector<GyroSample> input;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 120; ++i)
        input.push_back(GyroSample::Make(Eigen::Vector3d(u(rng), u(rng), u(rng) - 1),
                                         Eigen::Vector3d(u(rng), u(rng), u(rng)), i * 0.002));
    const std::vector<GyroSample> original = input;

    for (bool aligned : {false, true}) {
        GyroStabilizer facade(0, 8, 1);
        facade.SetCentredHalfWindow(10);
        auto spy = Spy(*facade.Impl());
        EXPECT_EQ(facade.FeedSamples(input, false, aligned), 0);
        // The batch feed sets the window to the number of samples it was given.
        EXPECT_EQ(facade.GetWindowSize(), 120);

        std::vector<GyroSample> expected = original;
        // Samples flagged as aligned must not be remapped again, so the expected set skips this
        // step for them.
        if (!aligned)
            for (GyroSample& s : expected) AlignSample(s, 0);
        // The expected samples are aligned first and smoothed afterwards, as the feed has to do
        // it.
        SmoothGravityWindow(expected, 10);
        ASSERT_EQ(spy->seen.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            for (int k = 0; k < 10; ++k) ASSERT_DOUBLE_EQ(spy->seen[i].values[k], expected[i].values[k]) << i;
        for (size_t i = 0; i < input.size(); ++i)
            for (int k = 0; k < 10; ++k) ASSERT_EQ(input[i].values[k], original[i].values[k]);
    }

    GyroStabilizer facade(0, 8, 1);
    std::vector<GyroSample> copy = original;
    facade.PreprocessSamples(copy);
    std::vector<GyroSample> expected = original;
    for (GyroSample& s : expected) AlignSample(s, 0);
    // The default window of 451 gives a half window of 225. With 120 samples the ends cut it
    // further, to 59 on either side at most.
    SmoothGravityWindow(expected, 225);
    for (size_t i = 0; i < copy.size(); ++i) ASSERT_DOUBLE_EQ(copy[i].values[0], expected[i].values[0]);
}

// Batches fed one after the other: lookups inside each batch and across the seam between them
// follow the record.
TEST(GyroStabilizer, LookupsAcrossBatchesAt1kHz) {
    vel_testing::MotionConfig config = vel_testing::HandShakeMotion(4.0, 1000);
    config.panRate = 0.2;
    vel_testing::AddRealisticNoise(config);
    const std::vector<GyroSample> samples = MotionSamples(config);
    // Four seconds at 1000 Hz make 4000 samples, cut into two halves of 2000.
    const std::vector<GyroSample> first(samples.begin(), samples.begin() + 2000);
    const std::vector<GyroSample> second(samples.begin() + 2000, samples.end());

    GyroStabilizer facade(kNoAlignment, 6, 1);
    // Must hold both batches, or feeding the second would drop the first from the record and the
    // seam could not be tested.
    facade.SetWindowSize(static_cast<int>(samples.size()));
    for (const std::vector<GyroSample>* batch : {&first, &second}) {
        for (const GyroSample& s : *batch) facade.InputGyroData(s);
        // Each batch is run forward and then in reverse before the next begins, so the second
        // reverse pass has to stop at the seam and leave the first batch's entries in place.
        for (auto it = batch->rbegin(); it != batch->rend(); ++it) facade.InputGyroDataBackWard(*it);
        const GyroStabilizerImpl& impl = *facade.Impl();
        // Starts from 0 in both rounds, so the second round also looks up the first batch and
        // crosses the seam.
        for (double t = 0; t < batch->back().Time() + 0.1; t += 1.0 / 30) {
            Eigen::Quaterniond q;
            ASSERT_EQ(facade.GetOrientation(q, t), 0);
            ASSERT_LT(AngleBetween(q, ExpectedAt(impl, t)), 1e-9) << t;
        }
    }
    // The reverse steps blend into existing entries, so the count stays at 4000 and does not
    // double.
    EXPECT_EQ(facade.GetOrientationCount(), 4000);
    // The record tracks the true tilt: the stabiliser's answer is a usable orientation.
    const vel_testing::MotionGenerator truth(config);
    Eigen::Quaterniond q;
    facade.GetOrientation(q, 3.0);
    // Compares with the generator's true motion and not with the stabiliser's own record; the tilt
    // may be off by less than 2 degrees.
    EXPECT_LT(vel_testing::MotionGenerator::TiltError(q.toRotationMatrix(), truth.TrueOrientation(3.0)),
              2.0 * kPi / 180);
}
