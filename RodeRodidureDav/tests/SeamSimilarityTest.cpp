// Choosing an offset by how well its seam joins.
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/quality/qualityssim.hpp>

#include "SeamFootage.h"
#include "calibration/LensModel.h"
#include "calibration/LensOffset.h"
#include "calibration/OffsetConversion.h"
#include "calibration_driver/SeamSimilarity.h"
#include "footage/CameraTable.h"
#include "footage/LensRig.h"

namespace vel {
namespace {

// A lens-19 offset of a 1920 x 960 side-by-side frame.
const std::string kBare = "2_400_480_481_0.3_-0.2_0.4_398_1441_479_-0.5_0.4_-0.3_1920_960_2323";

// A side-by-side frame made through the candidate's lenses, with the lens rows of the
// calibration's own lens table for its lens type. The image circle reaches a few degrees past
// the nominal field of view, as real lenses' do: a wrong candidate then reads scene there, not
// black that would match the other lens's black.
cv::Mat frameThrough(const std::string& candidate) {
    LensOffset o;
    o.setOffset(candidate);
    int type = 0, code = 0;
    o.getLensType(type, 0);
    o.getOffsetCode(code);
    vel_testing::CameraSpec camera = vel_testing::CameraByName("Velmora Arc2");
    camera.lensId = type;
    // Up to 12 degrees more, as far as the lens polynomial keeps growing.
    const double half = getLensFov(type) / 2;
    double extra = 0;
    while (extra < 12 && lensPolynomial(half + extra + 1.01, type) > lensPolynomial(half + extra + 1, type)) extra += 1;
    camera.fov = getLensFov(type) + 2 * extra;
    std::vector<double> c;
    getDistortionCoeffs(c, type);
    for (size_t i = 0; i < 5; ++i) camera.poly[i] = c[i];
    vel_testing::LensOffset pose;
    pose.width = 1920;
    pose.height = 960;
    pose.lensCode = code << 8 | type;
    for (int lens = 0; lens < 2; ++lens) {
        float cx, cy, r, roll, pitch, yaw;
        o.getScaledLensCircle(cx, cy, r, lens);
        o.getLensRotation(roll, pitch, yaw, lens);
        // The offset and the generator share continuous image coordinates.
        const double wider = lensPolynomial(camera.fov / 2, type) / lensPolynomial(getLensFov(type) / 2, type);
        pose.lenses[static_cast<size_t>(lens)] = {r * wider, cx, cy, yaw, pitch, roll};
    }
    return vel_testing::RenderSideBySide(vel_testing::LensRig(camera, pose), 0);
}

std::vector<std::string> candidates() {
    std::vector<std::string> list = {kBare};
    for (const unsigned code : {5u, 7u, 6u}) {
        std::string converted;
        convertOffset(kBare, converted, code);
        list.push_back(converted);
    }
    return list;
}

TEST(SeamSimilarity, PicksTheCandidateTheFrameWasMadeWith) {
    const std::vector<std::string> list = candidates();
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(list[i]);
        const cv::Mat frame = frameThrough(list[i]);
        EXPECT_EQ(autoStitchCandidates(list, frame), list[i]);
        EXPECT_EQ(autoStitchCandidates(list, &frame), list[i]);
        const std::string& other = list[(i + 1) % list.size()];
        EXPECT_EQ(autoStitchPair(list[i], other, &frame), list[i]);
        EXPECT_EQ(autoStitchPair(other, list[i], &frame), list[i]);
        EXPECT_GT(seamSimilarity(list[i], frame), seamSimilarity(other, frame));
    }
}

TEST(SeamSimilarity, TiesKeepTheEarlierTextAsWritten) {
    const cv::Mat frame = frameThrough(kBare);
    // The same offset written differently: equal scores.
    const std::string padded = "2_400.000_480.0_481_0.300_-0.2_0.4_398_1441_479_-0.5_0.4_-0.3_1920_960_2323";
    EXPECT_EQ(autoStitchCandidates({padded, kBare}, frame), padded);
    EXPECT_EQ(autoStitchCandidates({kBare, padded, kBare, padded}, frame), kBare);
    EXPECT_EQ(autoStitchCandidates({padded}, frame), padded);
    EXPECT_EQ(autoStitchPair(padded, kBare, &frame), padded);

    // Not two lenses: never chosen, though the result starts as the first text.
    const std::string oneLens = "1_440_480_481_0_0_0_960_960_19_9";
    EXPECT_EQ(autoStitchCandidates({oneLens, "x", padded}, frame), padded);
    EXPECT_EQ(autoStitchCandidates({oneLens}, frame), oneLens);
    EXPECT_TRUE(std::isnan(seamSimilarity(oneLens, frame)));
    EXPECT_EQ(autoStitchPair(oneLens, padded, &frame), padded);
    EXPECT_EQ(autoStitchCandidates({}, frame), "");
}

TEST(SeamSimilarity, GrayFramesAndTheOddColumn) {
    const cv::Mat frame = frameThrough(kBare);
    cv::Mat gray;
    cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(seamSimilarity(kBare, frame), seamSimilarity(kBare, gray));
    // A column past the two halves is in neither lens.
    cv::Mat wider;
    cv::hconcat(gray, cv::Mat(960, 1, CV_8UC1, cv::Scalar(255)), wider);
    EXPECT_EQ(seamSimilarity(kBare, wider), seamSimilarity(kBare, gray));
    cv::Mat bgra;
    cv::cvtColor(frame, bgra, cv::COLOR_BGR2BGRA);
    const std::vector<std::string> list = candidates();
    EXPECT_EQ(autoStitchCandidates(list, bgra), kBare);
}

TEST(SeamSimilarity, PairOfLensesWithFieldsOfViewFarApart) {
    // Lens 27 sees 190 degrees, lens 4 236: B's bands read the table 28 degrees past A's half
    // field of view, beyond what A's own table would hold (run under the address sanitizer).
    const cv::Mat frame = frameThrough(kBare);
    std::string narrow, wide = "2_400_480_481_0_0_0_398_1441_479_0_0_0_1920_960_1028";
    convertOffset(kBare, narrow, 5);
    const std::string chosen = autoStitchPair(narrow, wide, &frame);
    EXPECT_TRUE(chosen == narrow || chosen == wide);
    EXPECT_EQ(autoStitchPair(wide, wide, &frame), wide);
}

TEST(SeamSimilarity, AWorkersErrorReachesTheCallerAfterBothWorkersEnded) {
    const cv::Mat frame = frameThrough(kBare);
    std::atomic<int> finished{0};
    detail::setBandWorkerProbe([&finished](int lens) {
        if (lens == 1) throw std::runtime_error("band failed");
        ++finished;
    });
    EXPECT_THROW(autoStitchCandidates({kBare}, frame), std::runtime_error);
    EXPECT_THROW(autoStitchPair(kBare, kBare, &frame), std::runtime_error);
    EXPECT_THROW(seamSimilarity(kBare, frame), std::runtime_error);
    detail::setBandWorkerProbe(nullptr);
    EXPECT_EQ(finished.load(), 4);
    EXPECT_EQ(autoStitchCandidates({kBare}, frame), kBare);
}

TEST(SeamSimilarity, MeanStructuralSimilarityAgreesWithOpenCvQuality) {
    cv::RNG rng(7);
    for (const int type : {CV_8UC1, CV_8UC3}) {
        cv::Mat a(90, 160, type), noise(90, 160, type);
        rng.fill(a, cv::RNG::UNIFORM, 0, 255);
        cv::GaussianBlur(a, a, cv::Size(5, 5), 1.2);
        rng.fill(noise, cv::RNG::NORMAL, 0, 12);
        cv::Mat b;
        cv::add(a, noise, b);
        const cv::Scalar ours = meanStructuralSimilarity(a, b);
        const cv::Scalar theirs = cv::quality::QualitySSIM::compute(a, b, cv::noArray());
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(ours[c], theirs[c], 1e-3) << "channel " << c;
        EXPECT_NEAR(meanStructuralSimilarity(a, a)[0], 1.0, 1e-6);
    }
}

}  // namespace
}  // namespace vel
