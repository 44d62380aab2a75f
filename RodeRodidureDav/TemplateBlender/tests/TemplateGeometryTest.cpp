// The template geometry: direction map, fisheye maps, alphas, lens mask, stereo weight and the
// coordinate functions of the blend tasks.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "BlenderProbe.h"

namespace vel {
namespace {

using vel_testing::TemplateBlenderProbe;
using vel_testing::TwoLensOffset;

constexpr double kPi = 3.14159265358979323846;

// Both vectors must have unit length for the dot product to be a cosine. Float rounding can push
// it just past 1, where acos would return NaN, so it is clamped first.
double degreesFrom(const cv::Vec3f& d, const cv::Vec3d& axis) {
    return std::acos(std::max(-1.0, std::min(1.0, d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]))) * 180 / kPi;
}

// Mode and width are set before setup, which builds the tables from them. The check is EXPECT
// because a constructor cannot use the ASSERT macros, so a failed setup is reported but the test
// goes on.
struct Blender : TemplateBlenderProbe<TemplateBlenderImpl> {
    explicit Blender(int lensType = 4, int mode = 0, float width = 10, int offsetCode = 0) {
        setBlendMode(mode);
        setBlendWidth(width);
        EXPECT_EQ(setup(TwoLensOffset(800, 400, lensType, offsetCode)), 0);
    }
};

TEST(TemplateGeometry, DirectionMapRunsFromPoleToPoleAndWestward) {
    const Blender b;
    ASSERT_EQ(b.directionMap.size(), cv::Size(800, 400));
    for (int j : {0, 123, 799}) {
        // The top row must equal the pole exactly in the sampled columns, while the bottom row is
        // compared in z alone and with a tolerance.
        EXPECT_EQ(b.directionMap.at<cv::Vec3f>(0, j), cv::Vec3f(0, 0, 1));
        EXPECT_NEAR(b.directionMap.at<cv::Vec3f>(399, j)[2], -1.0f, 1e-6);
    }
    // Column 0 has azimuth 2π (towards +X), column 400 azimuth π: (row 200, column 400) is −X.
    EXPECT_LT(degreesFrom(b.directionMap.at<cv::Vec3f>(200, 0), {1, 0, 0}), 0.3);
    // With 399 steps from pole to pole, row 200 lies at 200 / 399 × 180 = 90.23 degrees, so 0.3
    // degrees allows for the row not falling exactly on the horizon.
    EXPECT_LT(degreesFrom(b.directionMap.at<cv::Vec3f>(200, 400), {-1, 0, 0}), 0.3);
    EXPECT_LT(degreesFrom(b.directionMap.at<cv::Vec3f>(200, 200), {0, -1, 0}), 0.3);  // azimuth 3π/2
}

// The left alpha over the angle from +X: 1 up to 90 − g', a ramp to 0 at 90 + g', where g' is
// half the blend width above the horizon and narrows to the nadir half width below it.
double expectedLeftAlpha(double fromX, double z, double g, double nadirG) {
    // Below the horizon the half width shrinks linearly with z. With g = 5 and nadirG = 1 it is 5
    // at z = 0, 3 at z = −0.5 and 1 at z = −1.
    const double gl = z >= 0 ? g : g + (g - nadirG) * z;
    if (fromX <= 90 - gl) return 1;
    if (fromX >= 90 + gl) return 0;
    // With gl = 5, an angle of 87.5 gives 1 − 2.5 / 10 = 0.75. A gl of 0 never reaches this
    // division, since one of the two returns above takes it.
    return 1 - (fromX - (90 - gl)) / (2 * gl);
}

TEST(TemplateGeometry, AlphasRampAcrossTheSeamAndNarrowAtTheNadirForCaseLenses) {
    struct Case {
        int lensType;
        float width;
        double nadirHalfWidth;
    };
    // Lens type 4 keeps its half width down to the nadir (5 of 10, 8 of 16). Types 27 and 13
    // narrow to 1 at width 10, and type 27 at width 3 narrows to 0.75.
    for (const Case c : {Case{4, 10, 5}, Case{27, 10, 1}, Case{13, 10, 1}, Case{4, 16, 8}, Case{27, 3, 0.75}}) {
        SCOPED_TRACE(::testing::Message() << "lens type " << c.lensType << ", width " << c.width);
        const Blender b(c.lensType, 0, c.width);
        // The alphas of both lenses are stacked in one matrix, lens 0 in rows 0 to 399 and lens 1
        // below it.
        const cv::Mat left = b.alphas.rowRange(0, 400), right = b.alphas.rowRange(400, 800);
        // These count how often the conditional checks below ran, so that a test in which no pixel
        // met a condition cannot pass.
        int at80 = 0, at90 = 0, at95 = 0;
        for (int i = 0; i < 400; ++i)
            for (int j = 0; j < 800; ++j) {
                const cv::Vec3f d = b.directionMap.at<cv::Vec3f>(i, j);
                const double fromX = degreesFrom(d, {1, 0, 0});
                const float a = left.at<float>(i, j);
                ASSERT_NEAR(a, expectedLeftAlpha(fromX, d[2], c.width / 2, c.nadirHalfWidth), 2e-3)
                    << "row " << i << " column " << j;
                ASSERT_FLOAT_EQ(a + right.at<float>(i, j), 1.0f);
                // A z below 0.01 in size keeps to within about 0.6 degrees of the horizon, where
                // the ramp for width 10 runs from 85 to 95 degrees.
                if (c.width == 10 && c.lensType == 4 && std::abs(d[2]) < 0.01) {
                    if (std::abs(fromX - 80) < 0.5) {
                        EXPECT_EQ(a, 1.0f);
                        ++at80;
                    }
                    // A deviation of 0.01 degrees on a 10 degree ramp moves the alpha by 0.001,
                    // which the tolerance of 2e-3 covers.
                    if (std::abs(fromX - 90) < 0.01) {
                        EXPECT_NEAR(a, 0.5f, 2e-3);
                        ++at90;
                    }
                    if (fromX > 95.01 && fromX < 96) {
                        EXPECT_EQ(a, 0.0f);
                        ++at95;
                    }
                }
                // The lens mask marks exactly the lenses with an alpha above 0.
                const uint8_t bits = b.lensMask.at<uint8_t>(i, j);
                // Bit 0 belongs to lens 0 and bit 1 to lens 1, so a pixel inside the ramp, where
                // both alphas are above 0, has the mask 3.
                ASSERT_EQ(bits & 1, a > 0 ? 1 : 0);
                ASSERT_EQ((bits >> 1) & 1, right.at<float>(i, j) > 0 ? 1 : 0);
            }
        if (c.width == 10 && c.lensType == 4) {
            EXPECT_TRUE(at80 > 0 && at90 > 0 && at95 > 0);
        }
    }
}

// The same object is set up twice, first with width 3 and then with 10, and must keep the 1.5 from
// the first setup. A fresh object at width 10 has a nadir half width of 1 instead, as the test
// above expects.
TEST(TemplateGeometry, NarrowBlendWidthIsOnlyEverLowered) {
    Blender b(27, 0, 3);
    EXPECT_FLOAT_EQ(b.minBlendWidth, 1.5f);
    b.setBlendWidth(10);
    ASSERT_EQ(b.setup(TwoLensOffset(800, 400, 27)), 0);
    EXPECT_FLOAT_EQ(b.minBlendWidth, 1.5f);
    // The nadir band stays 1.5 degrees wide: half width 0.75 at the bottom row.
    for (int j = 0; j < 800; j += 7) {
        const cv::Vec3f d = b.directionMap.at<cv::Vec3f>(399, j);
        EXPECT_NEAR(b.alphas.at<float>(399, j), expectedLeftAlpha(degreesFrom(d, {1, 0, 0}), d[2], 5, 0.75), 2e-3);
    }
}

TEST(TemplateGeometry, StereoModeGivesBothLensesTheComplementAndTurnsLensOne) {
    // Mode 0 supplies the reference seam, and each lens block of mode 7 must equal 1 minus the
    // mono alpha of lens 0 exactly.
    const Blender mono(4, 0), stereo(4, 7);
    const cv::Mat seam = mono.alphas.rowRange(0, 400);
    for (int block = 0; block < 2; ++block) {
        cv::Mat expected = 1.0 - seam;
        EXPECT_EQ(cv::norm(stereo.alphas.rowRange(block * 400, block * 400 + 400), expected, cv::NORM_INF), 0.0);
    }
    // Which direction each lens's optical axis (its circle centre) shows: the half turn moves
    // from lens 0 to lens 1, so the two swap sides.
    const auto centreAt = [](const Blender& b, int lens, int column) {
        // The fisheye map is stacked by lens like the alphas, so row lens × 400 + 200 is that
        // lens's row next to the horizon.
        const cv::Vec2f q = b.fisheyeMap.at<cv::Vec2f>(lens * 400 + 200, column);
        EXPECT_NEAR(q[0], lens == 0 ? 0.25f : 0.75f, 0.01f) << "lens " << lens << " column " << column;
        EXPECT_NEAR(q[1], 0.5f, 0.01f) << "lens " << lens << " column " << column;
        // The result repeats the conditions of the two EXPECT lines so the caller can assert on
        // it, while those lines print the lens, column and value that missed.
        return std::abs(q[0] - (lens == 0 ? 0.25f : 0.75f)) < 0.01f && std::abs(q[1] - 0.5f) < 0.01f;
    };
    EXPECT_TRUE(centreAt(mono, 0, 0));
    EXPECT_TRUE(centreAt(mono, 1, 400));
    EXPECT_TRUE(centreAt(stereo, 0, 400));
    EXPECT_TRUE(centreAt(stereo, 1, 0));
}

TEST(TemplateGeometry, OffsetCodeFiveMirrorsLensZerosMapOnly) {
    const Blender plain(4, 0, 10, 4), mirrored(4, 0, 10, 5);
    std::vector<cv::Mat> a, b;
    cv::split(plain.fisheyeMap, a);
    cv::split(mirrored.fisheyeMap, b);
    // Mirroring about the circle centre at x = 0.25 turns x into 0.5 − x, for example 0.1 into
    // 0.4. The y channel and the rows of lens 1 must stay identical.
    cv::Mat flipped = 0.5 - a[0].rowRange(0, 400);
    EXPECT_LT(cv::norm(b[0].rowRange(0, 400), flipped, cv::NORM_INF), 1e-6);
    EXPECT_EQ(cv::norm(b[1], a[1], cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(b[0].rowRange(400, 800), a[0].rowRange(400, 800), cv::NORM_INF), 0.0);
}

TEST(TemplateGeometry, StereoWeightFadesFromSeventyTwoToNinetyDegreesOffMinusX) {
    const Blender b(4, 7);
    ASSERT_EQ(b.stereoWeight.size(), cv::Size(800, 400));
    int at81 = 0;
    for (int i = 0; i < 400; ++i)
        for (int j = 0; j < 800; ++j) {
            const float w = b.stereoWeight.at<float>(i, j);
            // These columns are the half of the panorama facing +X, where the weight must be
            // exactly 0. The angle checks below therefore cover columns 200 to 599 only.
            if (j < 200 || j >= 600) {
                ASSERT_EQ(w, 0.0f);
                continue;
            }
            const double t = degreesFrom(b.directionMap.at<cv::Vec3f>(i, j), {-1, 0, 0});
            ASSERT_GE(w, 0.0f);
            ASSERT_LE(w, 1.0f);
            if (t <= 71.99) {
                ASSERT_EQ(w, 1.0f);
            }
            // The fade is 18 degrees wide, so 81 degrees is its middle: 1 − 9 / 18 = 0.5. Being
            // 0.05 degrees off changes the weight by under 0.003.
            if (std::abs(t - 81) < 0.05) {
                EXPECT_NEAR(w, 0.5f, 0.01f);
                ++at81;
            }
            if (t >= 89.99) {
                ASSERT_LT(w, 1e-3f);
            }
        }
    EXPECT_GT(at81, 0);
}

TEST(TemplateGeometry, CubeFacesLookAlongTheAxes) {
    constexpr int kW = 800, kH = 400, kF = 101;
    struct Case {
        int column, row;
        float x, y;  // as fractions of W and H − 1; x < 0: any
    };
    // Faces of 101 pixels lie three across and two down, so their centres are at 50, 151 and 252.
    // In order they look along +Y, −Y, +Z, −Z, −X and +X. At the two poles the column has no
    // meaning, hence the −1.
    for (const Case c : {Case{50, 50, 0.75f, 0.5f}, Case{151, 50, 0.25f, 0.5f}, Case{252, 50, -1, 0.0f},
                         Case{50, 151, -1, 1.0f}, Case{151, 151, 0.5f, 0.5f}, Case{252, 151, 0.0f, 0.5f}}) {
        SCOPED_TRACE(::testing::Message() << "pixel " << c.column << ", " << c.row);
        float x = 0, y = 0;
        TemplateBlenderImpl::cubeToPano(static_cast<float>(c.column), static_cast<float>(c.row), x, y, kF, kW, kH,
                                        cv::Mat());
        if (c.x >= 0) {
            // The remainder makes a position of W count as column 0, since both name the same
            // direction.
            EXPECT_NEAR(std::fmod(x / kW, 1.0f), c.x, 1e-4);
        }
        EXPECT_NEAR(y / (kH - 1), c.y, 1e-4);
    }
    // Turned a quarter about the pole, face (0, 0) looks along −X instead of +Y.
    cv::Mat quarter = (cv::Mat_<float>(3, 3) << 0, -1, 0, 1, 0, 0, 0, 0, 1);
    float x = 0, y = 0;
    TemplateBlenderImpl::cubeToPano(50, 50, x, y, kF, kW, kH, quarter);
    EXPECT_NEAR(x / kW, 0.5, 1e-4);
}

TEST(TemplateGeometry, LensMaskAtTheRightEdgeWrapsToColumnZero) {
    Blender b;
    b.lensMask.setTo(0);
    b.lensMask.col(799).setTo(1);
    b.lensMask.col(0).setTo(2);
    // The lookup joins the bits of the neighbouring pixels: 799.5 lies between columns 799 and 0,
    // giving 1 | 2 = 3, while 798.5 touches only columns 798 and 799 and gives 1.
    EXPECT_EQ(b.lensMaskAt(799.5f, 10.0f), 3);
    EXPECT_EQ(b.lensMaskAt(798.5f, 10.0f), 1);
    // The last row's lower neighbour is itself.
    EXPECT_EQ(b.lensMaskAt(0.0f, 399.0f), 2);
}

TEST(TemplateGeometry, RotatedPositionsTurnAboutThePole) {
    Blender b;
    // Only a 3 x 3 float matrix is taken.
    b.setRotation(cv::Mat::eye(3, 3, CV_64F));
    // A matrix of the wrong element type and one of the wrong size are both offered before the
    // blend, and the uniform image must still come out as 50.
    b.setRotation(cv::Mat::eye(2, 2, CV_32F));
    float x = 123.0f, y = 200.0f;
    cv::Mat out(8, 16, CV_8UC3, cv::Scalar::all(0));
    b.blendImage(cv::Mat(200, 400, CV_8UC3, cv::Scalar::all(50)), out);  // no rotation is read
    EXPECT_EQ(out.at<cv::Vec3b>(4, 4), cv::Vec3b(50, 50, 50));
    b.setRotation(cv::Mat::eye(3, 3, CV_32F));
    b.rotatePanoPosition(x, y);
    EXPECT_NEAR(x, 123.0f, 1e-2);
    EXPECT_NEAR(y, 200.0f, 1e-2);
    b.setRotation(cv::Mat((cv::Mat_<float>(3, 3) << 0, -1, 0, 1, 0, 0, 0, 0, 1)));
    // Both coordinates are reset because rotatePanoPosition changes them in place. Moving 200
    // columns left gives −77, which wraps to 723.
    x = 123.0f, y = 200.0f;
    b.rotatePanoPosition(x, y);
    EXPECT_NEAR(x, 123.0f - 200.0f + 800.0f, 1e-2);  // a quarter turn of azimuth, W / 4 columns
    EXPECT_NEAR(y, 200.0f, 1e-2);
}

TEST(TemplateGeometry, SphereAnglesWrapContinuouslyAcrossTheRightEdge) {
    const Blender b;
    cv::Mat angles;
    b.buildSphereAngles(angles);
    ASSERT_EQ(angles.size(), cv::Size(800, 400));
    // Channel 0 holds the angle from the upper pole, which is π in the last row, and channel 1
    // holds the azimuth, which is 2π in column 0.
    EXPECT_FLOAT_EQ(angles.at<cv::Vec2f>(399, 0)[0], static_cast<float>(kPi));
    EXPECT_FLOAT_EQ(angles.at<cv::Vec2f>(0, 0)[1], 6.2831855f);
    // Halfway between the last column (φ = 2π/800) and column 0 (2π, read as 0).
    const cv::Vec2f v = TemplateBlenderImpl::sampleMapWrapXChecked(angles, 799.5f, 10.0f);
    // A plain average of 2π/800 and 2π would land near π, on the opposite side of the panorama.
    // Reading 2π as 0 gives π/800.
    EXPECT_NEAR(v[1], kPi / 800, 1e-5);
    cv::Mat map(2, 3, CV_32FC2, cv::Scalar(0.25, 0.25));
    // The second channel becomes 1 − y in place, 0.25 to 0.75, and the first is left alone. The
    // last pixel is the one checked.
    invertSecondChannel(map);
    EXPECT_EQ(map.at<cv::Vec2f>(1, 2), cv::Vec2f(0.25f, 0.75f));
}

}  // namespace
}  // namespace vel
