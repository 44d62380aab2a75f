/*
 * Checks the low-pass FIR filter that runs over whole gyro samples: the taps it designs, the way
 * they weight the history, and its start and restart. Expected taps are recomputed from the
 * windowed sinc formula, and outputs are compared with hand-weighted sums of numbered samples.
 */
#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

#include "gyrostab/GyroFilterFIR.h"

using vel::GyroFilterFIR;

namespace {

GyroSample Numbered(double base) {
    GyroSample s;
    // Every value in a sample is different, so a mixed-up index would show.
    for (int v = 0; v < GyroSample::kValueCount; ++v) s.values[v] = base + v;
    return s;
}

}  // namespace

TEST(GyroFilterFIR, DefaultDesignTaps) {
    GyroFilterFIR fir;
    ASSERT_EQ(fir.coefficients.size(), 13u);
    EXPECT_EQ(fir.tapCount, 13);
    // The window factor 1 - cos(0) is exactly zero, so tap 0 can be compared without a tolerance.
    EXPECT_EQ(fir.coefficients[0], 0.0);
    EXPECT_NEAR(std::accumulate(fir.coefficients.begin(), fir.coefficients.end(), 0.0), 1.0, 1e-15);
    // The design is centred on 6.5, so tap 1 pairs with 12 and tap 6 with 7; tap 0 has no partner.
    for (int i = 1; i <= 12; ++i) EXPECT_NEAR(fir.coefficients[i], fir.coefficients[13 - i], 1e-16) << i;

    // Windowed sinc written out: cutoff 20 Hz at 300 Hz, centre 6.5.
    const double pi = 3.141592653589793;
    const double omega = 2 * pi * 20.0 / 300.0;
    double h[13];
    double sum = 0;
    for (int i = 0; i < 13; ++i) {
        // With 13 taps x is never zero, so the division below needs no special case.
        const double x = i - 6.5;
        h[i] = std::sin(x * omega) * 0.5 * (1 - std::cos(2 * pi * i / 13)) / (x * pi);
        sum += h[i];
    }
    for (int i = 0; i < 13; ++i) EXPECT_NEAR(fir.coefficients[i], h[i] / sum, 1e-15) << i;
}

TEST(GyroFilterFIR, EvenTapCountUsesTheCentreLimit) {
    GyroFilterFIR fir;
    // With 8 taps the centre is tap 4, where x is 0 and the sinc becomes 0 / 0. Its limit there is
    // twice the cutoff over the rate, 2 * 25 / 500 = 0.1 before scaling.
    ASSERT_TRUE(fir.DesignLowPass(25.0, 500.0, 8));
    ASSERT_EQ(fir.coefficients.size(), 8u);
    EXPECT_NEAR(std::accumulate(fir.coefficients.begin(), fir.coefficients.end(), 0.0), 1.0, 1e-15);
    // The centre tap is the largest.
    for (int i = 0; i < 8; ++i) EXPECT_LE(fir.coefficients[i], fir.coefficients[4]);
    // A design that cannot be made keeps the current one.
    const std::vector<double> kept = fir.coefficients;
    EXPECT_FALSE(fir.DesignLowPass(20.0, 300.0, 0));
    EXPECT_FALSE(fir.DesignLowPass(0.0, 300.0, 13));
    EXPECT_EQ(fir.coefficients, kept);
}

TEST(GyroFilterFIR, ProcessWeightsTheHistory) {
    GyroFilterFIR fir;
    const GyroSample first = Numbered(1.0);
    const GyroSample out1 = fir.Process(first);
    // The newest sample takes the last tap. A history that is not yet full is not rescaled, so
    // early outputs do not reach the input's level.
    for (int v = 0; v < 10; ++v) EXPECT_DOUBLE_EQ(out1.values[v], first.values[v] * fir.coefficients[12]);

    const GyroSample second = Numbered(2.0);
    const GyroSample out2 = fir.Process(second);
    // The second call moves the first sample back by one place, from tap 12 to tap 11.
    for (int v = 0; v < 10; ++v)
        EXPECT_DOUBLE_EQ(out2.values[v],
                         first.values[v] * fir.coefficients[11] + second.values[v] * fir.coefficients[12]);

    // The same sample 13 times in a row comes out unchanged from the 13th call on, time included.
    GyroFilterFIR steady;
    const GyroSample s = Numbered(5.0);
    for (int i = 1; i <= 20; ++i) {
        const GyroSample out = steady.Process(s);
        // From the 13th call every tap meets the same sample, and as the taps sum to one the
        // output equals the input.
        if (i < 13) continue;
        for (int v = 0; v < 10; ++v) EXPECT_NEAR(out.values[v], s.values[v], 1e-13) << i;
    }
    EXPECT_EQ(steady.history.size(), 13u);
    steady.Clear();
    EXPECT_TRUE(steady.history.empty());
    const GyroSample restart = steady.Process(s);
    // After Clear the filter behaves as on its first call, with no trace of the steady run.
    EXPECT_DOUBLE_EQ(restart.values[9], s.values[9] * steady.coefficients[12]);
}
