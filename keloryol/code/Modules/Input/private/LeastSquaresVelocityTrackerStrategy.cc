//------------------------------------------------------------------------------
//  LeastSquaresVelocityTrackerStrategy.cc
//------------------------------------------------------------------------------
#include "Input/private/LeastSquaresVelocityTrackerStrategy.h"
#include <cmath>
#include <vector>

namespace Oryol {
namespace _priv {

namespace {

// Runs over the length of a, so b must be at least as long.
float
dot(const std::vector<float>& a, const std::vector<float>& b) {
    float r = 0.0f;
    for (size_t i = 0; i < a.size(); i++) {
        r += a[i] * b[i];
    }
    return r;
}

/// (later - earlier) microseconds in milliseconds
float
millis(int64_t later, int64_t earlier) {
    // Event times are in microseconds: a difference of 16000 becomes 16.0. The subtraction is done
    // in integers, so large time stamps lose no precision before the conversion.
    return float(double(later - earlier) * 1000.0 * 1e-6);
}

} // anonymous namespace

//------------------------------------------------------------------------------
LeastSquaresVelocityTrackerStrategy::LeastSquaresVelocityTrackerStrategy(int32_t degree_, Weighting weighting_) :
    degree(degree_),
    weighting(weighting_) {
    // empty
}

//------------------------------------------------------------------------------
float
LeastSquaresVelocityTrackerStrategy::chooseWeight(uint32_t k) const {
    const VelocityMovement& newest = this->movements[this->index];
    switch (this->weighting) {
        case WeightingDelta: {
            // The newest movement has no successor, and the slot after it holds an old or unused
            // entry, so it gets full weight without a comparison.
            if (k == this->index) {
                return 1.0f;
            }
            const uint32_t next = (k + 1) % HistorySize;
            const float delta = millis(this->movements[next].eventTime, this->movements[k].eventTime);
            if (delta < 0.0f) {
                return 0.5f;
            }
            // The weight grows with the gap to the following movement, so that closely bunched
            // samples count less: 4 ms give 0.5 + 4 * 0.05 = 0.7, and 10 ms reach 1.0.
            if (delta < 10.0f) {
                return 0.5f + delta * 0.05f;
            }
            return 1.0f;
        }
        case WeightingCentral: {
            const float age = millis(newest.eventTime, this->movements[k].eventTime);
            if (age < 0.0f) {
                return 0.5f;
            }
            // Samples aged 10 to 50 ms count fully and both ends are tapered: an age of 5 ms gives
            // 0.75, and so does 55 ms with 0.5 + 5 * 0.05.
            if (age < 10.0f) {
                return 0.5f + age * 0.05f;
            }
            if (age < 50.0f) {
                return 1.0f;
            }
            if (age < 60.0f) {
                return 0.5f + (60.0f - age) * 0.05f;
            }
            return 0.5f;
        }
        case WeightingRecent: {
            const float age = millis(newest.eventTime, this->movements[k].eventTime);
            if (age < 50.0f) {
                return 1.0f;
            }
            // Fades linearly from 1.0 at 50 ms to 0.5 at 100 ms; an age of 75 ms gives 0.75.
            if (age < 100.0f) {
                return 0.5f + (100.0f - age) * 0.01f;
            }
            return 0.5f;
        }
        case WeightingNone:
        default:
            return 1.0f;
    }
}

//------------------------------------------------------------------------------
bool
LeastSquaresVelocityTrackerStrategy::getEstimator(int64_t id, VelocityEstimator* out) const {
    out->clear();

    float x[HistorySize], y[HistorySize], w[HistorySize], time[HistorySize];
    int m = 0;
    uint32_t k = this->index;
    const VelocityMovement& newest = this->movements[this->index];
    // Walks from the newest movement to older ones. The first movement without the id ends the
    // walk, so samples from before a gap are not mixed in; the emptied slot 0 that clear() leaves
    // behind stops it in the same way.
    do {
        const VelocityMovement& movement = this->movements[k];
        if (!movement.ids.contains(id)) {
            break;
        }
        // Converted to nanoseconds to match HorizonNs. A movement exactly 300000 microseconds old
        // is still used, because the test below is strict.
        const int64_t age = (int64_t) (double(newest.eventTime - movement.eventTime) * 1000.0);
        if (age > HorizonNs) {
            break;
        }
        const glm::vec2& pos = movement.position(id);
        x[m] = pos.x;
        y[m] = pos.y;
        w[m] = this->chooseWeight(k);
        // Times are zero or negative seconds relative to the newest movement (16000 microseconds
        // earlier is -0.016), which makes coefficient 0 the position and coefficient 1 the
        // velocity at that movement.
        time[m] = float(-age) * 1e-9f;
        // Steps back through the ring without taking the unsigned index below zero: 0 goes to 19.
        k = (k == 0 ? HistorySize : k) - 1;
    } while (++m < int(HistorySize));

    if (m == 0) {
        return false;
    }
    int d = this->degree;
    // A fit of degree d needs d + 1 samples. Degree 2 with two movements drops to 1, and a single
    // movement drops to 0, which skips the solver.
    if (d > m - 1) {
        d = m - 1;
    }
    if (d >= 1) {
        float xdet = 0.0f, ydet = 0.0f;
        const int n = d + 1;
        if (solveLeastSquares(time, x, w, m, n, out->xCoeff, &xdet) && solveLeastSquares(time, y, w, m, n, out->yCoeff, &ydet)) {
            out->time = newest.eventTime;
            out->degree = uint32_t(d);
            out->confidence = xdet * ydet;
            return true;
        }
        // The x fit may already have written its coefficients when a solve fails, for example
        // because all movements share one time, so they are wiped before the position is stored.
        out->clear();
    }
    // position only
    out->xCoeff[0] = x[0];
    out->yCoeff[0] = y[0];
    out->time = newest.eventTime;
    out->degree = 0;
    out->confidence = 1.0f;
    return true;
}

//------------------------------------------------------------------------------
bool
LeastSquaresVelocityTrackerStrategy::solveLeastSquares(const float* t, const float* v, const float* w, int m, int n, float* outB,
                                                       float* outDet) {
    // design matrix, one column per coefficient
    std::vector<std::vector<float>> a(n, std::vector<float>(m));
    // Column i holds w * t^i. The values are scaled by the same w further down, so each squared
    // error counts with w * w.
    for (int h = 0; h < m; h++) {
        a[0][h] = w[h];
        for (int i = 1; i < n; i++) {
            a[i][h] = a[i - 1][h] * t[h];
        }
    }

    // Gram-Schmidt: a = q * r
    std::vector<std::vector<float>> q(n, std::vector<float>(m));
    std::vector<std::vector<float>> r(n, std::vector<float>(n));
    for (int j = 0; j < n; j++) {
        q[j] = a[j];
        // Takes out of column j the part that lies along each finished column, using the already
        // reduced q[j] for every projection.
        for (int i = 0; i < j; i++) {
            const float d = dot(q[j], q[i]);
            for (int h = 0; h < m; h++) {
                q[j][h] -= d * q[i][h];
            }
        }
        const float norm = std::sqrt(dot(q[j], q[j]));
        // Almost nothing is left of the column, so it depends on the earlier ones; dividing by its
        // norm would blow up.
        if (norm < 0.000001f) {
            return false;
        }
        const float invNorm = 1.0f / norm;
        for (int h = 0; h < m; h++) {
            q[j][h] *= invNorm;
        }
        for (int i = 0; i < n; i++) {
            r[j][i] = i < j ? 0.0f : dot(q[j], a[i]);
        }
    }

    std::vector<float> wv(m);
    for (int h = 0; h < m; h++) {
        wv[h] = v[h] * w[h];
    }
    // Solves r * outB = q^T * wv from the last coefficient upwards, since row i needs all the
    // coefficients after it.
    for (int i = n - 1; i >= 0; i--) {
        outB[i] = dot(q[i], wv);
        for (int j = n - 1; j > i; j--) {
            outB[i] -= r[i][j] * outB[j];
        }
        outB[i] /= r[i][i];
    }

    // coefficient of determination
    float mean = 0.0f;
    for (int h = 0; h < m; h++) {
        mean += v[h];
    }
    mean /= float(m);
    float sserr = 0.0f, sstot = 0.0f;
    // Compares the weighted squared error of the fit with the spread around the plain mean. A
    // perfect fit gives 1; values that hardly vary also give 1, which avoids a division by almost
    // zero.
    for (int h = 0; h < m; h++) {
        float err = v[h] - outB[0];
        float term = 1.0f;
        for (int i = 1; i < n; i++) {
            term *= t[h];
            err -= term * outB[i];
        }
        sserr += w[h] * w[h] * err * err;
        const float dev = v[h] - mean;
        sstot += w[h] * w[h] * dev * dev;
    }
    *outDet = sstot > 0.000001f ? 1.0f - (sserr / sstot) : 1.0f;
    return true;
}

} // namespace _priv
} // namespace Oryol
