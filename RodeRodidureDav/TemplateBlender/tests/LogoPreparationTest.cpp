// The logo each CPU blender keeps, by its frames' planes.
#include <memory>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "BlenderBGR/TemplateBlenderBGR.h"
#include "BlenderNV12/TemplateBlenderNV12.h"
#include "BlenderProbe.h"
#include "BlenderRaw/TemplateBlenderRaw.h"
#include "BlenderYUV420P/TemplateBlenderYUV420P.h"
#include "LogCapture.h"

namespace vel {
namespace {

using vel_testing::CaptureAll;
using vel_testing::TemplateBlenderProbe;

// Gives the largest absolute difference of a sample in any channel from `v`, so 0.0 means that the
// whole matrix holds exactly that value; a plane of 90s with one 93 in it gives 3.0.
double maxDifference(const cv::Mat& m, double v) {
    return cv::norm(m, cv::Mat(m.size(), m.type(), cv::Scalar::all(v)), cv::NORM_INF);
}

// A 100 x 200 logo of `channels` channels, each sample `value`; a fourth channel is 0 in the
// left half and 255 in the right.
cv::Mat logoOf(int channels, int value) {
    cv::Mat logo(100, 200, CV_8UC(channels), cv::Scalar::all(value));
    if (channels == 4) {
        // The alpha is written through split planes because setTo on the merged matrix would fill
        // all four channels. colRange shares the plane's data, so columns 100 to 199 are set in
        // place before the merge.
        std::vector<cv::Mat> planes;
        cv::split(logo, planes);
        planes[3].setTo(0);
        planes[3].colRange(100, 200).setTo(255);
        cv::merge(planes, logo);
    }
    return logo;
}

// The same three probes take the 1, 3 and 4 channel logos in turn, so the size checks also show
// that a new logo replaces the old one: a blender that appended would hold two BGR planes on the
// second pass.
TEST(LogoPreparation, EachBlenderKeepsTheLogoInItsFramesPlanes) {
    TemplateBlenderProbe<TemplateBlenderBGR> bgr;
    TemplateBlenderProbe<TemplateBlenderNV12> nv12;
    TemplateBlenderProbe<TemplateBlenderYUV420P> yuv;
    for (const int channels : {1, 3, 4}) {
        SCOPED_TRACE(::testing::Message() << channels << " channels");
        const cv::Mat logo = logoOf(channels, 90);
        bgr.setLogoImage(logo);
        nv12.setLogoImage(logo);
        yuv.setLogoImage(logo);
        // The sizes are asserted, not just expected, because the lines after them index into the
        // lists.
        ASSERT_EQ(bgr.logoPlanes.size(), 1u);
        ASSERT_EQ(bgr.logoAlphas.size(), 1u);
        EXPECT_EQ(bgr.logoPlanes[0].type(), CV_8UC3);
        EXPECT_EQ(maxDifference(bgr.logoPlanes[0], 90), 0.0);
        EXPECT_EQ(bgr.logoAlphas[0].type(), CV_8UC1);
        // cv::Size is width first, so 100 rows by 200 columns is Size(200, 100).
        EXPECT_EQ(bgr.logoAlphas[0].size(), cv::Size(200, 100));
        // Only the BGR blender takes the fourth channel as its alpha.
        EXPECT_EQ(bgr.logoAlphas[0].at<uint8_t>(50, 10), channels == 4 ? 0 : 255);
        // Row 50, column 150 lies in the opaque right half, while column 10 above lies in the
        // transparent left half.
        EXPECT_EQ(bgr.logoAlphas[0].at<uint8_t>(50, 150), 255);

        ASSERT_EQ(nv12.logoPlanes.size(), 2u);
        ASSERT_EQ(nv12.logoAlphas.size(), 2u);
        EXPECT_EQ(nv12.logoPlanes[0].type(), CV_8UC1);
        EXPECT_EQ(nv12.logoPlanes[1].type(), CV_8UC2);
        // The interleaved chroma plane still has the logo's full size here, not the half size of
        // NV12 frame chroma.
        EXPECT_EQ(nv12.logoPlanes[1].size(), cv::Size(200, 100));
        // Grey 90 must stay 90 in luma, which pins a full-range conversion: a 16 to 235 range
        // would give about 93.
        EXPECT_EQ(maxDifference(nv12.logoPlanes[0], 90), 0.0);
        EXPECT_EQ(maxDifference(nv12.logoPlanes[1], 128), 0.0);  // grey: neutral chroma

        ASSERT_EQ(yuv.logoPlanes.size(), 3u);
        ASSERT_EQ(yuv.logoAlphas.size(), 3u);
        EXPECT_EQ(maxDifference(yuv.logoPlanes[0], 90), 0.0);
        for (int p : {1, 2}) {
            EXPECT_EQ(yuv.logoPlanes[p].size(), cv::Size(200, 100));
            EXPECT_EQ(maxDifference(yuv.logoPlanes[p], 128), 0.0);
        }
        // With four channels the logo's own alpha is 0 on the left, yet these masks must be 255
        // throughout.
        for (const auto* alphas : {&nv12.logoAlphas, &yuv.logoAlphas})
            for (const cv::Mat& a : *alphas) EXPECT_EQ(maxDifference(a, 255), 0.0);
    }
}

TEST(LogoPreparation, UnusableLogosKeepThePreviousOne) {
    TemplateBlenderProbe<TemplateBlenderBGR> bgr;
    TemplateBlenderProbe<TemplateBlenderNV12> nv12;
    TemplateBlenderProbe<TemplateBlenderYUV420P> yuv;
    const cv::Mat logo = logoOf(3, 90);
    bgr.setLogoImage(logo);
    nv12.setLogoImage(logo);
    yuv.setLogoImage(logo);
    // The second matrix is default-built: it reports one channel, so it is its emptiness, not its
    // channel count, that makes it unusable.
    for (const cv::Mat& bad : {cv::Mat(10, 10, CV_8UC2, cv::Scalar::all(1)), cv::Mat()}) {
        SCOPED_TRACE(::testing::Message() << bad.channels() << " channels, empty " << bad.empty());
        const std::string log = CaptureAll([&] {
            bgr.setLogoImage(bad);
            nv12.setLogoImage(bad);
            yuv.setLogoImage(bad);
        });
        if (!bad.empty()) {
            // Three matches means one line from each blender, so one that stays silent or logs
            // twice fails.
            EXPECT_EQ(vel_testing::CountOf(log, "setLogoImage channels = 2, not supported!"), 3u) << log;
        } else {
            EXPECT_EQ(vel_testing::CountOf(log, "empty logo"), 3u) << log;
        }
        // Equal data pointers show that the BGR blender still holds the caller's own three-channel
        // matrix, shared and not copied.
        EXPECT_EQ(bgr.logoPlanes[0].data, logo.data);
        EXPECT_EQ(nv12.logoPlanes.size(), 2u);
        EXPECT_EQ(maxDifference(yuv.logoPlanes[0], 90), 0.0);
    }
    // Raw frames carry no logo.
    TemplateBlenderProbe<TemplateBlenderRaw> raw;
    raw.setLogoImage(logo);
    EXPECT_TRUE(raw.logoPlanes.empty());
}

TEST(LogoPreparation, MasksDerivedFromThePlanesChannels) {
    TemplateBlenderProbe<TemplateBlenderImpl> b;
    // One and three channels give a mask of 255, four channels give the logo's own alpha, and the
    // 16-bit plane gives an empty mask.
    b.storeLogoImagesFromChannels(
        std::vector<cv::Mat>{logoOf(1, 9), logoOf(3, 9), logoOf(4, 9), cv::Mat(4, 4, CV_16UC1)});
    ASSERT_EQ(b.logoAlphas.size(), 4u);
    EXPECT_EQ(maxDifference(b.logoAlphas[0], 255), 0.0);
    EXPECT_EQ(maxDifference(b.logoAlphas[1], 255), 0.0);
    EXPECT_EQ(b.logoAlphas[2].at<uint8_t>(50, 10), 0);
    EXPECT_EQ(b.logoAlphas[2].at<uint8_t>(50, 150), 255);
    // The empty entry keeps its place in the list, so mask i still belongs to plane i.
    EXPECT_TRUE(b.logoAlphas[3].empty());
}

}  // namespace
}  // namespace vel
