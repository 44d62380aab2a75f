// Disc and strip conversions, panorama turns and mask utilities.
#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderBase/PanoramaUtilities.h"
#include "BlenderBase/SeamFinder.h"
#include "BlenderProbe.h"

namespace vel {
namespace {

TEST(PanoramaUtilities, DiscAndStripConversions) {
    // Starting from 9 shows that the pixels outside the disc are cleared and not merely skipped:
    // 16 pixels less the 4 corners leaves 12.
    cv::Mat mask(4, 4, CV_8U, cv::Scalar(9));
    makeDiscMask(mask);
    EXPECT_EQ(cv::countNonZero(mask), 12);
    for (const cv::Point corner : {cv::Point(0, 0), cv::Point(3, 0), cv::Point(0, 3), cv::Point(3, 3)})
        EXPECT_EQ(mask.at<uint8_t>(corner), 0);

    // The fill of (5, 5) has to be overwritten with (0, 0) in the corners, which lie outside the
    // disc.
    cv::Mat discToStrip(9, 9, CV_32FC2, cv::Scalar(5, 5));
    buildDiscToStripMap(discToStrip, 16, 8);
    EXPECT_EQ(discToStrip.at<cv::Vec2f>(0, 0), cv::Vec2f(0, 0));
    EXPECT_EQ(discToStrip.at<cv::Vec2f>(8, 8), cv::Vec2f(0, 0));
    // Element 1 is the y in the strip; the rim falls on the last of the 8 strip rows, 7.
    EXPECT_NEAR(discToStrip.at<cv::Vec2f>(8, 4)[1], 7.0, 1e-5);  // straight below the centre, on the rim

    // Strip rows are radii and columns are angles. For an 11 x 11 disc the centre is (5, 5), so
    // the whole of row 0 maps there, and row 4 lies on the rim at radius 5.
    cv::Mat stripToDisc(5, 8, CV_32FC2);
    buildStripToDiscMap(stripToDisc, 11, 11);
    for (int j = 0; j < 8; ++j) {
        EXPECT_NEAR(stripToDisc.at<cv::Vec2f>(0, j)[0], 5.0, 1e-5);
        EXPECT_NEAR(stripToDisc.at<cv::Vec2f>(0, j)[1], 5.0, 1e-5);
    }
    // Column 0 is the angle 2π: straight below the centre.
    EXPECT_NEAR(stripToDisc.at<cv::Vec2f>(4, 0)[0], 5.0, 1e-4);
    // The centre's 5 plus the radius 5 gives y = 10, the disc's last row.
    EXPECT_NEAR(stripToDisc.at<cv::Vec2f>(4, 0)[1], 10.0, 1e-4);

    // A disc of ramps through a strip and back.
    cv::Mat disc(33, 33, CV_32F);
    // The ramp is linear, so linear interpolation reproduces it up to rounding; at the centre (16,
    // 16) it is 16 + 2 * 16 = 48.
    for (int i = 0; i < 33; ++i)
        for (int j = 0; j < 33; ++j) disc.at<float>(i, j) = static_cast<float>(i + 2 * j);
    cv::Mat strip(64, 256, CV_32F), back;
    stripFromDisc32F(disc, strip);
    EXPECT_NEAR(strip.at<float>(0, 0), 48.0f, 1e-3);  // the centre
    cv::Mat byte(33, 33, CV_8U, cv::Scalar(0)), byteStrip(64, 256, CV_8U);
    // Only the centre pixel is lit, and strip row 0 samples the centre at every angle, so column
    // 100 must read 200 too.
    byte.at<uint8_t>(16, 16) = 200;
    stripFromDisc8U(byte, byteStrip);
    EXPECT_EQ(byteStrip.at<uint8_t>(0, 100), 200);
    cv::Mat square = strip.colRange(0, 64).clone();
    // `back` arrives empty, so the call has to allocate it; its corner is outside the disc and
    // must be 0.
    discFromStrip32F(square, back);
    EXPECT_EQ(back.size(), cv::Size(64, 64));
    EXPECT_EQ(back.at<float>(0, 0), 0.0f);
    cv::Mat composed;
    // A constant map stays constant inside the disc however it is interpolated, which leaves only
    // the zeroed corner to differ.
    composeDiscMap(cv::Mat(8, 32, CV_32FC2, cv::Scalar(3, 4)), composed);
    EXPECT_EQ(composed.at<cv::Vec2f>(16, 16), cv::Vec2f(3, 4));
    EXPECT_EQ(composed.at<cv::Vec2f>(0, 0), cv::Vec2f(0, 0));
}

TEST(PanoramaUtilities, MaskUtilities) {
    struct Case {
        std::vector<float> row;
        int x, width;
    };
    // The span may wrap round the panorama's edge: in the first row columns 5 to 7 join columns 0
    // and 1, giving x = 5 and width 5, so x + width can exceed the column count. With no positive
    // column the span is x = -1, width 0.
    for (const Case& c : {Case{{1, 1, 0, 0, 0, 1, 1, 1}, 5, 5}, Case{{0, 0, 1, 1, 0}, 2, 2}, Case{{0, 1, 0}, 1, 1},
                          Case{{0, 0, 0}, -1, 0}, Case{{1, 2, 3, 4}, 0, 4}}) {
        // Only row 0 gets positive values and row 1 stays 0, yet the span covers both rows.
        cv::Mat values(2, static_cast<int>(c.row.size()), CV_32F, cv::Scalar(0));
        std::copy(c.row.begin(), c.row.end(), values.ptr<float>(0));
        const cv::Rect span = positiveColumnSpan(values);
        EXPECT_EQ(span.x, c.x);
        EXPECT_EQ(span.width, c.width);
        EXPECT_EQ(span.height, 2);
    }
    // The 9 in column 0 is cleared, the run in columns 2 to 4 keeps its 7s in columns 2 and 3
    // only, and the later 5 goes. `column` is passed in as 0 and comes back as 1.
    cv::Mat runs = (cv::Mat_<uint8_t>(1, 8) << 9, 0, 7, 7, 7, 0, 5, 0);
    int column = 0;
    keepFirstRun(runs, column);
    EXPECT_EQ(cv::countNonZero(runs != (cv::Mat_<uint8_t>(1, 8) << 0, 0, 7, 7, 0, 0, 0, 0)), 0);
    EXPECT_EQ(column, 1);

    // As a float 0.2f is slightly above the double 0.2, while the next float down is below it, so
    // the two samples straddle the threshold as closely as floats allow.
    const float below = std::nextafter(0.2f, 0.0f);
    const cv::Mat mask = maskFromAlpha(cv::Mat_<float>({1, 3}, {0.2f, below, 0.9f}));
    EXPECT_EQ(mask.at<uint8_t>(0, 0), 255);
    EXPECT_EQ(mask.at<uint8_t>(0, 1), 0);
    cv::Mat full(3, 5, CV_8U, cv::Scalar(1));
    makeFullMask(full);
    EXPECT_EQ(cv::countNonZero(full == 255), 15);
}

TEST(PanoramaUtilities, TurnsMatchTheSeamFinderAndComeBack) {
    constexpr int W = 200, H = 100;
    vel_testing::TemplateBlenderProbe<TemplateBlenderBGR> blender;
    blender.setBlendType(0);
    blender.setPanoramaSize(W, H);
    // The setup has to come first: the finder and all the turns below read the blender's direction
    // map.
    ASSERT_EQ(blender.setup(vel_testing::TwoLensOffset(400, 200, 4)), 0);
    struct Finder : SeamFinder {
        using SeamFinder::rotateMapPlus90;
    } finder;
    finder.setSpherePoints(blender.directionMap);
    // As a matrix on column vectors it takes (0, 0, 1) to (1, 0, 0).
    const cv::Mat r = (cv::Mat_<float>(3, 3) << 0, 0, 1, 0, 1, 0, -1, 0, 0);  // +90 degrees about Y
    for (int i = 0; i < H; i += 7)
        for (int j = 0; j < W; j += 9) {
            // The point is passed by reference: it goes in as the pixel's position and comes back
            // as the turned one.
            float x = static_cast<float>(j), y = static_cast<float>(i);
            rotatePanoramaPoint(x, y, r, blender.directionMap, W, H);
            const cv::Vec2f expected = finder.rotateMapPlus90.at<cv::Vec2f>(i, j);
            ASSERT_NEAR(x, expected[0], 1e-3) << i << "," << j;
            ASSERT_NEAR(y, expected[1], 1e-3) << i << "," << j;
        }
    // A band mask turned −90 degrees, then its float copy +90 degrees, comes back up to its edge.
    cv::Mat mask = cv::Mat::zeros(H, W, CV_8U);
    mask(cv::Rect(30, 20, 60, 40)).setTo(255);
    // The turn works in place, so a clone keeps the original for the comparison.
    cv::Mat turned = mask.clone();
    rotatePanoramaMask(turned, blender.directionMap);
    // Without this check a turn that did nothing would pass the round trip.
    EXPECT_GT(cv::norm(turned, mask, cv::NORM_L1), 0.0);
    cv::Mat image;
    turned.convertTo(image, CV_32F);
    rotatePanorama32F(image, blender.directionMap);
    cv::Mat edge;
    // The gradient is nonzero within one pixel of the band's outline, where two resamplings may
    // move or soften the edge; those pixels are skipped below.
    cv::morphologyEx(mask, edge, cv::MORPH_GRADIENT, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
    for (int i = 0; i < H; ++i) {
        for (int j = 0; j < W; ++j) {
            if (!edge.at<uint8_t>(i, j)) {
                // Half of 255 is the tolerance, so a pixel may blur but must not cross to the
                // other side.
                ASSERT_NEAR(image.at<float>(i, j), mask.at<uint8_t>(i, j), 127.5) << i << "," << j;
            }
        }
    }
    cv::Mat map(H, W, CV_32FC2, cv::Scalar(1, 2));
    rotatePanoramaMap(map, blender.directionMap);
    EXPECT_EQ(map.at<cv::Vec2f>(H / 2, W / 2), cv::Vec2f(1, 2));
}

}  // namespace
}  // namespace vel
