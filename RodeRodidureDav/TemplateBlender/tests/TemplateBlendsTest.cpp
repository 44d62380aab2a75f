// Blend variants, their choice by the settings, rounding, the logo band, the status word and the
// refusals of unusable planes.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderNV12/TemplateBlenderNV12.h"
#include "BlenderProbe.h"
#include "BlenderYUV420P/TemplateBlenderYUV420P.h"
#include "LogCapture.h"

namespace vel {
namespace {

using vel_testing::CaptureAll;
using vel_testing::TemplateBlenderProbe;
using vel_testing::TwoLensOffset;

// A blender over a 64 x 32 template whose matrices the tests replace: both lenses everywhere,
// each reading the middle of its own constant lens image.
struct Mixer : TemplateBlenderProbe<TemplateBlenderImpl> {
    Mixer() {
        setPanoramaSize(64, 32);
        // A constructor cannot hold a fatal assertion, hence EXPECT. Setup has to come first
        // because it creates the matrices; the setTo calls then overwrite their contents and keep
        // size and type.
        EXPECT_EQ(setup(TwoLensOffset(400, 200, 4)), 0);
        lensMask.setTo(3);
        fisheyeMap.setTo(cv::Scalar(0.5, 0.5));
    }
    void setAlphas(float a0, float a1) {
        // Lens 0's weights fill the upper 32 rows and lens 1's the lower 32. The mask carries bit
        // 1 for lens 0 and bit 2 for lens 1, so it must follow the weights: (0.5, 0.5) gives 3,
        // (1, 0) gives 1 and (0, 0) gives 0.
        alphas.rowRange(0, 32).setTo(a0);
        alphas.rowRange(32, 64).setTo(a1);
        lensMask.setTo((a0 > 0 ? 1 : 0) | (a1 > 0 ? 2 : 0));
    }
    int plain(const std::vector<cv::Mat>& images, cv::Mat& out) {
        // The empty matrix stands where a rotation would go. The numbers are the template's width
        // and height, two lenses and eight threads.
        return alphaBlend(images, out, fisheyeMap, alphas, lensMask, directionMap, cv::Mat(), 64, 32, 2, 8);
    }
    // Without a logo image this runs the logo variant on the lens images alone, which lets the
    // rounding test compare it directly with the plain variant.
    int logo(const std::vector<cv::Mat>& images, cv::Mat& out, const cv::Mat& logoImage = cv::Mat(),
             const cv::Mat& logoAlpha = cv::Mat()) {
        return alphaBlendLogo(images, out, fisheyeMap, alphas, cv::Mat(), lensMask, directionMap, cv::Mat(), logoImage,
                              logoAlpha, 64, 32, 2, 8);
    }
};

// The largest difference of any sample from v.
double maxDifference(const cv::Mat& m, double v) {
    // The infinity norm covers all channels, so a result of 0.0 proves that every sample equals v.
    // This is how the tests check both a uniform result and an output still holding its fill value
    // of 77.
    return cv::norm(m, cv::Mat(m.size(), m.type(), cv::Scalar::all(v)), cv::NORM_INF);
}

std::vector<cv::Mat> constantLenses(int type, double v0, double v1) {
    return {cv::Mat(20, 40, type, cv::Scalar::all(v0)), cv::Mat(20, 40, type, cv::Scalar::all(v1))};
}

TEST(TemplateBlends, PlainBlendTruncatesAndTheLogoBlendRoundsToNearest) {
    struct Case {
        float a0, a1;
        double v0, v1;
        int plain, logo;  // stored values; -1: not checked
    };
    // The plain column fits adding 0.5 and dropping the fraction: 10.4 becomes 10.9 and is stored
    // as 10, 10.5 becomes 11. The logo column fits adding 0.5 and then rounding with ties to even:
    // 10.2 becomes 10.7 and gives 11, 10.0 becomes 10.5 and gives 10, while 11.0 becomes 11.5 and
    // gives 12.
    const Case cases[] = {
        {0.6f, 0.4f, 10, 11, 10, -1},  // 10.4
        {0.5f, 0.5f, 10, 11, 11, 11},  // 10.5
        {0.8f, 0.2f, 10, 11, 10, 11},  // 10.2
        {1.0f, 0.0f, 10, 11, 10, 10},  // 10.0
        {1.0f, 0.0f, 11, 11, 11, 12},  // 11.0
        {0.0f, 0.0f, 10, 11, 0, 0},    // no lens: 0 in every channel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "alphas " << c.a0 << ", " << c.a1 << " over " << c.v0 << ", " << c.v1);
        Mixer m;
        m.setAlphas(c.a0, c.a1);
        for (const int type : {CV_8UC1, CV_8UC2, CV_8UC3, CV_16UC1}) {
            // The fill of 77 differs from all expected values, so a row skipped by the split into
            // threads would show. It also proves that a pixel without a lens is written as 0
            // rather than left as it was.
            cv::Mat out(4, 10, type, cv::Scalar::all(77));  // 4 rows on 8 threads: the last band has them all
            m.plain(constantLenses(type, c.v0, c.v1), out);
            EXPECT_EQ(maxDifference(out, c.plain), 0.0) << "type " << type;
        }
        if (c.logo < 0) continue;
        // Fewer types than above, as the logo variant refuses single-channel 8-bit output.
        for (const int type : {CV_8UC3, CV_16UC1}) {
            cv::Mat out(4, 10, type, cv::Scalar::all(77));
            m.logo(constantLenses(type, c.v0, c.v1), out);
            EXPECT_EQ(maxDifference(out, c.logo), 0.0) << "type " << type;
        }
    }
}

TEST(TemplateBlends, ToneTablesAndTopBottomStereo) {
    Mixer m;
    m.setAlphas(1, 0);
    std::vector<cv::Vec3b> table(256);
    // The table is indexed by the sample and holds one result per channel, so an input of 10 turns
    // into (200, 20, 0). The three channels differ to expose a mixed-up channel order.
    for (int v = 0; v < 256; ++v) table[v] = cv::Vec3b(200, static_cast<uint8_t>(2 * v), 0);
    struct Case {
        size_t entries;
        cv::Vec3b expected;
    };
    // A table of 256 entries is applied; one of 255 cannot cover all sample values and is ignored,
    // leaving the blended 10 in each channel.
    for (const Case& c : {Case{256, cv::Vec3b(200, 20, 0)}, Case{255, cv::Vec3b(10, 10, 10)}}) {
        SCOPED_TRACE(::testing::Message() << c.entries << " table entries");
        const std::vector<cv::Vec3b> t0(table.begin(), table.begin() + static_cast<long>(c.entries));
        cv::Mat out(4, 10, CV_8UC3, cv::Scalar::all(77));
        m.alphaBlend(constantLenses(CV_8UC3, 10, 11), out, m.fisheyeMap, m.alphas, m.lensMask, t0, t0, m.directionMap,
                     cv::Mat(), 64, 32, 2, 8);
        EXPECT_EQ(out.at<cv::Vec3b>(2, 5), c.expected);
    }
    // Top/bottom: each lens writes its own sample into its half; layout 4 swaps the halves.
    m.setAlphas(1, 1);
    for (const int layoutCode : {0, 4}) {
        cv::Mat out(8, 10, CV_8UC1, cv::Scalar::all(77));
        m.alphaBlend3d(constantLenses(CV_8UC1, 10, 20), out, m.fisheyeMap, m.alphas, m.lensMask, m.directionMap,
                       cv::Mat(), 64, 32, 2, 8, layoutCode);
        EXPECT_EQ(maxDifference(out.rowRange(0, 4), layoutCode == 4 ? 20 : 10), 0.0) << layoutCode;
        EXPECT_EQ(maxDifference(out.rowRange(4, 8), layoutCode == 4 ? 10 : 20), 0.0) << layoutCode;
    }
}

TEST(TemplateBlends, UnusableOutputsAreRefusedAndLeftUntouched) {
    Mixer m;
    m.setAlphas(1, 0);
    struct Case {
        const char* variant;
        int rows, cols, type;
    };
    // An output is refused for its type or for having a single row; the type is accepted in the
    // one-row cases, so there the height alone decides. Both reasons lead to the same log text.
    const Case cases[] = {{"plain", 8, 8, CV_8UC4},   {"plain", 1, 8, CV_8UC1},  {"logo", 8, 8, CV_8UC1},
                          {"logo", 8, 8, CV_8UC4},    {"cube", 8, 12, CV_16UC1}, {"cube", 8, 12, CV_8UC4},
                          {"stereo", 8, 8, CV_16UC1}, {"stereo", 1, 8, CV_8UC1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.variant << " " << c.rows << " x " << c.cols << " type " << c.type);
        cv::Mat out(c.rows, c.cols, c.type, cv::Scalar::all(77));
        // The inputs share the output's type, so the refusal cannot come from a mismatch between
        // the two.
        const std::vector<cv::Mat> images = constantLenses(c.type, 10, 10);
        const std::string log = CaptureAll([&] {
            const std::string v = c.variant;
            if (v == "plain") m.plain(images, out);
            if (v == "logo") m.logo(images, out);
            if (v == "cube")
                m.alphaCubeBlendLogo(images, out, m.fisheyeMap, m.alphas, m.lensMask, m.directionMap, cv::Mat(),
                                     cv::Mat(), cv::Mat(), 64, 32, 2, 8);
            if (v == "stereo")
                m.alphaBlend3d_PanoLeftRight(images, out, cv::Mat(32, 64, CV_32F, cv::Scalar::all(1)), m.fisheyeMap,
                                             m.directionMap, cv::Mat(), 64, 32, 2, 0, 8);
        });
        EXPECT_NE(log.find("not supported outImage type!"), std::string::npos) << log;
        EXPECT_EQ(maxDifference(out, 77), 0.0);
    }
}

TEST(TemplateBlends, LogoCoversTheBottomBandOfTheTemplate) {
    // 800 x 400 template, logo 1000 x 100: L = 0.2, band from template row 320, scale 1.25. Output
    // pixel (row 360, column 399) has its centre at template position (399.5, 360.5 · 399/400), so
    // it reads the logo at (499.375, 49.499), truncated to (243, 49, 6); the blend adds 0.5 and
    // rounds ties to even. Output row 320 lies just above the band (template row 319.7), row 321
    // just inside it.
    TemplateBlenderProbe<TemplateBlenderImpl> b;
    // No panorama size is set, so setup's own 800 x 400 applies, and the row ranges below depend
    // on it: 0 to 399 for lens 0, 400 to 799 for lens 1.
    ASSERT_EQ(b.setup(TwoLensOffset(400, 200, 4)), 0);
    b.alphas.rowRange(0, 400).setTo(1);
    b.alphas.rowRange(400, 800).setTo(0);
    b.lensMask.setTo(1);
    b.fisheyeMap.setTo(cv::Scalar(0.5, 0.5));
    cv::Mat logo(100, 1000, CV_8UC3);
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 1000; ++c) logo.at<cv::Vec3b>(r, c) = cv::Vec3b(c % 256, r, 6);
    const std::vector<cv::Mat> images = constantLenses(CV_8UC3, 40, 40);
    for (const int opacity : {255, 0}) {
        SCOPED_TRACE(::testing::Message() << "logo alpha " << opacity);
        cv::Mat out(400, 800, CV_8UC3, cv::Scalar::all(0));
        b.alphaBlendLogo(images, out, b.fisheyeMap, b.alphas, cv::Mat(), b.lensMask, b.directionMap, cv::Mat(), logo,
                         cv::Mat(100, 1000, CV_8UC1, cv::Scalar::all(opacity)), 800, 400, 2, 8);
        // All three channels are ties once 0.5 is added: 243.5 goes to 244, 49.5 to 50 and 6.5 to
        // 6. With a logo alpha of 0 the lens value 40 becomes 40.5 and returns to 40.
        EXPECT_EQ(out.at<cv::Vec3b>(360, 399), opacity ? cv::Vec3b(244, 50, 6) : cv::Vec3b(40, 40, 40));
        // Row 321 sits at 321.5 * 399 / 400 = 320.7 in the template, 0.7 below the band's start,
        // which scales to 0.87 and so reads logo row 0.
        EXPECT_EQ(out.at<cv::Vec3b>(321, 0), opacity ? cv::Vec3b(0, 0, 6) : cv::Vec3b(40, 40, 40));
        EXPECT_EQ(out.at<cv::Vec3b>(320, 400), cv::Vec3b(40, 40, 40));
    }
}

// Lens 0's half of the frame holds `left`, lens 1's half `right`.
cv::Mat halves(int rows, int cols, int type, double left, double right) {
    cv::Mat m(rows, cols, type, cv::Scalar::all(left));
    // The column range is a view into m, so setTo changes m itself. The same helper serves chroma
    // planes, as lens 1 starts at half the columns there too.
    m.colRange(cols / 2, cols).setTo(cv::Scalar::all(right));
    return m;
}

TEST(TemplateBlends, SettingsChooseTheVariant) {
    const std::string offset = TwoLensOffset(400, 200, 4);
    // Pano mode 3 in an equirectangular output blends nothing.
    {
        TemplateBlenderBGR b;
        b.setBlendType(0);
        b.setBlendMode(3);
        ASSERT_EQ(b.setup(offset), 0);
        cv::Mat out(50, 100, CV_8UC3, cv::Scalar::all(77));
        // A mode that draws nothing still counts as success: the call returns 0 while the output
        // keeps its fill.
        EXPECT_EQ(b.blendImage(halves(200, 400, CV_8UC3, 10, 200), out), 0);
        EXPECT_EQ(maxDifference(out, 77), 0.0);
    }
    // Stereo: where the fade weight ends (the first column of each half, whose centre lies half a
    // pixel inside) the chroma plane of an NV12 frame is neutral grey, luma and BGR black, give or
    // take the little weight left there; in the middle of a half the lens shows.
    {
        TemplateBlenderNV12 b;
        b.setBlendMode(7);
        ASSERT_EQ(b.setup(offset), 0);
        // The output is 100 x 50 with one 50-column half per view, so the halves begin at luma
        // columns 0 and 50 and at chroma columns 0 and 25.
        std::vector<cv::Mat> out{cv::Mat(50, 100, CV_8UC1, cv::Scalar::all(77)),
                                 cv::Mat(25, 50, CV_8UC2, cv::Scalar::all(77))};
        EXPECT_EQ(
            b.blendImage(std::vector<cv::Mat>{halves(200, 400, CV_8UC1, 200, 200), halves(100, 200, CV_8UC2, 200, 200)},
                         out),
            0);
        // The limit of 2 leaves room for a weight of about one percent: 200 * 0.01 = 2. Chroma has
        // to fade to 128 instead, because 0 in both chroma channels would show as a strong colour
        // and not as black.
        EXPECT_LE(out[0].at<uint8_t>(25, 0), 2);
        EXPECT_LE(out[0].at<uint8_t>(25, 50), 2);
        for (const int c : {0, 25})
            for (int k = 0; k < 2; ++k) EXPECT_NEAR(out[1].at<cv::Vec2b>(12, c)[k], 128, 2) << c;
        EXPECT_EQ(out[0].at<uint8_t>(25, 25), 200);
        EXPECT_EQ(out[1].at<cv::Vec2b>(12, 12), cv::Vec2b(200, 200));
    }
    {
        TemplateBlenderBGR b;
        b.setBlendType(0);
        b.setBlendMode(7);
        ASSERT_EQ(b.setup(offset), 0);
        cv::Mat out(50, 100, CV_8UC3, cv::Scalar::all(77));
        EXPECT_EQ(b.blendImage(halves(200, 400, CV_8UC3, 200, 200), out), 0);
        EXPECT_LE(cv::norm(out.at<cv::Vec3b>(25, 0), cv::NORM_INF), 2.0);
        EXPECT_EQ(out.at<cv::Vec3b>(25, 25), cv::Vec3b(200, 200, 200));
    }
}

TEST(TemplateBlends, PlanarBlendersPaintTheLogoOnlyOnCubeMaps) {
    const std::string offset = TwoLensOffset(400, 200, 4);
    const cv::Mat white(50, 100, CV_8UC1, cv::Scalar::all(255));
    for (const int layout : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "layout " << layout);
        // Equirectangular 100 x 50, or a cube of 20-pixel faces whose face (0, 1) looks at the nadir.
        const cv::Size y = layout == 0 ? cv::Size(100, 50) : cv::Size(60, 40);
        // On the cube, (10, 30) is the middle of the first face in the lower row, the one facing
        // -Z. On the panorama, (50, 49) lies in the bottom row, and halving it in whole numbers
        // gives (25, 24), the last chroma row.
        const cv::Point nadir = layout == 0 ? cv::Point(50, 49) : cv::Point(10, 30);
        {
            TemplateBlenderNV12 b;
            b.setLayout(layout);
            ASSERT_EQ(b.setup(offset), 0);
            b.setLogoImage(white);
            std::vector<cv::Mat> out{cv::Mat(y, CV_8UC1, cv::Scalar::all(0)),
                                     cv::Mat(y / 2, CV_8UC2, cv::Scalar::all(0))};
            b.blendImage(std::vector<cv::Mat>{halves(200, 400, CV_8UC1, 50, 50), halves(100, 200, CV_8UC2, 60, 60)},
                         out);
            // On the cube the white logo replaces the lens at the nadir with luma 255 and neutral
            // chroma 128. On the panorama the lens values stay, although a logo has been set.
            EXPECT_EQ(out[0].at<uint8_t>(nadir), layout == 0 ? 50 : 255);
            EXPECT_EQ(out[1].at<cv::Vec2b>(nadir / 2), layout == 0 ? cv::Vec2b(60, 60) : cv::Vec2b(128, 128));
        }
        {
            TemplateBlenderYUV420P b;
            b.setBlendType(9);
            b.setLayout(layout);
            ASSERT_EQ(b.setup(offset), 0);
            b.setLogoImage(white);
            std::vector<cv::Mat> out{cv::Mat(y, CV_8UC1, cv::Scalar::all(0)),
                                     cv::Mat(y / 2, CV_8UC1, cv::Scalar::all(0)),
                                     cv::Mat(y / 2, CV_8UC1, cv::Scalar::all(0))};
            b.blendImage(std::vector<cv::Mat>{halves(200, 400, CV_8UC1, 50, 50), halves(100, 200, CV_8UC1, 60, 60),
                                              halves(100, 200, CV_8UC1, 70, 70)},
                         out);
            EXPECT_EQ(out[0].at<uint8_t>(nadir), layout == 0 ? 50 : 255);
            EXPECT_EQ(out[1].at<uint8_t>(nadir / 2), layout == 0 ? 60 : 128);
            EXPECT_EQ(out[2].at<uint8_t>(nadir / 2), layout == 0 ? 70 : 128);
        }
    }
}

TEST(TemplateBlends, TakenStatusStopsEquirectangularBlendsButNotCubeMaps) {
    const std::string offset = TwoLensOffset(400, 200, 4);
    for (const int layout : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "layout " << layout);
        TemplateBlenderBGR b;
        b.setBlendType(0);
        b.setLayout(layout);
        ASSERT_EQ(b.setup(offset), 0);
        EXPECT_EQ(b.takeStatus(), 0);
        // A 60 x 40 output suits both layouts, as a plain panorama or as three by two faces of 20
        // pixels.
        cv::Mat out(40, 60, CV_8UC3, cv::Scalar::all(77));
        EXPECT_EQ(b.blendImage(halves(200, 400, CV_8UC3, 10, 10), out), -1);
        // Blending a second time shows that a refused call does not give the status back. The cube
        // map returns -1 as well, even though its picture is filled.
        EXPECT_EQ(b.blendImage(halves(200, 400, CV_8UC3, 10, 10), out), -1);
        // The cube map is filled (a constant lens samples to 10, or 9 where the weights sum
        // just below 1 and the sampler truncates).
        if (layout == 0)
            EXPECT_EQ(maxDifference(out, 77), 0.0);
        else
            EXPECT_LE(maxDifference(out, 10), 1.0);
    }
}

TEST(TemplateBlends, StatusTakenDuringABlendStopsIt) {
    TemplateBlenderBGR b;
    b.setBlendType(0);
    ASSERT_EQ(b.setup(TwoLensOffset(400, 200, 4)), 0);
    const cv::Mat frame = halves(200, 400, CV_8UC3, 10, 10);
    cv::Mat out(400, 800, CV_8UC3, cv::Scalar::all(77));
    std::atomic<bool> started{false};
    int result = 0;
    std::thread blend([&] {
        started = true;
        // A taken status stays taken, so it does not matter which blend it falls into: that one or
        // the next returns -1 and ends the loop. Repeating up to 20 times gives the other thread
        // time to take it.
        for (int k = 0; k < 20 && result == 0; ++k) result = b.blendImage(frame, out);
    });
    while (!started) std::this_thread::yield();
    b.takeStatus();
    // The result is a plain int written by the other thread; the join must come before it is read,
    // as it orders the two accesses.
    blend.join();
    EXPECT_EQ(result, -1);
}

TEST(TemplateBlends, UnusableSetUpsAndPlaneListsBlendNothing) {
    // Three lenses: setup refuses, and the blender blends nothing.
    {
        TemplateBlenderBGR b;
        b.setBlendType(0);
        std::string log = CaptureAll([&] {
            EXPECT_EQ(b.setup("3_100_50_50_0_0_0_100_100_4_100_150_50_0_0_0_100_100_4_100_250_50_0_0_0_100_100_4_0"),
                      -1);
        });
        EXPECT_NE(log.find("only 1 or 2"), std::string::npos) << log;
        cv::Mat out(20, 40, CV_8UC3, cv::Scalar::all(77));
        // Blending after a refused setup is itself refused, with a log message and the output
        // untouched.
        log = CaptureAll([&] { EXPECT_EQ(b.blendImage(halves(100, 300, CV_8UC3, 10, 10), out), -1); });
        EXPECT_FALSE(log.empty());
        EXPECT_EQ(maxDifference(out, 77), 0.0);
    }
    TemplateBlenderYUV420P b;
    b.setBlendType(9);
    ASSERT_EQ(b.setup(TwoLensOffset(400, 200, 4)), 0);
    const std::vector<cv::Mat> frame{halves(200, 400, CV_8UC1, 50, 50), halves(100, 200, CV_8UC1, 60, 60),
                                     halves(100, 200, CV_8UC1, 70, 70)};
    struct Case {
        const char* what;
        std::vector<cv::Mat> out;
    };
    const Case cases[] = {
        {"two output planes",
         {cv::Mat(20, 40, CV_8UC1, cv::Scalar::all(77)), cv::Mat(10, 20, CV_8UC1, cv::Scalar::all(77))}},
        {"an empty plane",
         {cv::Mat(20, 40, CV_8UC1, cv::Scalar::all(77)), cv::Mat(), cv::Mat(10, 20, CV_8UC1, cv::Scalar::all(77))}},
    };
    // Copied because blendImage needs a list it may change, while the cases are const. The copies
    // share their pixels with the originals.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        const std::string log = CaptureAll([&] { EXPECT_EQ(b.blendImage(frame, c.out), -1); });
        EXPECT_FALSE(log.empty());
        // The usable planes of a refused list must keep their fill too, so the whole list has to
        // be checked before the first plane is written. The empty plane has no pixels to compare.
        for (const cv::Mat& plane : c.out)
            if (!plane.empty()) {
                EXPECT_EQ(maxDifference(plane, 77), 0.0);
            }
    }
}

TEST(TemplateBlends, NewAlphasApplyOnlyWhereTheLensShowedAtSetUp) {
    TemplateBlenderProbe<TemplateBlenderBGR> b;
    b.setBlendType(0);
    ASSERT_EQ(b.setup(TwoLensOffset(400, 200, 4)), 0);
    const cv::Mat before = b.alphas.clone();
    // Too few masks change nothing.
    const std::string log =
        CaptureAll([&] { b.setAlpha(std::vector<cv::Mat>{cv::Mat(10, 20, CV_32F, cv::Scalar(1))}); });
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(cv::norm(b.alphas, before, cv::NORM_INF), 0.0);
    // Both lenses at full weight everywhere: a half-size mask is resized into each block.
    b.setAlpha(
        std::vector<cv::Mat>{cv::Mat(200, 400, CV_32F, cv::Scalar(1)), cv::Mat(200, 400, CV_32F, cv::Scalar(1))});
    cv::Mat left;
    b.getLeftAlpha(left);
    EXPECT_EQ(left.size(), cv::Size(800, 400));
    EXPECT_EQ(maxDifference(left, 1), 0.0);
    // At +X only lens 0 had an alpha at set-up: lens 1 still does not count there, while in the
    // seam band both now mix equally.
    cv::Mat out(400, 800, CV_8UC3, cv::Scalar::all(0));
    // With the output at template size, column 0 looks at +X and column 200, a quarter of the
    // width, into the seam. Both weights are 1 there, and dividing by their sum gives (10 + 200) /
    // 2 = 105; without that division the sum of 210 would be stored.
    b.blendImage(halves(200, 400, CV_8UC3, 10, 200), out);
    EXPECT_EQ(out.at<cv::Vec3b>(200, 0), cv::Vec3b(10, 10, 10));
    EXPECT_EQ(out.at<cv::Vec3b>(200, 200), cv::Vec3b(105, 105, 105));
}

}  // namespace
}  // namespace vel
