// Colour-filter mosaics split into planes with bright-pixel repair, merged back, and blended.
#include <random>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "BlenderProbe.h"
#include "BlenderRaw/RawMosaic.h"
#include "BlenderRaw/TemplateBlenderRaw.h"
#include "LogCapture.h"

namespace vel {
namespace {

using vel_testing::CaptureAll;
using vel_testing::TwoLensOffset;

bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// A mosaic of values in [1000, 1100): nothing in it is bright enough to be repaired.
cv::Mat quietMosaic(int rows, int cols, unsigned seed) {
    std::mt19937 random(seed);
    cv::Mat m(rows, cols, CV_16UC1);
    for (int i = 0; i < rows; ++i)
        for (int x = 0; x < cols; ++x) m.at<uint16_t>(i, x) = static_cast<uint16_t>(1000 + random() % 100);
    return m;
}

TEST(RawMosaic, BrightSamplesTakeTheRoundedMeanOfTheirNeighbours) {
    // Pattern 1: green at odd columns of even rows, so (2, 3) is green with its diagonal
    // neighbours at (1, 2), (1, 4), (3, 2) and (3, 4); (0, 1) borrows row 1 above itself.
    struct Case {
        int row, col;
        uint16_t centre, n0, n1, n2, n3;
        uint16_t expected;
    };
    const Case cases[] = {
        {2, 3, 1000, 600, 600, 600, 600, 600},   // 1000 / 1.6 = 625 is above them all
        {2, 3, 1000, 630, 600, 600, 600, 1000},  // one neighbour above 625
        {2, 3, 1000, 625, 600, 600, 600, 1000},  // exactly 625: the test is strict
        {2, 3, 2000, 601, 600, 600, 600, 600},   // means round to nearest, halves up
        {2, 3, 2000, 602, 600, 600, 600, 601},
        {0, 1, 1000, 600, 600, 600, 600, 600},  // at the border the lower row serves above too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "(" << c.row << ", " << c.col << ") " << c.centre << " among " << c.n0
                                          << ", " << c.n1 << ", " << c.n2 << ", " << c.n3);
        cv::Mat s(8, 8, CV_16UC1, cv::Scalar::all(600));
        s.at<uint16_t>(c.row, c.col) = c.centre;
        const int up = c.row == 0 ? 1 : c.row - 1, down = c.row + 1;
        if (c.row > 0) {
            s.at<uint16_t>(up, c.col - 1) = c.n0;
            s.at<uint16_t>(up, c.col + 1) = c.n1;
        }
        s.at<uint16_t>(down, c.col - 1) = c.n2;
        s.at<uint16_t>(down, c.col + 1) = c.n3;
        cv::Mat a, g, b;
        ASSERT_TRUE(splitRawWithFixBadPixels(s, a, g, b, 1, 1.6f));
        EXPECT_EQ(g.at<uint16_t>(c.row, c.col), c.expected);
    }
    // A bright colour sample is tested against the same colour two samples away.
    cv::Mat s(8, 8, CV_16UC1, cv::Scalar::all(600));
    s.at<uint16_t>(2, 2) = 3000;  // pattern 1: C0 at (even row, even column), into plane B
    cv::Mat a, g, b;
    ASSERT_TRUE(splitRawWithFixBadPixels(s, a, g, b, 1, 1.6f));
    EXPECT_EQ(b.at<uint16_t>(1, 1), 600);
}

TEST(RawMosaic, FixedPatternRepairDropsTheRemainder) {
    cv::Mat padded(9, 9, CV_16UC1, cv::Scalar::all(600));
    padded.at<uint16_t>(4, 4) = 2000;  // a red site: its same-colour neighbours two away
    padded.at<uint16_t>(2, 4) = 601;
    padded.at<uint16_t>(4, 6) = 602;
    fixBadPixels(padded, 1.6f, 3);
    EXPECT_EQ(padded.at<uint16_t>(4, 4), 600);  // 2403 / 4
}

TEST(RawMosaic, SplitAndMergeGiveBackEveryUnrepairedSample) {
    const cv::Mat source = quietMosaic(12, 16, 3);
    for (const int code : {0, 1, 2, 3}) {
        SCOPED_TRACE(::testing::Message() << "pattern " << code);
        cv::Mat a, g, b;
        ASSERT_TRUE(splitRawWithFixBadPixels(source, a, g, b, code, 1.6f));
        EXPECT_EQ(g.size(), cv::Size(16, 12));
        EXPECT_EQ(a.size(), cv::Size(8, 6));
        cv::Mat merged(12, 16, CV_16UC1, cv::Scalar::all(0));
        ASSERT_TRUE(mergeRaw(a, g, b, merged, code));
        EXPECT_TRUE(same(merged, source));
        // Merging into the green plane itself gives the same.
        ASSERT_TRUE(mergeRaw(a, g, b, g, code));
        EXPECT_TRUE(same(g, source));
        // Planes A and B hold the same colour whatever the code: with codes 0 and 1 C0 goes to B.
        const int gOffset = (code == 1 || code == 2) ? 1 : 0;
        const bool c0ToA = code >= 2;
        EXPECT_EQ((c0ToA ? a : b).at<uint16_t>(2, 3), source.at<uint16_t>(4, 2 * 3 + 1 - gOffset));
        EXPECT_EQ((c0ToA ? b : a).at<uint16_t>(2, 3), source.at<uint16_t>(5, 2 * 3 + gOffset));
    }
    // Code 7 lays out and merges like code 3.
    cv::Mat a3, g3, b3, a7, g7, b7;
    splitRawWithFixBadPixels(source, a3, g3, b3, 3, 1.6f);
    splitRawWithFixBadPixels(source, a7, g7, b7, 7, 1.6f);
    EXPECT_TRUE(same(a3, a7) && same(g3, g7) && same(b3, b7));
    cv::Mat m3(12, 16, CV_16UC1), m7(12, 16, CV_16UC1);
    mergeRaw(a3, g3, b3, m3, 3);
    mergeRaw(a3, g3, b3, m7, 7);
    EXPECT_TRUE(same(m3, m7));
    // The fixed-pattern pair round-trips too.
    cv::Mat green, red, blue, joined(12, 16, CV_16UC1);
    ASSERT_TRUE(splitRaw(source, green, red, blue, 4));
    ASSERT_TRUE(joinRaw(green, red, blue, joined, 4));
    EXPECT_TRUE(same(joined, source));
}

TEST(RawMosaic, OddLastRowAndColumnAreDropped) {
    const cv::Mat source = quietMosaic(13, 17, 5);
    cv::Mat a, g, b;
    ASSERT_TRUE(splitRawWithFixBadPixels(source, a, g, b, 2, 1.6f));
    EXPECT_EQ(g.size(), cv::Size(16, 12));
    EXPECT_EQ(b.size(), cv::Size(8, 6));
    cv::Mat merged(12, 16, CV_16UC1);
    ASSERT_TRUE(mergeRaw(a, g, b, merged, 2));
    EXPECT_TRUE(same(merged, source(cv::Rect(0, 0, 16, 12))));
}

TEST(RawMosaic, UnusableMosaicsAndOutputsAreRefusedBeforeAnyWork) {
    struct Case {
        const char* what;
        cv::Mat mosaic;
        cv::Size output;
        int outputType;
    };
    const Case cases[] = {
        {"8-bit mosaic", cv::Mat(8, 8, CV_8UC1, cv::Scalar::all(1)), {8, 8}, CV_16UC1},
        {"two channels", cv::Mat(8, 8, CV_16UC2, cv::Scalar::all(1)), {8, 8}, CV_16UC1},
        {"3 rows", cv::Mat(3, 8, CV_16UC1, cv::Scalar::all(1)), {8, 8}, CV_16UC1},
        {"3 columns", cv::Mat(8, 3, CV_16UC1, cv::Scalar::all(1)), {8, 8}, CV_16UC1},
        {"odd output rows", cv::Mat(8, 8, CV_16UC1, cv::Scalar::all(1)), {8, 7}, CV_16UC1},
        {"odd output columns", cv::Mat(8, 8, CV_16UC1, cv::Scalar::all(1)), {7, 8}, CV_16UC1},
        {"8-bit output", cv::Mat(8, 8, CV_16UC1, cv::Scalar::all(1)), {8, 8}, CV_8UC1},
    };
    TemplateBlenderRaw blender;
    blender.setBlendType(13);
    ASSERT_EQ(blender.setup(TwoLensOffset(400, 200, 4)), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cv::Mat out(c.output, c.outputType, cv::Scalar::all(77));
        const cv::Mat before = out.clone();
        const bool mosaicBad = c.mosaic.type() != CV_16UC1 || c.mosaic.rows < 4 || c.mosaic.cols < 4;
        std::string log = CaptureAll([&] { EXPECT_EQ(blender.blendImage(c.mosaic, out), -1); });
        EXPECT_EQ(vel_testing::CountOf(log, " E "), 1u) << log;
        EXPECT_TRUE(same(out, before));
        if (mosaicBad) {
            cv::Mat a(1, 1, CV_8UC1), g, b;
            log = CaptureAll([&] { EXPECT_FALSE(splitRawWithFixBadPixels(c.mosaic, a, g, b, 1, 1.6f)); });
            EXPECT_FALSE(log.empty());
            EXPECT_EQ(a.size(), cv::Size(1, 1));
            EXPECT_TRUE(g.empty());
        } else {
            cv::Mat a(4, 4, CV_16UC1), g(c.output.height, c.output.width, CV_16UC1), b(4, 4, CV_16UC1);
            log = CaptureAll([&] { EXPECT_FALSE(mergeRaw(a, g, b, out, 1)); });
            EXPECT_FALSE(log.empty());
            EXPECT_TRUE(same(out, before));
        }
    }
}

TEST(RawMosaic, BlendReturnsTheStatusWord) {
    TemplateBlenderRaw blender;
    blender.setBlendType(13);
    ASSERT_EQ(blender.setup(TwoLensOffset(400, 200, 4)), 0);
    const cv::Mat mosaic = quietMosaic(400, 200, 9);
    cv::Mat out(100, 200, CV_16UC1, cv::Scalar::all(0));
    EXPECT_EQ(blender.blendImage(mosaic, out), 0);
    double low = 0, high = 0;
    cv::minMaxLoc(out, &low, &high);
    EXPECT_GE(low, 900);  // every site written, from the 1000 .. 1099 of the mosaic
    EXPECT_LE(high, 1100);
    blender.takeStatus();
    EXPECT_EQ(blender.blendImage(mosaic, out), -1);
}

}  // namespace
}  // namespace vel
