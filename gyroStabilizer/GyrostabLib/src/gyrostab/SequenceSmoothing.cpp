/*
 * Smooths recorded sequences in two ways: it averages accelerometer readings over symmetric
 * windows, and it relaxes chains of unit vectors or quaternions. Before a reading is added to a
 * window, gyroscope turns carry it into the axes of the window's middle sample. One path chains
 * those turns afresh for a single window, a second takes differences of running sums over the
 * whole array, and a third reads turns that the caller has already worked out. The relaxing
 * functions share one pass loop and differ in the step they hand to it.
 */
#include "gyrostab/SequenceSmoothing.h"

#include <algorithm>
#include <cmath>

#include "gyrostab/RotationUtils.h"

namespace vel {
namespace Stabilizer {

namespace {

constexpr double kPi = 3.141592653589793;

// Rotation over one interval: the earlier sample's rate times the interval, negated.
Eigen::Vector3d IntervalRotation(const GyroSample& earlier, const GyroSample& later) {
    return -earlier.Gyro() * (later.Time() - earlier.Time());
}

// The turn over the interval from sample k to k+1; false when there is none to apply.
struct IntervalTurn {
    bool turns = false;
    Eigen::Quaterniond q = Eigen::Quaterniond::Identity();
};

IntervalTurn TurnOfInterval(const std::vector<GyroSample>& samples, int k) {
    IntervalTurn turn;
    const Eigen::Vector3d u = IntervalRotation(samples[k], samples[k + 1]);
    // A NaN norm fails this comparison just as zero does, so neither kind of interval gets a turn
    // and q stays the identity.
    if (u.norm() > 0) {
        turn.turns = true;
        turn.q = RotationVectorToQuaternion(u);
    }
    return turn;
}

// The window mean about sample i; turnOf(k) gives the turn of the interval from k to k+1.
template <typename TurnOf>
bool WindowMean(const std::vector<GyroSample>& samples, int i, int h, Eigen::Vector3d& mean, TurnOf turnOf) {
    const int n = static_cast<int>(samples.size());
    if (i < 0 || i >= n) return false;
    // The shorter side sets both sides, which keeps sample i in the middle. With n = 10, h = 5 and
    // i = 8, f is 1 and samples 7 to 9 are averaged.
    const int f = std::min({h, i, n - 1 - i});
    // Set before the early return, so an end sample, or any h below 1, answers its own reading.
    mean = samples[i].Accel();
    if (f < 1) return true;
    Eigen::Vector3d sum = mean;
    Eigen::Quaterniond left = Eigen::Quaterniond::Identity();
    Eigen::Quaterniond right = Eigen::Quaterniond::Identity();
    for (int k = 1; k <= f; ++k) {
        const IntervalTurn& l = turnOf(i - k);
        // Going outwards to the left, the new interval is the earliest one, so its turn goes on
        // the right of the product and acts first. On the other side the newest turn acts last,
        // and the conjugate brings the reading back to sample i.
        if (l.turns) left = left * l.q;
        sum += RotateByQuaternion(left, samples[i - k].Accel());
        const IntervalTurn& r = turnOf(i + k - 1);
        if (r.turns) right = r.q * right;
        sum += RotateByQuaternion(right.conjugate(), samples[i + k].Accel());
    }
    mean = sum / (2.0 * f + 1.0);
    return true;
}

}  // namespace

bool GravityWindowMean(const std::vector<GyroSample>& samples, int i, int h, Eigen::Vector3d& mean) {
    return WindowMean(samples, i, h, mean, [&samples](int k) { return TurnOfInterval(samples, k); });
}

void SmoothGravityWindow(std::vector<GyroSample>& samples, int h) {
    const size_t n = samples.size();
    if (n == 0) return;
    std::vector<GravityFrame> frames;
    frames.reserve(n);
    frames.push_back(GravityFrame::First(samples[0].Accel()));
    for (size_t k = 0; k + 1 < n; ++k) {
        const IntervalTurn turn = TurnOfInterval(samples, static_cast<int>(k));
        frames.push_back(GravityFrame::Next(frames.back(), turn.turns ? &turn.q : nullptr, samples[k + 1].Accel()));
    }
    // The frames hold every reading already, so the means can replace the readings in place.
    for (size_t i = 0; i < n; ++i) {
        const int f = std::min({h, static_cast<int>(i), static_cast<int>(n - 1 - i)});
        if (f < 1) continue;
        // Readings i - f to i + f are wanted, so the sum up to i - f - 1 is taken away. With i = 5
        // and f = 2 that is frames[7] less frames[2], the five readings 3 to 7. A window starting
        // at sample 0 has no earlier frame and subtracts zero.
        const GravityFrame::Sum before = i - f == 0 ? GravityFrame::Sum{{0, 0, 0}} : frames[i - f - 1].through;
        samples[i].SetAccel(GravityFrame::Mean(before, frames[i + f], frames[i], 2 * f + 1));
    }
}

GravityFrame GravityFrame::First(const Eigen::Vector3d& accel) {
    GravityFrame f;
    for (int c = 0; c < 3; ++c) f.through[c] = accel[c];
    return f;
}

GravityFrame GravityFrame::Next(const GravityFrame& previous, const Eigen::Quaterniond* turn,
                                const Eigen::Vector3d& accel) {
    GravityFrame f;
    // Normalising at each link stops rounding from stretching the quaternion along a long chain.
    f.toSample = turn != nullptr ? (*turn * previous.toSample).normalized() : previous.toSample;
    const Eigen::Vector3d first = RotateByQuaternion(f.toSample.conjugate(), accel);
    for (int c = 0; c < 3; ++c) f.through[c] = previous.through[c] + first[c];
    return f;
}

Eigen::Vector3d GravityFrame::Mean(const Sum& before, const GravityFrame& last, const GravityFrame& middle, int terms) {
    Eigen::Vector3d sum;
    // The subtraction is done in long double and narrowed afterwards, so the small difference of
    // two large sums keeps its digits.
    for (int c = 0; c < 3; ++c) sum[c] = static_cast<double>(last.through[c] - before[c]);
    return RotateByQuaternion(middle.toSample, sum) / static_cast<double>(terms);
}

bool ChainedWindowMean(const std::deque<GyroSample>& samples, const std::deque<Eigen::Quaterniond>& increments,
                       Eigen::Vector3d& mean) {
    const int n = static_cast<int>(samples.size());
    if (n == 0) {
        mean.setZero();
        return true;
    }
    const int c = (n - 1) >> 1;
    // Equals 2c + 1 for odd and even n alike. With n = 5, c is 2 and terms 5; with n = 4, c is 1
    // and terms 3, and the newest sample is left out. The loop reads increments up to index 2c -
    // 1.
    const int terms = (n - 1) | 1;
    Eigen::Vector3d sum = samples[c].Accel();
    Eigen::Quaterniond left = Eigen::Quaterniond::Identity();
    Eigen::Quaterniond right = Eigen::Quaterniond::Identity();
    for (int k = 1; k <= c; ++k) {
        left = left * increments[c - k];
        sum += RotateByQuaternion(left, samples[c - k].Accel());
        right = increments[c + k - 1] * right;
        sum += RotateByQuaternion(right.conjugate(), samples[c + k].Accel());
    }
    mean = sum / static_cast<double>(terms);
    return true;
}

namespace {

// Runs passes of step over the interior of a copy, two buffers swapped between passes; the ends
// stay as they are.
template <typename T, typename Step>
void RelaxSequence(std::vector<T>& seq, int passes, Step step) {
    const size_t n = seq.size();
    if (n < 3 || passes < 1) return;
    const std::vector<T> original = seq;
    std::vector<T> next = seq;
    for (int pass = 0; pass < passes; ++pass) {
        // Each step reads both neighbours from the previous pass, so the direction of the loop has
        // no effect. The third argument is the untouched input, which keeps the limit from
        // drifting with the passes.
        for (size_t j = 1; j + 1 < n; ++j) next[j] = step(seq[j - 1], seq[j + 1], original[j]);
        seq.swap(next);
    }
}

}  // namespace

void SmoothDirections(std::vector<Eigen::Vector3d>& directions, double limitDeg, int passes) {
    const double cosLimit = std::cos(limitDeg * kPi / 180.0);
    RelaxSequence(directions, passes,
                  [cosLimit](const Eigen::Vector3d& prev, const Eigen::Vector3d& nextDir, const Eigen::Vector3d& orig) {
                      const float d = static_cast<float>(prev.dot(nextDir));
                      const float root = std::sqrt((d + 1.0f) * 0.5f);
                      // The sum of two unit vectors has length 2 * root, so this factor brings it
                      // back to one. For perpendicular neighbours d is 0 and both root and s are
                      // about 0.7071.
                      const float s = 0.5f / root;
                      Eigen::Vector3d m = (prev + nextDir) * static_cast<double>(s);
                      const double e = cosLimit - orig.dot(m);
                      if (e > 0) m = DirectionSlerp(m, orig, e / 2);
                      return m;
                  });
}

void SmoothRotations(std::vector<Eigen::Quaterniond>& rotations, double limitDeg, int passes) {
    // The w of a unit quaternion is the cosine of half its angle, so the limit is halved before
    // its cosine is taken. A limit of 10 degrees compares against cos 5, about 0.9962.
    const double half = limitDeg * kPi / 180.0 / 2.0;
    const double cH = std::cos(half);
    const double sH = std::abs(std::sin(half));
    RelaxSequence(
        rotations, passes,
        [cH, sH](const Eigen::Quaterniond& prev, const Eigen::Quaterniond& nextRot, const Eigen::Quaterniond& orig) {
            const Eigen::Quaterniond m = QuaternionMidpoint(prev, nextRot);
            const Eigen::Quaterniond dev = m.conjugate() * orig;
            const double w = std::abs(dev.w());
            if (w >= cH && w > 0) return m;
            // Clamp the deviation to the limit angle, on the shortest arc from the input.
            const double b = dev.w() != 0 ? cH * (dev.w() > 0 ? 1.0 : -1.0) : cH;
            const Eigen::Vector3d v = dev.vec() * (sH / dev.vec().norm());
            // This is the negated inverse of the deviation cut to the limit angle. Multiplying
            // orig by it gives a rotation exactly the limit away from orig; the minus sign changes
            // the quaternion but not the rotation.
            const Eigen::Quaterniond clamped(-b, v.x(), v.y(), v.z());
            return Eigen::Quaterniond(orig * clamped);
        });
}

Eigen::Quaterniond QuaternionMidpoint(const Eigen::Quaterniond& a, const Eigen::Quaterniond& b) {
    const double d = a.coeffs().dot(b.coeffs());
    // Using |d| matches the sign chosen below, so the root is at least 0.7071 and the division
    // cannot blow up, even for perpendicular inputs.
    const double s = static_cast<float>(0.5 / std::sqrt((std::abs(d) + 1.0) * 0.5));
    Eigen::Quaterniond r;
    r.coeffs() =
        d > 0 ? Eigen::Vector4d(s * (a.coeffs() + b.coeffs())) : Eigen::Vector4d(s * (a.coeffs() - b.coeffs()));
    return r;
}

}  // namespace Stabilizer
}  // namespace vel
