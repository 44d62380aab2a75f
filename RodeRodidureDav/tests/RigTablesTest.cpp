// Rig layout tables for the marker optimiser's records.
#include <cmath>

#include <gtest/gtest.h>

#include "calibration/LensModel.h"
#include "calibration_driver/RigTables.h"

namespace vel {
namespace {

TEST(RigTables, SeamViewsOfTheSixLensRing) {
    std::vector<MarkerView> views(3);
    // Layout 7 has no seam views here, and the three entries already in the list must be cleared.
    buildSeamBandsSix(views, 7);
    EXPECT_TRUE(views.empty());
    buildSeamBandsSix(views, 9);
    ASSERT_EQ(views.size(), 12u);
    for (int k = 0; k < 6; ++k)
        for (int half = 0; half < 2; ++half) {
            // Two views per neighbouring pair lie next to each other, so pair k starts at 2k. The
            // last pair joins lens 5 to lens 0.
            const MarkerView& v = views[static_cast<size_t>(2 * k + half)];
            EXPECT_EQ(v.lensA, k);
            EXPECT_EQ(v.lensB, (k + 1) % 6);
            EXPECT_EQ(v.width, 240);
            EXPECT_EQ(v.height, 320);
            EXPECT_EQ(v.scale, 30.0f);
            // The view looks 45 degrees above or below the ring, between the two cameras.
            const float zAxis = v.rotation[8];
            EXPECT_NEAR(zAxis, 0.70710678f, 1e-5);
            const float azimuth = std::atan2(v.rotation[3], v.rotation[0]) * 180 / 3.14159265f;
            // remainder() removes full turns: for k = 5 the expected angle is −330 while atan2
            // returns 30, and the difference of 360 counts as 0.
            EXPECT_NEAR(std::remainder(azimuth - (-30.0f - 60.0f * k), 360.0f), 0.0f, 1e-3);
            // The sign of this element tells the two halves apart, as rotation[8] is the same for
            // both. For k = 0 it is ±0.7071·cos(−30°), about ±0.612.
            EXPECT_NEAR(v.rotation[2],
                        half == 0 ? 0.70710678f * std::cos((-30.0f - 60.0f * k) * 3.14159265f / 180)
                                  : -0.70710678f * std::cos((-30.0f - 60.0f * k) * 3.14159265f / 180),
                        1e-5);
        }
}

TEST(RigTables, LensAnglesByLayout) {
    // One list is reused for all layouts, so each call must also resize it, down to empty for
    // layout 3.
    std::vector<RigLensAngles> a(4);
    getRigLensAngles(a, 9);
    ASSERT_EQ(a.size(), 6u);
    // The ring steps by −60 degrees per lens: 5 · −60 = −300.
    EXPECT_EQ(a[5].yaw, -300.0f);
    EXPECT_EQ(a[5].lens, 5);
    EXPECT_EQ(a[5].roll, 180.0f);
    getRigLensAngles(a, 7);
    ASSERT_EQ(a.size(), 5u);
    // In layout 7 the fifth lens is the one pitched by −90, while lens 3 has a yaw of 3 · −90 =
    // −270.
    EXPECT_EQ(a[4].pitch, -90.0f);
    EXPECT_EQ(a[4].yaw, 180.0f);
    EXPECT_EQ(a[3].yaw, -270.0f);
    getRigLensAngles(a, 6);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[1].pitch, -120.0f);
    EXPECT_EQ(a[2].lens, 2);
    getRigLensAngles(a, 0);
    EXPECT_EQ(a.size(), 2u);
    getRigLensAngles(a, 3);
    EXPECT_TRUE(a.empty());
}

TEST(RigTables, LensRecordsFromPerLensLists) {
    std::vector<MarkerLensParams> lenses(5);
    // The height list has one entry for two lenses; it must not shorten the result. The five
    // records already there are replaced by two.
    buildLensRecords(lenses, {950, 2880}, {960, 958}, {940, 945}, {1920, 1920}, {1920}, {4, 4});
    ASSERT_EQ(lenses.size(), 2u);
    EXPECT_EQ(lenses[1].centreX, 2880.0f);
    EXPECT_EQ(lenses[1].radius, 945.0f);
    EXPECT_EQ(lenses[1].height, 0);  // a list too short reads as 0
    EXPECT_EQ(lenses[0].fov, static_cast<float>(getLensFov(4)));
    EXPECT_EQ(lenses[0].panoramaWidth, 2048);
    EXPECT_EQ(lenses[0].panoramaHeight, 1024);
}

}  // namespace
}  // namespace vel
