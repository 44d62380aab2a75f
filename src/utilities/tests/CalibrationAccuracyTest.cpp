// The studio's lens calibration against the generator's truth: pictures painted from a known scene
// with a known offset, a stated offset that is wrong, and what the calibration gives back.
#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <Eigen/Geometry>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ShellTestSupport.h"
#include "CameraModel/FisheyeModel.h"
#include "calibration/LensOffset.h"
#include "footage/FisheyeRenderer.h"
#include "footage/FootageGenerator.h"
#include "footage/JpegCodec.h"
#include "utilities/offset_utils.h"

namespace {

using vel_testing::LensOffset;

constexpr double kPi = 3.14159265358979323846;
constexpr int kEquiWidth = 1024;
constexpr int kEquiHeight = 512;
constexpr double kSeamMargin = 2.0;   // degrees beyond the blend band left out of the comparison
constexpr double kCentreBound = 0.5;  // pixels, circle centres and radii
constexpr double kTurnBound = 0.2;    // degrees, lens 1 against lens 0
constexpr double kStitchLoss = 1.0;   // dB the stitch with the result may lose against the truth's

// The generator's picture of the photo moment as the calibration reads a frame: BGR, side by side.
cv::Mat bgrOf(const vel_testing::Image& picture) {
    cv::Mat rgb(picture.height, picture.width, CV_8UC3, const_cast<uint8_t*>(picture.rgb.data()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// An offset text read back with the generator's own reading (two-lens form).
LensOffset parsed(const std::string& text, const LensOffset& like) {
    vel::LensOffset record;
    record.setOffset(text);
    std::vector<float> cx, cy, r, roll, pitch, yaw;
    record.getScaledLensCircles(cx, cy, r);
    record.getLensRotations(roll, pitch, yaw);
    LensOffset o = like;
    for (size_t lens = 0; lens < 2 && lens < cx.size(); ++lens)
        o.lenses[lens] = {r[lens], cx[lens], cy[lens], yaw[lens], pitch[lens], roll[lens]};
    return o;
}

// The turn of lens 1 against lens 0 in the generator's lens frames.
Eigen::Matrix3d relativeTurn(const vel_testing::CameraSpec& camera, const LensOffset& o) {
    const vel_testing::LensRig rig(camera, o);
    return rig.Lens(1).Matrix() * rig.Lens(0).Matrix().transpose();
}

double angleBetween(const Eigen::Matrix3d& a, const Eigen::Matrix3d& b) {
    return Eigen::AngleAxisd(a * b.transpose()).angle() * 180.0 / kPi;
}

double stitchPsnr(const vel_testing::FootageGenerator& g, const LensOffset& offset,
                  const std::vector<vel_testing::Image>& pictures) {
    const vel_testing::LensRig rig(g.Rig().Camera(), offset);
    std::vector<uint8_t> mask;
    const vel_testing::Image back = vel_testing::ReprojectToEquirect(
        rig, g.Config().layout, pictures, g.PhotoRotation(), kEquiWidth, kEquiHeight, kSeamMargin, &mask);
    const vel_testing::Image truth = g.GetScene().Render(kEquiWidth, kEquiHeight, 0.0);
    return vel_testing::Psnr(truth, back, mask);
}

struct Misstatement {
    double dx0, dy0, dx1, dy1;  // centres, pixels
    double radius;              // relative
    double yaw, pitch, roll;    // lens 1, degrees
};

struct AccuracyCase {
    const char* camera;
    int width;
    int height;
    Misstatement wrong;
};

// The camera's truth: its sample offset with lens 0 exactly on the rig, because the calibration
// keeps lens 0 there and the panorama's turn is measured from it.
LensOffset truthOf(const vel_testing::CameraSpec& camera, int width, int height) {
    LensOffset truth = vel_testing::SampleOffset(camera, width, height);
    const vel_testing::NominalRig rig = vel_testing::NominalRigOf(camera.cameraType);
    truth.lenses[0].roll = rig.roll[0];
    truth.lenses[0].yaw = rig.yaw[0];
    truth.lenses[0].pitch = 0;
    return truth.Rounded();
}

LensOffset misstated(LensOffset o, const Misstatement& m) {
    o.lenses[0].centerX += m.dx0;
    o.lenses[0].centerY += m.dy0;
    o.lenses[1].centerX += m.dx1;
    o.lenses[1].centerY += m.dy1;
    for (auto& lens : o.lenses) lens.radius *= 1 + m.radius;
    o.lenses[1].yaw += m.yaw;
    o.lenses[1].pitch += m.pitch;
    o.lenses[1].roll += m.roll;
    return o.Rounded();
}

// Paints the camera's photo from the truth, states the misstated offset and calibrates as the
// studio does; checks circles, lens 1's turn and the stitch against the truth.
void expectAccurate(const AccuracyCase& c) {
#ifdef VEL_SANITIZED
    // Under a sanitizer a calibration at the largest size costs minutes: the 4K picture only.
    if (c.width > 3840) return;
#endif
    SCOPED_TRACE(std::string(c.camera) + " " + std::to_string(c.width));
    const vel_testing::CameraSpec& camera = vel_testing::CameraByName(c.camera);
    vel_testing::FootageConfig config = vel_testing::smallConfig(c.camera, c.width, c.height);
    config.offset = truthOf(camera, c.width, c.height);
    config.scene = vel_testing::SceneOptions{0, 0, false, 0.0};
    const vel_testing::FootageGenerator g(config);
    const LensOffset truth = g.Rig().Offset();
    std::vector<vel_testing::Image> pictures;
    g.RenderPhoto(&pictures);
    ASSERT_EQ(pictures.size(), 1u);
    // As a camera's photo holds it.
    vel_testing::Image stored;
    ASSERT_TRUE(vel_testing::DecodePicture(vel_testing::EncodeJpeg(pictures[0], config.jpegQuality), &stored));
    pictures[0] = stored;
    const cv::Mat frame = bgrOf(pictures[0]);

    const std::string stated = misstated(truth, c.wrong).ToText();
    studio::OffsetHelper helper(stated);
    std::string result;
    ASSERT_TRUE(helper.runCalibration({frame}, {camera.lensId, camera.lensId}, camera.cameraType, result, false))
        << helper.failure();
    // The render core takes what the calibration gives.
    EXPECT_EQ(kelrender::FisheyeModel::OffsetFault(result), "") << result;
    const LensOffset found = parsed(result, truth);
    for (int lens = 0; lens < 2; ++lens) {
        SCOPED_TRACE("lens " + std::to_string(lens) + ": " + result);
        EXPECT_NEAR(found.lenses[lens].centerX, truth.lenses[lens].centerX, kCentreBound);
        EXPECT_NEAR(found.lenses[lens].centerY, truth.lenses[lens].centerY, kCentreBound);
        EXPECT_NEAR(found.lenses[lens].radius, truth.lenses[lens].radius, kCentreBound);
    }
    const double turnError = angleBetween(relativeTurn(camera, found), relativeTurn(camera, truth));
    EXPECT_LE(turnError, kTurnBound) << result;
    EXPECT_GT(helper.similarityAfter(), helper.similarityBefore());

    // The stitch with the result shows the scene about as well as the one with the truth, and
    // better than the one with the stated offset.
    const double withTruth = stitchPsnr(g, truth, pictures);
    const double withFound = stitchPsnr(g, found, pictures);
    const double withStated = stitchPsnr(g, misstated(truth, c.wrong), pictures);
    EXPECT_GE(withFound, withTruth - kStitchLoss) << "truth " << withTruth << " dB, found " << withFound << " dB";
    EXPECT_GT(withFound, withStated) << "truth " << withTruth << " dB, found " << withFound << " dB, stated "
                                     << withStated << " dB, turned " << turnError << " degrees off";
    std::printf("%s %dx%d: truth %.2f dB, found %.2f dB, stated %.2f dB, lens 1 turned %.3f degrees off\n", c.camera,
                c.width, c.height, withTruth, withFound, withStated, turnError);
    for (int lens = 0; lens < 2; ++lens)
        std::printf("  lens %d: centre %+.3f %+.3f radius %+.3f\n", lens,
                    found.lenses[lens].centerX - truth.lenses[lens].centerX,
                    found.lenses[lens].centerY - truth.lenses[lens].centerY,
                    found.lenses[lens].radius - truth.lenses[lens].radius);
}

TEST(CalibrationAccuracyTest, Velmora4K) {
    expectAccurate({"Velmora 4K", 3840, 1920, {12, -5, -20, 8, 0.02, 0.5, -0.3, 0.4}});
}

TEST(CalibrationAccuracyTest, VelmoraArcMirrored) {
    expectAccurate({"Velmora ARC", 3840, 1920, {-8, 15, 6, -30, -0.015, -1.2, 0.6, 0.3}});
    expectAccurate({"Velmora ARC", 5760, 2880, {40, 10, -12, 25, 0.03, 0.8, 1.5, -0.5}});
}

TEST(CalibrationAccuracyTest, VelmoraArc2) {
    expectAccurate({"Velmora Arc2", 3840, 1920, {5, 30, -25, -6, -0.01, 2.0, -0.4, 0.3}});
    expectAccurate({"Velmora Arc2", 5760, 2880, {-35, -8, 18, 12, 0.025, -0.6, 0.9, 1.1}});
}

TEST(CalibrationAccuracyTest, VelmoraMica) {
    expectAccurate({"Velmora Mica", 3840, 1920, {20, 20, -15, 5, -0.02, 0.3, 1.0, -0.8}});
    expectAccurate({"Velmora Mica", 5760, 2880, {-10, -40, 30, -9, 0.01, -1.5, -0.7, 0.6}});
}

TEST(CalibrationAccuracyTest, FiveRunsOnOnePhotoGiveOneOffset) {
    const vel_testing::CameraSpec& camera = vel_testing::CameraByName("Velmora Arc2");
    vel_testing::FootageConfig config = vel_testing::smallConfig("Velmora Arc2", 1920, 960);
    config.scene = vel_testing::SceneOptions{0, 0, false, 0.0};
    const vel_testing::FootageGenerator g(config);
    std::vector<vel_testing::Image> pictures;
    g.RenderPhoto(&pictures);
    const cv::Mat frame = bgrOf(pictures[0]);
    const std::string stated = vel_testing::MisstatedOffset(g.Rig().Offset()).Rounded().ToText();
    std::vector<std::string> results;
    for (int run = 0; run < 5; ++run) {
        studio::OffsetHelper helper(stated);
        std::string result;
        ASSERT_TRUE(helper.runCalibration({frame}, {camera.lensId, camera.lensId}, camera.cameraType, result, false))
            << helper.failure();
        results.push_back(result);
    }
    for (const std::string& r : results) EXPECT_EQ(r, results[0]);
    EXPECT_EQ(kelrender::FisheyeModel::OffsetFault(results[0]), "") << results[0];
}

// Pictures the calibration cannot work with: each fails with a reason and leaves the result.
TEST(CalibrationAccuracyTest, PicturesWithoutAnAnswerFailAndLeaveTheResult) {
    const vel_testing::CameraSpec& camera = vel_testing::CameraByName("Velmora Arc2");
    const int w = 1920, h = 960;
    const std::string stated = vel_testing::SampleOffset(camera, w, h).ToText();
    const cv::Mat black(h, w, CV_8UC3, cv::Scalar::all(0));
    // Flat grey circles on black: rims to find, nothing to match.
    cv::Mat grey = black.clone();
    const LensOffset o = vel_testing::SampleOffset(camera, w, h);
    for (const auto& lens : o.lenses)
        cv::circle(grey, cv::Point(int(lens.centerX), int(lens.centerY)), int(lens.radius), cv::Scalar::all(128),
                   cv::FILLED, cv::LINE_AA);
    // Texture that differs between the lenses: every point has a partner nowhere.
    cv::Mat noise(h, w, CV_8UC3);
    cv::RNG random(7);
    random.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat circles(h, w, CV_8UC1, cv::Scalar(0));
    for (const auto& lens : o.lenses)
        cv::circle(circles, cv::Point(int(lens.centerX), int(lens.centerY)), int(lens.radius), cv::Scalar(255),
                   cv::FILLED);
    cv::Mat unmatched(h, w, CV_8UC3, cv::Scalar::all(0));
    noise.copyTo(unmatched, circles);

    struct Row {
        const char* what;
        cv::Mat frame;
        int lensType;
    };
    const Row rows[] = {{"black frame", black, camera.lensId},
                        {"flat grey with circles", grey, camera.lensId},
                        {"texture without matches", unmatched, camera.lensId},
                        {"unsupported lens type", unmatched, 40}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        studio::OffsetHelper helper(stated);
        std::string result = "kept";
        EXPECT_FALSE(
            helper.runCalibration({row.frame}, {row.lensType, row.lensType}, camera.cameraType, result, false));
        EXPECT_EQ(result, "kept");
        EXPECT_FALSE(helper.failure().empty());
    }
}

}  // namespace
