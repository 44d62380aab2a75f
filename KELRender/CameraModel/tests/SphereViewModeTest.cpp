/*
 * Holds the four numbered built-in modes against a table of literal values, checks modes made from
 * no arguments or from explicit numbers, and tests the clamping done by their limits. Each
 * built-in mode is made through OfType and through its own builder, and the two results are
 * compared with each other as well as with the table. A death test covers type numbers that OfType
 * refuses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "CameraModel/SphereViewMode.h"

namespace {

using kelrender::CameraLimits;
using kelrender::CameraRange;
using kelrender::SphereViewMode;

void ExpectSameRange(const CameraRange& a, const CameraRange& b) {
    EXPECT_EQ(a.minimum, b.minimum);
    EXPECT_EQ(a.maximum, b.maximum);
}

// The comparison is exact, with no tolerance, because both modes should come from the same
// constants.
void ExpectSameMode(const SphereViewMode& a, const SphereViewMode& b) {
    EXPECT_EQ(a.GetType(), b.GetType());
    EXPECT_EQ(a.IsAnimated(), b.IsAnimated());
    EXPECT_EQ(a.GetFov(), b.GetFov());
    EXPECT_EQ(a.GetOrientation().yaw, b.GetOrientation().yaw);
    EXPECT_EQ(a.GetOrientation().pitch, b.GetOrientation().pitch);
    EXPECT_EQ(a.GetOrientation().roll, b.GetOrientation().roll);
    EXPECT_EQ(a.GetOrientation().distance, b.GetOrientation().distance);
    ExpectSameRange(a.GetLimits().pitch, b.GetLimits().pitch);
    ExpectSameRange(a.GetLimits().fov, b.GetLimits().fov);
    ExpectSameRange(a.GetLimits().distance, b.GetLimits().distance);
    ExpectSameRange(a.GetLimits().reserved, b.GetLimits().reserved);
}

// Holds what may differ from mode to mode; the pitch limits, the lower fov limit and the reserved
// range are the same for all four and stand in the test body.
struct BuiltInMode {
    int type;
    std::function<SphereViewMode(bool)> builder;
    float fov, pitch, distance, fovMax, distanceMin, distanceMax;
};

TEST(SphereViewModeTest, BuildersAndOfTypeGiveTheBuiltInModes) {
    // Angles are in radians: TopDown starts at -pi/2, which is also its lower pitch limit, and
    // Outside starts at its largest distance, 1.8.
    const BuiltInMode modes[] = {
        {0, SphereViewMode::Inside, 1.3089969f, 0.0f, 0.6f, 2.4434609f, 0.01f, 1.8f},
        {1, SphereViewMode::Center, 1.5707964f, 0.0f, 0.0f, 2.4434609f, 0.0f, 0.0f},
        {2, SphereViewMode::TopDown, 2.3911011f, -1.5707964f, 1.0f, 2.6179938f, 0.01f, 1.8f},
        {3, SphereViewMode::Outside, 1.3089969f, 0.0f, 1.8f, 2.4434609f, 0.01f, 1.8f},
    };
    for (const BuiltInMode& m : modes) {
        // The flag may change only IsAnimated, so both values are held against the same row.
        for (bool animated : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << m.type << (animated ? " animated" : ""));
            const SphereViewMode mode = SphereViewMode::OfType(m.type, animated);
            ExpectSameMode(mode, m.builder(animated));
            EXPECT_EQ(mode.GetType(), m.type);
            EXPECT_EQ(mode.IsAnimated(), animated);
            EXPECT_FLOAT_EQ(mode.GetFov(), m.fov);
            EXPECT_EQ(mode.GetOrientation().yaw, 0.0f);
            EXPECT_EQ(mode.GetOrientation().roll, 0.0f);
            EXPECT_FLOAT_EQ(mode.GetOrientation().pitch, m.pitch);
            EXPECT_FLOAT_EQ(mode.GetOrientation().distance, m.distance);
            const CameraLimits& limits = mode.GetLimits();
            EXPECT_FLOAT_EQ(limits.pitch.minimum, -1.5707964f);
            EXPECT_FLOAT_EQ(limits.pitch.maximum, 1.5707964f);
            EXPECT_FLOAT_EQ(limits.fov.minimum, 0.8726646f);
            EXPECT_FLOAT_EQ(limits.fov.maximum, m.fovMax);
            EXPECT_FLOAT_EQ(limits.distance.minimum, m.distanceMin);
            EXPECT_FLOAT_EQ(limits.distance.maximum, m.distanceMax);
            // For float, min() is the smallest positive normal value, about 1.18e-38, so this
            // lower bound lies just above zero.
            EXPECT_EQ(limits.reserved.minimum, std::numeric_limits<float>::min());
            EXPECT_EQ(limits.reserved.maximum, std::numeric_limits<float>::max());
        }
    }
}

TEST(SphereViewModeTest, DefaultAndValueModesAreCustom) {
    const SphereViewMode d;
    EXPECT_EQ(d.GetType(), 100);
    EXPECT_FALSE(d.IsAnimated());
    EXPECT_FLOAT_EQ(d.GetFov(), 1.6580628f);
    EXPECT_EQ(d.GetOrientation().distance, 0.0f);
    ExpectSameRange(d.GetLimits().pitch, CameraRange{-1.5707964f, 1.5707964f});
    // A range with equal ends leaves one possible value: every field of view clamps to 1.6580628.
    ExpectSameRange(d.GetLimits().fov, CameraRange{1.6580628f, 1.6580628f});
    ExpectSameRange(d.GetLimits().distance, CameraRange{0.0f, 0.0f});
    ExpectSameRange(d.GetLimits().reserved, CameraLimits().reserved);

    // The arguments run in threes, each in the order pitch, fov, distance: values 0.1, 1.2, 0.5,
    // then minima -1.0, 0.9, 0.2, then maxima 1.0, 2.0, 1.5. The animated flag comes last.
    const SphereViewMode v(0.1f, 1.2f, 0.5f, -1.0f, 0.9f, 0.2f, 1.0f, 2.0f, 1.5f, true);
    EXPECT_EQ(v.GetType(), 100);
    EXPECT_TRUE(v.IsAnimated());
    EXPECT_EQ(v.GetFov(), 1.2f);
    EXPECT_EQ(v.GetOrientation().pitch, 0.1f);
    EXPECT_EQ(v.GetOrientation().distance, 0.5f);
    ExpectSameRange(v.GetLimits().pitch, CameraRange{-1.0f, 1.0f});
    ExpectSameRange(v.GetLimits().fov, CameraRange{0.9f, 2.0f});
    ExpectSameRange(v.GetLimits().distance, CameraRange{0.2f, 1.5f});
}

TEST(SphereViewModeTest, ClampTakesNotANumberToTheMinimum) {
    const CameraRange r{0.01f, 1.8f};
    EXPECT_EQ(r.Clamp(0.5f), 0.5f);
    EXPECT_EQ(r.Clamp(-3.0f), 0.01f);
    EXPECT_EQ(r.Clamp(9.0f), 1.8f);
    // NaN fails every ordered comparison, so a clamp that only replaced values below the minimum
    // or above the maximum would let it through.
    EXPECT_EQ(r.Clamp(std::numeric_limits<float>::quiet_NaN()), 0.01f);
    const CameraLimits limits = SphereViewMode::Center(false).GetLimits();
    EXPECT_EQ(limits.ClampDistance(0.3f), 0.0f);  // the centre mode keeps the camera at the centre
    EXPECT_FLOAT_EQ(limits.ClampPitch(4.0f), 1.5707964f);
    EXPECT_FLOAT_EQ(limits.ClampFov(3.0f), 2.4434609f);
}

TEST(SphereViewModeDeathTest, UnknownModeEndsTheProcess) {
    // This style runs the test binary afresh for the dying child instead of continuing in a forked
    // copy, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is a regular expression matched against the child's stderr, hence the escaped
    // parentheses. Type 100 is refused below as well: custom modes carry it, but OfType cannot
    // build one from the number alone.
    EXPECT_DEATH(SphereViewMode::OfType(7, false), "Check failed \\(false\\).*Unknown mode: 7");
    EXPECT_DEATH(SphereViewMode::OfType(100, true), "Unknown mode: 100");
}

}  // namespace
