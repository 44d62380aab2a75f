#pragma once

#include <cmath>
#include <type_traits>
#include <vector>

#include <ceres/ceres.h>

#include "calibration/LensModel.h"

namespace vel {
namespace MarkerOptimizerSpace {

// Everything below is written once over the scalar type: plain doubles for values, ceres::Jet when
// derivatives are wanted. Decisions (ranges, magnitudes) look at the value part only.

inline double valueOf(double x) { return x; }
template <typename T, int N>
double valueOf(const ceres::Jet<T, N>& x) {
    return x.a;
}

// A complex number over the scalar type, with the few operations the quartic solver needs.
template <typename T>
struct Complex {
    T re = T(0);
    T im = T(0);
    Complex() = default;
    Complex(T r, T i) : re(r), im(i) {}
    explicit Complex(T r) : re(r), im(T(0)) {}
};

template <typename T>
Complex<T> operator+(const Complex<T>& a, const Complex<T>& b) {
    return {a.re + b.re, a.im + b.im};
}
template <typename T>
Complex<T> operator-(const Complex<T>& a, const Complex<T>& b) {
    return {a.re - b.re, a.im - b.im};
}
template <typename T>
Complex<T> operator*(const Complex<T>& a, const Complex<T>& b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <typename T>
Complex<T> operator*(double k, const Complex<T>& a) {
    return {T(k) * a.re, T(k) * a.im};
}
template <typename T>
Complex<T> operator/(const Complex<T>& a, const Complex<T>& b) {
    const T d = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

// Modulus; 0 for 0 without touching the square root's pole.
template <typename T>
T modulus(const Complex<T>& z) {
    using std::sqrt;
    if (valueOf(z.re) == 0 && valueOf(z.im) == 0) return T(0);
    return sqrt(z.re * z.re + z.im * z.im);
}

// Principal square root: non-negative real part; on a zero real part the imaginary part takes
// the input's sign. Written so that no square root of 0 is taken where derivatives flow.
template <typename T>
Complex<T> principalSqrt(const Complex<T>& z) {
    using std::sqrt;
    const T r = modulus(z);
    if (valueOf(r) == 0) return {};
    if (valueOf(z.re) >= 0) {
        const T t = sqrt((r + z.re) * 0.5);
        return {t, z.im / (2.0 * t)};
    }
    const T t = sqrt((r - z.re) * 0.5);
    const T re = valueOf(z.im) < 0 ? -z.im / (2.0 * t) : z.im / (2.0 * t);
    return {re, valueOf(z.im) < 0 ? -t : t};
}

// Square root of a real number: purely imaginary for a negative one.
template <typename T>
Complex<T> realSqrt(const T& x) {
    using std::sqrt;
    if (valueOf(x) > 0) return Complex<T>(sqrt(x), T(0));
    if (valueOf(x) < 0) return Complex<T>(T(0), sqrt(-x));
    return {};
}

// Principal cube root through modulus and argument.
template <typename T>
Complex<T> principalCbrt(const Complex<T>& z) {
    using std::atan2;
    using std::cos;
    using std::pow;
    using std::sin;
    const T m = modulus(z);
    if (valueOf(m) == 0) return {};
    const T rho = pow(m, 1.0 / 3.0);
    const T angle = atan2(z.im, z.re) / 3.0;
    return {rho * cos(angle), rho * sin(angle)};
}

// The first root (Ferrari's closed form, Cardano's resolvent) of a0 + a1·t + … + a4·t⁴ whose real
// part lies in [lower, upper], in a fixed candidate order; 0 when none does.
template <typename T>
Complex<T> solveQuarticInRange(const T a[5], double lower, double upper) {
    const T &a0 = a[0], &a1 = a[1], &a2 = a[2], &a3 = a[3], &a4 = a[4];
    const T d0 = (a2 * a2 - 3.0 * a3 * a1 + 12.0 * a4 * a0) / 9.0;
    const T d1 =
        (2.0 * a2 * a2 * a2 - 9.0 * a3 * a2 * a1 + 27.0 * a3 * a3 * a0 + 27.0 * a4 * a1 * a1 - 72.0 * a4 * a2 * a0) /
        54.0;
    const Complex<T> s = realSqrt<T>(d1 * d1 - d0 * d0 * d0);
    const Complex<T> D1(d1), D0(d0);
    Complex<T> h = D1 - s;
    if (valueOf(modulus(D1 - s)) < valueOf(modulus(D1 + s))) h = D1 + s;
    const Complex<T> u = principalCbrt(h);
    const Complex<T> w = valueOf(modulus(u)) != 0 ? D0 / u : Complex<T>();
    const Complex<T> omega(T(-0.5), T(std::sqrt(3.0) / 2));
    const Complex<T> omega2 = omega * omega;
    const Complex<T> y[2] = {u + w, omega * u + omega2 * w};
    Complex<T> sigmas[2];
    for (int k = 0; k < 2; ++k) {
        const Complex<T> zk = Complex<T>(a3 * a3 - (8.0 / 3.0) * a4 * a2) + Complex<T>(4.0 * a4) * y[k];
        sigmas[k] = principalSqrt(zk);
    }
    const int k = valueOf(modulus(sigmas[1])) > valueOf(modulus(sigmas[0])) ? 1 : 0;
    const Complex<T> sigma = sigmas[k];
    Complex<T> p, t;
    if (valueOf(modulus(sigma)) != 0) {
        p = Complex<T>(2.0 * a3 * a3 - (16.0 / 3.0) * a4 * a2) - Complex<T>(4.0 * a4) * y[k];
        t = Complex<T>(8.0 * a4 * a3 * a2 - 16.0 * a4 * a4 * a1 - 2.0 * a3 * a3 * a3) / sigma;
    } else {
        p = Complex<T>(a3 * a3 - (8.0 / 3.0) * a4 * a2);
    }
    static const double kSigns[4][2] = {{-1, 1}, {1, -1}, {1, 1}, {-1, -1}};
    const Complex<T> denominator(4.0 * a4);
    for (const auto& sign : kSigns) {
        const Complex<T> root = principalSqrt(p + sign[0] * t);
        const Complex<T> candidate = (Complex<T>(-a3) + sign[0] * sigma + sign[1] * root) / denominator;
        const double r = valueOf(candidate.re);
        if (r >= lower && r <= upper) return candidate;
    }
    return {};
}

// The angle in degrees off the optical axis at which the lens polynomial reaches x; 0 when none
// lies within half the field of view.
template <typename T>
T inverseLensPolynomial(const T& x, int lensType) {
    std::vector<double> c;
    getDistortionCoeffs(c, lensType);
    c.resize(5, 0.0);
    const T a[5] = {T(c[0]) - x, T(c[1]), T(c[2]), T(c[3]), T(c[4])};
    return solveQuarticInRange(a, 0.0, getLensFov(lensType) * 0.5).re;
}

// Angle in degrees, its whole turns removed from the value only.
template <typename T>
T reduceDegrees(const T& a) {
    const long whole = static_cast<long>(valueOf(a));
    return a - T(static_cast<double>(whole / 360) * 360.0);
}

// M ← M · R(angle about the axis), angle in degrees.
template <typename T>
void rotateAxis(const T& angle, T* m, int axis) {
    using std::cos;
    using std::sin;
    const T theta = reduceDegrees(angle) * 0.017453292519943295;
    const T c = cos(theta), s = sin(theta);
    T r[9];
    if (axis == 0) {
        const T v[9] = {T(1), T(0), T(0), T(0), c, -s, T(0), s, c};
        std::copy(v, v + 9, r);
    } else if (axis == 1) {
        const T v[9] = {c, T(0), s, T(0), T(1), T(0), -s, T(0), c};
        std::copy(v, v + 9, r);
    } else {
        const T v[9] = {c, -s, T(0), s, c, T(0), T(0), T(0), T(1)};
        std::copy(v, v + 9, r);
    }
    T out[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i * 3 + j] = m[i * 3] * r[j] + m[i * 3 + 1] * r[3 + j] + m[i * 3 + 2] * r[6 + j];
    std::copy(out, out + 9, m);
}
template <typename T>
void rotateX(const T& angle, T* m) {
    rotateAxis(angle, m, 0);
}
template <typename T>
void rotateY(const T& angle, T* m) {
    rotateAxis(angle, m, 1);
}
template <typename T>
void rotateZ(const T& angle, T* m) {
    rotateAxis(angle, m, 2);
}

// The turned unit ray of a fisheye pixel.
template <typename T>
void pixelToSphere(const T pixel[2], const T& centreX, const T& centreY, const T& radius, const T* m, double fov,
                   int lensType, T ray[3]) {
    using std::atan2;
    using std::cos;
    using std::sin;
    using std::sqrt;
    const double e = lensPolynomial(fov * 0.5, lensType);
    const T dx = pixel[0] - centreX, dy = pixel[1] - centreY;
    const T x = sqrt(dx * dx + dy * dy) * e / radius;
    const T theta = inverseLensPolynomial(x, lensType) * 0.017453292519943295;
    const T phi = atan2(dy, dx);
    const T v[3] = {cos(phi) * sin(theta), sin(phi) * sin(theta), cos(theta)};
    for (int i = 0; i < 3; ++i) ray[i] = m[i * 3] * v[0] + m[i * 3 + 1] * v[1] + m[i * 3 + 2] * v[2];
}

// The residual of one pair of pixels showing the same feature: the difference of their rays.
struct AutoStitcherCostFunction {
    float point0[2];
    float point1[2];
    int lensType;
    double fov;
    double zRotation0;
    double zRotation1;

    static ceres::CostFunction* create(const float p0[2], const float p1[2], int lensType, double fov,
                                       double zRotation0, double zRotation1) {
        return new ceres::AutoDiffCostFunction<AutoStitcherCostFunction, 3, 3, 3, 2, 2, 1, 1>(
            new AutoStitcherCostFunction{{p0[0], p0[1]}, {p1[0], p1[1]}, lensType, fov, zRotation0, zRotation1});
    }

    // Q = Ry(ry + 90) · Rz(rz) · Rx(rx) · Rz(z), returned transposed.
    template <typename T>
    static void lensMatrix(const T* rotation, double z, T* m) {
        T q[9] = {T(1), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(1)};
        rotateY(rotation[1] + 90.0, q);
        rotateZ(rotation[2], q);
        rotateX(rotation[0], q);
        rotateZ(T(z), q);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i * 3 + j] = q[j * 3 + i];
    }

    template <typename T>
    bool operator()(const T* rotation0, const T* rotation1, const T* centre0, const T* centre1, const T* radius0,
                    const T* radius1, T* residual) const {
        T m0[9], m1[9];
        lensMatrix(rotation0, zRotation0, m0);
        lensMatrix(rotation1, zRotation1, m1);
        const T p0[2] = {T(point0[0]), T(point0[1])};
        const T p1[2] = {T(point1[0]), T(point1[1])};
        T ray0[3], ray1[3];
        pixelToSphere(p0, centre0[0], centre0[1], radius0[0], m0, fov, lensType, ray0);
        pixelToSphere(p1, centre1[0], centre1[1], radius1[0], m1, fov, lensType, ray1);
        for (int i = 0; i < 3; ++i) residual[i] = ray0[i] - ray1[i];
        return true;
    }
};

}  // namespace MarkerOptimizerSpace
}  // namespace vel
