/*
 * Checks gravity averaging over gyro samples and the iterative smoothing of direction and
 * quaternion sequences. For the averages, RandomSamples makes repeatable input, InFrameOf carries
 * one reading into the axes of another sample, and ReferenceMean averages those into the expected
 * value by a slow, direct route. The sequence tests use inputs whose smoothed form is known in
 * closed form or can be recomputed for a single pass. End points and sequences too short to have
 * an interior are expected to stay unchanged.
 */
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "gyrostab/SequenceSmoothing.h"

using namespace vel::Stabilizer;

namespace {

constexpr double kPi = 3.141592653589793;

// Rotation vector to matrix, with the length as angle in radians. The zero case is split off
// because r / a would be 0 / 0.
Eigen::Matrix3d Exp(const Eigen::Vector3d& r) {
    const double a = r.norm();
    return a > 0 ? Eigen::Matrix3d(Eigen::AngleAxisd(a, r / a)) : Eigen::Matrix3d::Identity();
}

// The fixed seed repeats the data from run to run. Time steps vary between 0.002 and 0.004, so
// code that assumes a constant interval fails the comparison.
std::vector<GyroSample> RandomSamples(int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<GyroSample> s(n);
    double t = 0;
    for (int i = 0; i < n; ++i) {
        t += 0.002 + 0.001 * (u(rng) + 1);
        s[i] = GyroSample::Make(Eigen::Vector3d(u(rng), u(rng), u(rng) - 1),
                                3 * Eigen::Vector3d(u(rng), u(rng), u(rng)), t);
        s[i].values[7] = i;
    }
    return s;
}

// Accelerometer of sample j expressed in the axes of sample i by chaining rotation matrices of
// the interval rotations -w(earlier) * dt.
Eigen::Vector3d InFrameOf(const std::vector<GyroSample>& s, int i, int j) {
    Eigen::Matrix3d m = Eigen::Matrix3d::Identity();
    if (j < i) {
        // Later intervals multiply on the left: for j = 3 and i = 5 this gives R4 * R3, which
        // takes axes 3 to 4 and then 4 to 5.
        for (int k = j; k < i; ++k) m = Exp(-s[k].Gyro() * (s[k + 1].Time() - s[k].Time())) * m;
    } else {
        for (int k = i; k < j; ++k) m = Exp(-s[k].Gyro() * (s[k + 1].Time() - s[k].Time())) * m;
        // The loop built the turn from i to j; the transpose of a rotation is its inverse, which
        // leads back to i. For j == i the matrix is still the identity.
        m.transposeInPlace();
    }
    return m * s[j].Accel();
}

// The half width shrinks near the ends so that the window stays centred on i. With 41 samples, i =
// 33 and h = 20 give f = min(20, 33, 7) = 7, so samples 26 to 40 are averaged; i = 40 gives f = 0
// and returns the sample itself.
Eigen::Vector3d ReferenceMean(const std::vector<GyroSample>& s, int i, int h) {
    const int n = static_cast<int>(s.size());
    const int f = std::max(0, std::min({h, i, n - 1 - i}));
    Eigen::Vector3d sum = Eigen::Vector3d::Zero();
    for (int j = i - f; j <= i + f; ++j) sum += InFrameOf(s, i, j);
    return sum / (2 * f + 1);
}

Eigen::Quaterniond FromMatrix(const Eigen::Matrix3d& m) { return Eigen::Quaterniond(m); }

}  // namespace

TEST(GravityWindowMean, MatchesChainedRotationMatrices) {
    const std::vector<GyroSample> s = RandomSamples(41, 7);
    // A half width of 20 at i = 20 just covers all 41 samples, and 30 is cut down at every index.
    // Zero must return the sample unaveraged.
    for (int h : {0, 1, 5, 20, 30}) {
        for (int i : {0, 1, 7, 20, 33, 40}) {
            Eigen::Vector3d mean;
            ASSERT_TRUE(GravityWindowMean(s, i, h, mean));
            EXPECT_TRUE(mean.isApprox(ReferenceMean(s, i, h), 1e-12)) << i << " " << h;
        }
    }
    Eigen::Vector3d mean;
    // An index outside 0 to 40 is reported by returning false. The last valid index succeeds with
    // a window of one sample, hence the exact comparison.
    EXPECT_FALSE(GravityWindowMean(s, -1, 3, mean));
    EXPECT_FALSE(GravityWindowMean(s, 41, 3, mean));
    EXPECT_TRUE(GravityWindowMean(s, 40, 3, mean));
    EXPECT_EQ(mean, s[40].Accel());
}

TEST(GravityWindowMean, ConstantTurnAndZeroRates) {
    // A steady turn measuring only gravity: every term is the gravity of the centre sample.
    const Eigen::Vector3d w(0.4, -0.7, 1.1);
    std::vector<GyroSample> s;
    for (int i = 0; i < 30; ++i) {
        const double t = i * 0.002;
        // Reading j is Exp(-w * tj) * g, and carrying it to i multiplies by Exp(-w * (ti - tj)).
        // Both turns share an axis, so the product is Exp(-w * ti) * g for every j.
        s.push_back(GyroSample::Make(Exp(-w * t) * Eigen::Vector3d(0.1, 0.2, -1), w, t));
    }
    Eigen::Vector3d mean;
    GravityWindowMean(s, 15, 10, mean);
    EXPECT_TRUE(mean.isApprox(s[15].Accel(), 1e-12));
    // Zero rates: the plain mean of 2f + 1 vectors.
    for (GyroSample& x : s) x.SetGyro(Eigen::Vector3d::Zero());
    // Half width 10 is cut to 3 at index 3, which leaves samples 0 to 6 and the divisor 7.
    GravityWindowMean(s, 3, 10, mean);
    Eigen::Vector3d plain = Eigen::Vector3d::Zero();
    for (int j = 0; j <= 6; ++j) plain += s[j].Accel();
    EXPECT_TRUE(mean.isApprox(plain / 7, 1e-14));
}

// Each output must be computed from the original readings. If results were written back while
// still being read, the mean for sample 2 would already include the smoothed sample 1. Slots 3 to
// 9 must pass through untouched.
TEST(GravityWindowMean, SmoothWindowUsesTheUnchangedInput) {
    const std::vector<GyroSample> input = RandomSamples(25, 3);
    std::vector<GyroSample> s = input;
    SmoothGravityWindow(s, 4);
    for (int i = 0; i < 25; ++i) {
        EXPECT_TRUE(s[i].Accel().isApprox(ReferenceMean(input, i, 4), 1e-12)) << i;
        for (int v = 3; v < 10; ++v) EXPECT_EQ(s[i].values[v], input[i].values[v]);
    }
}

TEST(ChainedWindowMean, AveragesAboutTheMiddle) {
    std::vector<GyroSample> random = RandomSamples(9, 11);
    std::deque<GyroSample> samples(random.begin(), random.end());
    std::deque<Eigen::Quaterniond> increments;
    // Increment k turns the axes of sample k into those of sample k + 1, so n samples need n - 1
    // increments. Nine samples have their middle at index 4 and a half width of 4.
    for (int k = 0; k + 1 < 9; ++k)
        increments.push_back(FromMatrix(Exp(-random[k].Gyro() * (random[k + 1].Time() - random[k].Time()))));
    Eigen::Vector3d mean;
    ASSERT_TRUE(ChainedWindowMean(samples, increments, mean));
    EXPECT_TRUE(mean.isApprox(ReferenceMean(random, 4, 4), 1e-12));

    // Four samples: c = 1, W = 3, samples 0 to 2.
    std::deque<GyroSample> four(random.begin(), random.begin() + 4);
    std::deque<Eigen::Quaterniond> identity(3, Eigen::Quaterniond::Identity());
    ChainedWindowMean(four, identity, mean);
    EXPECT_TRUE(mean.isApprox((random[0].Accel() + random[1].Accel() + random[2].Accel()) / 3, 1e-14));
    std::deque<GyroSample> one(random.begin(), random.begin() + 1);
    // A single sample has no increments and must come back exactly.
    ChainedWindowMean(one, {}, mean);
    EXPECT_EQ(mean, random[0].Accel());
}

// The first and last directions are fixed, so a pair has nothing to smooth. The longer input is a
// steady 0.3 rad turn with an alternating 0.2 rad offset, which gives each pass a zig-zag to
// remove.
TEST(SmoothDirections, MidpointsAndPullBack) {
    std::vector<Eigen::Vector3d> two = {Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitY()};
    SmoothDirections(two, 5, 10);
    EXPECT_EQ(two[1], Eigen::Vector3d::UnitY());

    std::vector<Eigen::Vector3d> seq;
    for (int i = 0; i < 8; ++i) {
        const double a = 0.3 * i + (i % 2 ? 0.2 : -0.2);
        seq.push_back(Eigen::Vector3d(std::cos(a), std::sin(a), 0.1 * i).normalized());
    }
    // A limit of 180 degrees never pulls back: one pass gives the normalised midpoints.
    std::vector<Eigen::Vector3d> free = seq;
    SmoothDirections(free, 180, 1);
    EXPECT_EQ(free.front(), seq.front());
    EXPECT_EQ(free.back(), seq.back());
    // Both neighbours are read from the input, so a pass must not use the value it has just
    // written for j - 1.
    for (size_t j = 1; j + 1 < seq.size(); ++j)
        EXPECT_TRUE(free[j].isApprox((seq[j - 1] + seq[j + 1]).normalized(), 1e-6)) << j;

    // With a small limit the midpoint is pulled back towards the input by a slerp of e / 2.
    const double limit = 3.0;
    std::vector<Eigen::Vector3d> pulled = seq;
    SmoothDirections(pulled, limit, 1);
    for (size_t j = 1; j + 1 < seq.size(); ++j) {
        const Eigen::Vector3d m = (seq[j - 1] + seq[j + 1]).normalized();
        // e is a difference of cosines, not an angle, and t is a slerp weight. If m lies 10
        // degrees from the input, e = 0.9986 - 0.9848 = 0.0138 and t = 0.0069, so the result moves
        // only about 0.07 degrees back. A positive e also means theta is above 3 degrees, so
        // sin(theta) is not zero here.
        const double e = std::cos(limit * kPi / 180) - seq[j].dot(m);
        Eigen::Vector3d expected = m;
        if (e > 0) {
            const double theta = std::acos(m.dot(seq[j]));
            const double t = e / 2;
            expected = (std::sin((1 - t) * theta) * m + std::sin(t * theta) * seq[j]) / std::sin(theta);
        }
        EXPECT_TRUE(pulled[j].isApprox(expected, 2e-6)) << j;
    }
    // Many passes leave a smoother sequence that stays near the input.
    auto roughness = [](const std::vector<Eigen::Vector3d>& v) {
        double r = 0;
        for (size_t j = 1; j + 1 < v.size(); ++j) r += (v[j - 1] + v[j + 1] - 2 * v[j]).norm();
        return r;
    };
    std::vector<Eigen::Vector3d> many = seq;
    SmoothDirections(many, 20, 300);
    EXPECT_LT(roughness(many), 0.5 * roughness(seq));
    // The bound is 30 degrees, wider than the limit of 20, because the pull back is gradual and
    // does not clamp.
    for (size_t j = 1; j + 1 < seq.size(); ++j) EXPECT_GT(many[j].dot(seq[j]), std::cos(30 * kPi / 180));
}

// With equal steps about one axis each element already is the midpoint of its neighbours, so even
// 400 passes must not make it drift. The absolute value of the dot product is used because q and
// -q are the same rotation.
TEST(SmoothRotations, ConstantRateIsAFixedPoint) {
    std::vector<Eigen::Quaterniond> seq;
    for (int i = 0; i < 12; ++i)
        seq.push_back(Eigen::Quaterniond(Eigen::AngleAxisd(0.05 * i, Eigen::Vector3d(1, 2, 3).normalized())));
    std::vector<Eigen::Quaterniond> smoothed = seq;
    SmoothRotations(smoothed, 10, 400);
    for (size_t j = 0; j < seq.size(); ++j) EXPECT_NEAR(std::abs(smoothed[j].dot(seq[j])), 1.0, 1e-6) << j;

    std::vector<Eigen::Quaterniond> two(seq.begin(), seq.begin() + 2);
    SmoothRotations(two, 10, 5);
    EXPECT_EQ(two[1].coeffs(), seq[1].coeffs());
}

TEST(SmoothRotations, DeviationIsClampedToTheLimit) {
    // A zig-zag: the middle element sits 20 degrees off the midpoint of its neighbours.
    const Eigen::Vector3d axis = Eigen::Vector3d::UnitZ();
    std::vector<Eigen::Quaterniond> seq = {
        Eigen::Quaterniond(Eigen::AngleAxisd(0, axis)),
        Eigen::Quaterniond(Eigen::AngleAxisd(20 * kPi / 180, Eigen::Vector3d::UnitX())),
        Eigen::Quaterniond(Eigen::AngleAxisd(0, axis))};
    std::vector<Eigen::Quaterniond> clamped = seq;
    SmoothRotations(clamped, 10, 1);
    // Both neighbours are the identity, so the midpoint is too, 20 degrees from the input. With a
    // limit of 10 the result stops 10 degrees from each. A limit of 30 is not reached, and the
    // midpoint is kept as it is.
    EXPECT_NEAR(clamped[1].angularDistance(seq[1]), 10 * kPi / 180, 1e-6);
    EXPECT_NEAR(clamped[1].angularDistance(Eigen::Quaterniond::Identity()), 10 * kPi / 180, 1e-6);
    std::vector<Eigen::Quaterniond> free = seq;
    SmoothRotations(free, 30, 1);
    EXPECT_NEAR(free[1].angularDistance(Eigen::Quaterniond::Identity()), 0, 1e-6);
}

TEST(QuaternionMidpoint, TakesTheNearerSign) {
    const Eigen::Quaterniond a(Eigen::AngleAxisd(0.2, Eigen::Vector3d::UnitY()));
    const Eigen::Quaterniond b(Eigen::AngleAxisd(0.6, Eigen::Vector3d::UnitY()));
    const Eigen::Quaterniond expected(Eigen::AngleAxisd(0.4, Eigen::Vector3d::UnitY()));
    EXPECT_NEAR(std::abs(QuaternionMidpoint(a, b).dot(expected)), 1.0, 1e-7);
    Eigen::Quaterniond negB = b;
    // -b is the same rotation as b but lies on the far side of the 4D sphere. Adding it to a
    // without a sign change would give a vector perpendicular to the true midpoint, and the dot
    // product below would be 0 instead of 1.
    negB.coeffs() = -b.coeffs();
    const Eigen::Quaterniond m = QuaternionMidpoint(a, negB);
    EXPECT_NEAR(m.norm(), 1.0, 1e-7);
    EXPECT_NEAR(std::abs(m.dot(expected)), 1.0, 1e-7);
}
