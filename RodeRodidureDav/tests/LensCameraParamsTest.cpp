/*
 * Parses two-lens offset texts and checks the camera values computed from them: the normalized
 * lens polynomial, the distortion fitted to it, camera matrices, rotations relative to lens 0 and
 * the printed form. The fit takes the normalized polynomial as input, and the projection test
 * feeds both matrix and fit to cv::fisheye to compare them with the lens model. Scale and lens
 * count are state inside the parsed object, so the order of setScaleFromSizes, setLensCount and
 * the getters decides whether results come out scaled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>

#include "calibration/LensCameraParams.h"
#include "calibration/LensModel.h"
#include "calibration/LensOffset.h"

namespace {

vel::LensOffset Parsed(const std::string& text) {
    vel::LensOffset offset;
    offset.setOffset(text);
    return offset;
}

// Lens type 13 (F = 210) on both lenses, lens 0 turned by a few degrees.
const std::string kLens13 =
    "2_750.000_760.000_761.000_3.000_-2.000_1.500_748.000_2280.000_759.000_0.500_0.250_-0.750_3040_1520_13";

TEST(LensCameraParamsTest, FitSampleCountsAndLeadingOne) {
    std::vector<float> polynomial;
    // Four of the model's five coefficients remain: the constant term is dropped and the rest are
    // divided by the linear one, which makes the first exactly 1.
    ASSERT_EQ(1, Parsed(kLens13).getNormalizedPolynomial(polynomial, 0));
    ASSERT_EQ(4u, polynomial.size());
    EXPECT_EQ(1.0f, polynomial[0]);
    std::vector<float> distortion = {5, 5, 5, 5, 5, 5, 5};
    // The return value is the number of samples from 0 to half the field of view, both ends
    // included: 105 / 0.05 + 1 = 2101, and 105 / 0.5 + 1 = 211 below. The output vector starts
    // with seven old values.
    EXPECT_EQ(2101, vel::detail::fitEvenDistortion(polynomial, distortion, 210, 0.05));
    EXPECT_EQ(211, vel::detail::fitEvenDistortion(polynomial, distortion, 210, 0.5));
    std::vector<float> fine, coarse;
    vel::fitFisheyeDistortion(polynomial, fine, 210);
    vel::fitFisheyeDistortionCoarse(polynomial, coarse, 210);
    ASSERT_EQ(5u, fine.size());
    ASSERT_EQ(5u, coarse.size());
    EXPECT_EQ(1.0f, fine[0]);
    EXPECT_EQ(1.0f, coarse[0]);
    // The coarse fit may differ from the fine one, but its first correction term has to stay
    // within 0.001.
    EXPECT_NEAR(fine[1], coarse[1], 1e-3);
}

TEST(LensCameraParamsTest, CameraMatrixUsesTheScaleOnlyWhileItFits) {
    vel::LensOffset offset = Parsed(kLens13);
    cv::Mat k;
    ASSERT_EQ(1, offset.getCameraMatrix(k, 1));
    // 748 is the radius of lens 1, the lens whose matrix was asked for; its centre 2280, 759
    // appears in the last column.
    const float f = vel::lensFocalLength(13, 748);
    EXPECT_FLOAT_EQ(f, k.at<float>(0, 0));
    EXPECT_FLOAT_EQ(f, k.at<float>(1, 1));
    EXPECT_FLOAT_EQ(2280, k.at<float>(0, 2));
    EXPECT_FLOAT_EQ(759, k.at<float>(1, 2));
    EXPECT_FLOAT_EQ(1, k.at<float>(2, 2));
    // The stored size 3040 x 1520 becomes 1520 x 760, the same aspect ratio, so focal length and
    // centre are halved: 2280 becomes 1140.
    offset.setScaleFromSizes({1520, 1520}, {760, 760});
    std::vector<cv::Mat> matrices;
    offset.getCameraMatrices(matrices);
    ASSERT_EQ(2u, matrices.size());
    EXPECT_FLOAT_EQ(f / 2, matrices[1].at<float>(0, 0));
    EXPECT_FLOAT_EQ(1140, matrices[1].at<float>(0, 2));
    offset.setLensCount(3);  // the scale array no longer has N entries
    std::vector<float> focals;
    offset.getFocalLengths(focals);
    ASSERT_EQ(3u, focals.size());
    EXPECT_FLOAT_EQ(f, focals[1]);
    EXPECT_EQ(0.0f, focals[2]);  // no radius stored for the third lens
    // Index 3 is one past the last of three lenses, so the getter reports 0.
    EXPECT_EQ(0, offset.getCameraMatrix(k, 3));
}

TEST(LensCameraParamsTest, RelativeRotations) {
    vel::LensOffset offset = Parsed(kLens13);
    std::vector<cv::Mat> rotations;
    offset.getRelativeRotations(rotations);
    ASSERT_EQ(2u, rotations.size());
    EXPECT_EQ(0, cv::norm(rotations[0], cv::Mat::eye(3, 3, CV_32F)));  // lens 0 despite its angles
    EXPECT_GT(cv::norm(rotations[1], cv::Mat::eye(3, 3, CV_32F)), 0.01);
    // A determinant of 1 shows a proper rotation, without mirroring or scaling.
    EXPECT_NEAR(1, cv::determinant(rotations[1]), 1e-5);
    // Both lenses get the same angles, so nothing is left between them and the relative rotation
    // must be the identity.
    offset.setLensRotations({1.5f, 1.5f}, {-2, -2}, {3, 3});
    offset.getRelativeRotation(rotations[1], 1);
    EXPECT_LT(cv::norm(rotations[1], cv::Mat::eye(3, 3, CV_32F)), 1e-5);
}

// cv::fisheye with the lens's camera matrix and fitted coefficients reproduces both the fitted
// model and, to within 1.5 px, the lens model without its constant term.
TEST(LensCameraParamsTest, OpenCvFisheyeProjectionFollowsTheLensModel) {
    const int lensType = 4;  // the default row, F = 236
    vel::LensOffset offset = Parsed("2_750_760_760_0_0_0_750_2280_760_0_0_0_3040_1520_4");
    cv::Mat k;
    std::vector<float> d;
    offset.getCameraMatrix(k, 0);
    offset.getFisheyeDistortion(d, 0);
    ASSERT_EQ(5u, d.size());
    // The first fitted value is the leading 1, which cv::fisheye takes for granted; it expects
    // only the four coefficients after it.
    const cv::Vec4d distortion(d[1], d[2], d[3], d[4]);
    const double f = k.at<float>(0, 0);
    std::vector<double> c;
    vel::getDistortionCoeffs(c, lensType);
    // Model radius at half the field of view, 118 degrees, without the constant term. Dividing by
    // it below makes that angle land on the lens radius of 750 px.
    const double edge = vel::lensPolynomial(vel::getLensFov(lensType) * 0.5, lensType) - c[0];

    std::vector<cv::Point3d> rays;
    std::vector<double> angles;
    // The angles stop short of 90 degrees because cv::fisheye divides by the ray's z, which
    // reaches 0 there.
    for (double degrees = 0; degrees <= 85; degrees += 2.5)
        for (double phi : {0.3, 2.0, -1.2}) {
            const double t = degrees * M_PI / 180;
            // A ray at angle t from the optical axis, turned by phi around it. The image radius
            // may depend on t only, so three directions share each expected value.
            rays.emplace_back(std::sin(t) * std::cos(phi), std::sin(t) * std::sin(phi), std::cos(t));
            angles.push_back(degrees);
        }
    std::vector<cv::Point2d> pixels;
    cv::Mat k64;
    k.convertTo(k64, CV_64F);
    cv::fisheye::projectPoints(rays, pixels, cv::Vec3d(0, 0, 0), cv::Vec3d(0, 0, 0), k64, distortion);
    for (size_t i = 0; i < rays.size(); ++i) {
        const double t = angles[i] * M_PI / 180;
        const double t2 = t * t;
        // The polynomial cv::fisheye uses, written out by hand. Agreement to 0.001 px shows that
        // the coefficients are passed in the right order; the looser check against the model
        // measures the quality of the fit.
        const double fitted = f * t * (1 + d[1] * t2 + d[2] * t2 * t2 + d[3] * t2 * t2 * t2 + d[4] * t2 * t2 * t2 * t2);
        const double model = 750 * (vel::lensPolynomial(angles[i], lensType) - c[0]) / edge;
        const double radius = std::hypot(pixels[i].x - 760, pixels[i].y - 760);
        EXPECT_NEAR(fitted, radius, 1e-3) << angles[i];
        EXPECT_NEAR(model, radius, 1.5) << angles[i];
    }
}

TEST(LensCameraParamsTest, PrintsEveryLens) {
    testing::internal::CaptureStdout();
    Parsed(kLens13).printCameraParams();
    const std::string text = testing::internal::GetCapturedStdout();
    // Position 0 means the output starts with this text, not merely that it contains it.
    EXPECT_EQ(0u, text.find("Cam0\nK:\n["));
    EXPECT_NE(std::string::npos, text.find("Cam1\nK:\n"));
    // Lens 0 is the reference and prints as the identity, although its own angles in the text are
    // not zero.
    EXPECT_NE(std::string::npos, text.find("R:\n[1, 0, 0;\n 0, 1, 0;\n 0, 0, 1]\n\n"));
    EXPECT_NE(std::string::npos, text.find("distortion:\r\nradius = theta*(1 + "));
    EXPECT_NE(std::string::npos, text.find(" * theta^8)\n\n"));
}

}  // namespace
