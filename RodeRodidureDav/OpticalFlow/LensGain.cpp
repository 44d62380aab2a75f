/*
 * Finds one brightness gain per lens by comparing the level histograms of neighbouring lenses
 * where they overlap. estimateLensGains builds two histograms per overlap, gainMatchCost pairs
 * their levels by cumulative count and measures how far the pairs lie apart under both gain
 * curves, and a damped least-squares loop moves the gains to lower that cost. The lenses form a
 * ring, so the last is compared with the first. makeGainLut tabulates the same gainCurve for one
 * gain.
 */
#include "LensGain.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>

namespace vel {
namespace {

// Histogram-matching map: for every level of `from`, the first level of `to` whose
// cumulative count reaches it (0 where none does).
std::array<int, 256> specificationMap(const std::array<uint64_t, 256>& from, const std::array<uint64_t, 256>& to) {
    std::array<int, 256> map{};
    // j is not reset per level: cumulative counts never fall, so one forward sweep is enough. With
    // from = 2, 5, … and to = 1, 4, 6, … level 0 maps to 1 and level 1 to 2.
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        while (j < 256 && to[size_t(j)] < from[size_t(i)]) ++j;
        map[size_t(i)] = j < 256 ? j : 0;
    }
    return map;
}

std::array<uint64_t, 256> cumulative(const GainHistogram& h) {
    std::array<uint64_t, 256> c{};
    uint64_t sum = 0;
    for (size_t i = 0; i < 256; ++i) c[i] = sum += h[i];
    return c;
}

GainHistogram histogramOf(const std::vector<uint8_t>& samples, size_t pixels) {
    GainHistogram h{};
    for (size_t k = 0; k < 3 * pixels; ++k) ++h[samples[k]];
    return h;
}

}  // namespace

// Solves a·c·((255/a)^p − 1)/p = 255 − b by stepping against the sign of f and halving the step on
// each reversal. Starting at −1 with 0.97 puts the first upward step at −0.03 and not at 0, where
// f would divide by zero.
double solveRollOffExponent(double a, double b, double c) {
    const float base = float(255.0 / a);
    double p = -1.0, step = 0.97;
    bool lastUp = false, lastDown = false;
    for (int evaluation = 0; evaluation < 200 && step >= 1e-8; ++evaluation) {
        const double f = a * c * (double(std::pow(base, float(p))) - 1.0) / p - (255.0 - b);
        if (f > 0) {
            if (lastUp) step *= 0.5;
            p -= step;
            lastDown = true;
            lastUp = false;
        } else if (f < 0) {
            if (lastDown) step *= 0.5;
            p += step;
            lastUp = true;
            lastDown = false;
        }
    }
    return p;
}

// Above 128, E makes the slope at 128 equal to gain, T pins level 255 at 255, and p makes both
// branches meet at 128 * gain. Gain 1 gives p = 1, E = 100 and T = 0 up to rounding, which is the
// identity.
std::array<double, 256> gainCurve(double gain) {
    const double p = solveRollOffExponent(128.0, 128.0 * gain, gain);
    const double E = double(std::pow(float(100.0 / 128.0), float(p - 1.0))) * (gain / p) * 100.0;
    const double T = 255.0 - double(std::pow(2.55f, float(p))) * E;
    std::array<double, 256> curve{};
    for (int i = 0; i <= 128; ++i) curve[size_t(i)] = i * gain;
    for (int i = 129; i < 256; ++i) curve[size_t(i)] = double(std::pow(float(i) / 100.0f, float(p))) * E + T;
    return curve;
}

cv::Mat makeGainLut(double gain) {
    const std::array<double, 256> curve = gainCurve(gain);
    cv::Mat lut(1, 256, CV_8UC3);
    for (int i = 0; i < 256; ++i) {
        const double v = std::trunc(curve[size_t(i)]);
        // Saturated: past 255/128 the linear branch exceeds a byte, and a wrapped value would turn
        // bright levels dark.
        const uint8_t level = v >= 255.0 ? 255 : v > 0.0 ? uint8_t(v) : 0;
        lut.at<cv::Vec3b>(0, i) = cv::Vec3b(level, level, level);
    }
    return lut;
}

// Scales in place to a geometric mean of 1: {1, 4} has mean 2 and becomes {0.5, 2}. The product of
// the gains must be positive.
void normalizeGains(std::vector<double>& gains) {
    if (gains.empty()) return;
    double product = 1.0;
    for (double g : gains) product *= g;
    const double mean = double(std::pow(float(product), 1.0f / float(gains.size())));
    const double inverse = 1.0 / mean;
    for (double& g : gains) g *= inverse;
}

double gainMatchCost(const GainHistogram& a, const GainHistogram& b, double gainA, double gainB) {
    const std::array<uint64_t, 256> ca = cumulative(a), cb = cumulative(b);
    const std::array<int, 256> mapAB = specificationMap(ca, cb), mapBA = specificationMap(cb, ca);
    const std::array<double, 256> curveA = gainCurve(gainA), curveB = gainCurve(gainB);
    double residual = 0.0, weight = 0.0;
    for (size_t i = 0; i < 256; ++i) {
        // Levels are compared after their gains and weighted by their sample counts. Both
        // directions are summed, so neither histogram is the sole reference. At least one sample
        // is needed, or the result is 0/0.
        residual += double(a[i]) * std::fabs(curveA[i] - curveB[size_t(mapAB[i])]) +
                    double(b[i]) * std::fabs(curveA[size_t(mapBA[i])] - curveB[i]);
        weight += double(a[i]) + double(b[i]);
    }
    return residual / weight / 256.0;
}

void estimateLensGains(const std::vector<std::vector<uint8_t>>& first, const std::vector<std::vector<uint8_t>>& second,
                       std::vector<double>& gains) {
    const size_t N = first.size();
    gains.assign(N, 1.0);
    if (N == 0 || second.size() < N) return;

    const std::clock_t t0 = std::clock();
    std::vector<GainHistogram> h1(N), h2(N);
    for (size_t j = 0; j < N; ++j) {
        const size_t pixels = std::min(first[j].size(), second[j].size()) / 3;
        h1[j] = histogramOf(first[j], pixels);
        h2[j] = histogramOf(second[j], pixels);
    }
    const std::clock_t t1 = std::clock();

    constexpr double kDelta = 1e-6;
    double best = 1e10;
    std::vector<double> bestGains = gains;
    double lambda = 0.1;
    const int n = int(N);
    cv::Mat_<double> J(n, n), r(n, 1);
    for (int iteration = 0; iteration < 50; ++iteration) {
        lambda = std::min(1.0, 1.1 * lambda);
        J = 0.0;
        double sum = 0.0;
        for (int j = 0; j < n; ++j) {
            const int k = (j + 1) % n;
            const double rj = gainMatchCost(h1[size_t(j)], h2[size_t(j)], gains[size_t(j)], gains[size_t(k)]);
            r(j) = rj;
            J(j, j) = (gainMatchCost(h1[size_t(j)], h2[size_t(j)], gains[size_t(j)] + kDelta, gains[size_t(k)]) - rj) /
                      kDelta;
            J(j, k) = (gainMatchCost(h1[size_t(j)], h2[size_t(j)], gains[size_t(j)], gains[size_t(k)] + kDelta) - rj) /
                      kDelta;
            sum += rj;
        }
        if (sum < best) {
            // A step may raise the cost, so the best gains seen are kept. An overlap without
            // samples makes sum NaN, which never passes this test, and the initial gains of 1 are
            // returned.
            best = sum;
            bestGains = gains;
        }
        std::cout << "sumr: " << sum << "\n";
        // lambda on the diagonal keeps A invertible where J.t() * J is singular. It grows from
        // 0.11 to its cap of 1 in the 25th pass, which damps the later steps more.
        const cv::Mat_<double> A = J.t() * J + lambda * cv::Mat_<double>::eye(n, n);
        cv::Mat_<double> inverse;
        cv::invert(A, inverse, cv::DECOMP_LU);
        const cv::Mat_<double> delta = -(inverse * (J.t() * r));
        for (int j = 0; j < n; ++j) gains[size_t(j)] += delta(j);
        normalizeGains(gains);
    }
    gains = bestGains;
    normalizeGains(gains);
    const std::clock_t t2 = std::clock();
    std::cout << "t1,t2,t3,t4: " << (t1 - t0) << " " << 0 << " " << 0 << " " << (t2 - t1) << "\n";
    std::cout << "error: " << best << "\n";
}

}  // namespace vel
