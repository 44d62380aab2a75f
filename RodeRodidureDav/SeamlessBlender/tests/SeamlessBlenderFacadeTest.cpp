// The facade's CPU codes: the still export's sequence, the raw blender's refusals and time lines,
// the unsupported codes and the back-end probes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "BlenderRaw/SeamlessBlenderRaw.h"
#include "LogCapture.h"
#include "SeamlessBlender.h"
#include "SeamlessFacadeFixture.h"
#include "SeamlessFootage.h"
#include "SeamlessProbe.h"

namespace vel {
namespace {

using vel_testing::CaptureLog;
using vel_testing::CountOf;
using vel_testing::LogLevel;

using vel_testing::kBarRaw;
using vel_testing::kOutH;
using vel_testing::kOutW;
using vel_testing::kRawH;
using vel_testing::kRawW;

// The blends of every code against the scene are in the typed facade test beside the OpenCL
// blenders; here are the CPU codes' own cases.
class SeamlessFacade : public vel_testing::FacadeFixture {};

// The still export's sequence: pattern code, init, an optional rotation, then one blend of the
// mosaic into a zero-filled output of min x max rows and columns.
TEST_F(SeamlessFacade, RawCodeKeepsTheStillExportsSequence) {
    const cv::Mat stacked = vel_testing::Stacked(mosaicFootage_->Frame());
    for (const int pattern : {2, 3}) {
        SCOPED_TRACE(::testing::Message() << "pattern " << pattern);
        const cv::Mat mosaic = vel_testing::Mosaic12(stacked, pattern);
        const auto exportBlend = [&](const cv::Mat& rotation, cv::Mat& out) {
            const auto facade = std::make_shared<SeamlessBlender>(13);
            ASSERT_TRUE(facade->hasBlender());
            facade->setBayerPattern(pattern);
            EXPECT_EQ(facade->init(mosaicFootage_->OffsetText()), 0);
            if (!rotation.empty()) facade->setRotationMatrix(rotation);
            out = cv::Mat::zeros(std::min(kRawW, kRawH), std::max(kRawW, kRawH), CV_16UC1);
            EXPECT_EQ(facade->blendImage(mosaic, out), 0);
        };
        cv::Mat straight, turned;
        exportBlend(cv::Mat::eye(3, 3, CV_32F), straight);
        EXPECT_GE(
            vel_testing::PictureCompare::Psnr(straight, vel_testing::Mosaic12(*rawTruth_, pattern), *rawOutside_, 4095),
            kBarRaw);
        // A quarter turn about the vertical axis shifts the panorama by a quarter of its width.
        cv::Mat quarter = cv::Mat::eye(3, 3, CV_32F);
        quarter.at<float>(0, 0) = 0, quarter.at<float>(0, 1) = -1, quarter.at<float>(1, 0) = 1,
                             quarter.at<float>(1, 1) = 0;
        exportBlend(quarter, turned);
        double best = 0;
        for (const int shift : {kRawW / 4, 3 * kRawW / 4}) {
            cv::Mat shifted;
            cv::hconcat(straight.colRange(shift, kRawW), straight.colRange(0, shift), shifted);
            cv::Mat all(kRawH, kRawW, CV_8UC1, cv::Scalar::all(1));
            best = std::max(best, vel_testing::PictureCompare::Psnr(turned, shifted, all, 4095));
        }
        EXPECT_GE(best, 40.0);
    }
}

TEST_F(SeamlessFacade, RawBlenderRefusesBeforeSplittingAndLaysPlanesSideBySide) {
    struct RawProbe : SeamlessBlenderRaw {
        using SeamlessBlenderRaw::firstColourPlane;
        using SeamlessBlenderRaw::greenPlane;
        using SeamlessBlenderRaw::greenPlane8;
        using SeamlessBlenderRaw::secondColourPlane;
    } blender;
    blender.setBlenderType(13);
    blender.setOutputSize(kOutW, kOutH);
    blender.setScaleMode(0);
    ASSERT_EQ(blender.init(footage_->OffsetText()), 0);
    const cv::Mat mosaic = vel_testing::Mosaic12(vel_testing::Stacked(footage_->Frame()), 1);
    cv::Mat eightBit;
    mosaic.convertTo(eightBit, CV_8U, 1.0 / 16);
    struct Case {
        const char* name;
        cv::Mat input, output;
    };
    const Case cases[] = {
        {"8-bit mosaic", eightBit, cv::Mat(kOutH, kOutW, CV_16UC1, cv::Scalar::all(5))},
        {"odd output", mosaic, cv::Mat(kOutH - 1, kOutW, CV_16UC1, cv::Scalar::all(5))},
        {"8-bit output", mosaic, cv::Mat(kOutH, kOutW, CV_8UC1, cv::Scalar::all(5))},
        {"tiny mosaic", cv::Mat(3, 3, CV_16UC1, cv::Scalar::all(100)),
         cv::Mat(kOutH, kOutW, CV_16UC1, cv::Scalar::all(5))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat out = c.output.clone();
        int result = 0;
        const auto logged = CaptureLog([&] { result = blender.blendImage(c.input, out); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(CountOf(logged.err, " E "), 1u) << logged.err;
        EXPECT_EQ(cv::norm(out, c.output, cv::NORM_INF), 0.0);
        EXPECT_TRUE(blender.greenPlane.empty()) << "nothing was split";
    }

    // An odd row is dropped; the lenses end up side by side; 4095 and above read 255.
    const int rows = mosaic.rows + 1, cols = mosaic.cols;
    for (const int value : {4095, 5000}) {
        const cv::Mat flat(rows, cols, CV_16UC1, cv::Scalar::all(value));
        ASSERT_EQ(blender.setImage(flat), 0);
        EXPECT_EQ(blender.greenPlane.size(), cv::Size(2 * cols, rows / 2));
        EXPECT_EQ(blender.firstColourPlane.size(), cv::Size(cols, rows / 4));
        EXPECT_EQ(blender.secondColourPlane.size(), cv::Size(cols, rows / 4));
        ASSERT_EQ(blender.greenPlane8.type(), CV_8UC1);
        EXPECT_EQ(blender.greenPlane8.size(), cv::Size(2 * cols, rows / 2));
        EXPECT_EQ(cv::countNonZero(blender.greenPlane8 != 255), 0) << value;
    }
}

TEST_F(SeamlessFacade, TimeLinesOfTheBgrAndRawBlenders) {
    const auto bgr = make(0);
    cv::Mat out(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0));
    {
        LogLevel level("ERROR");
        const auto logged = CaptureLog([&] { bgr->blendImage(footage_->Frame(), out); });
        EXPECT_EQ(CountOf(logged.out, "vel::SeamlessBlenderBGR::setImage time:"), 1u) << logged.out;
        const auto frame = CaptureLog([&] { bgr->blendFrame(footage_->Frame(), out); });
        EXPECT_EQ(CountOf(frame.out, "vel::SeamlessBlenderBGR::setFrame time:"), 1u) << frame.out;
    }
    const auto raw = make(13);
    const cv::Mat mosaic = vel_testing::Mosaic12(vel_testing::Stacked(footage_->Frame()), 1);
    cv::Mat rawOut(kOutH, kOutW, CV_16UC1, cv::Scalar::all(0));
    {
        LogLevel level("WARNING");
        const auto logged = CaptureLog([&] { EXPECT_EQ(raw->blendImage(mosaic, rawOut), 0); });
        EXPECT_EQ(logged.out.find("time:"), std::string::npos) << logged.out;
        EXPECT_TRUE(logged.err.empty()) << logged.err;
    }
    {
        LogLevel level("INFO");
        const auto logged = CaptureLog([&] { EXPECT_EQ(raw->blendImage(mosaic, rawOut), 0); });
        EXPECT_EQ(CountOf(logged.out, "vel::SeamlessBlenderRaw::setImage time:"), 1u) << logged.out;
        EXPECT_EQ(CountOf(logged.out, "vel::SeamlessBlenderRaw::blendImage time:"), 1u) << logged.out;
    }
}

TEST(SeamlessFacadeCodes, UnsupportedCodesHoldNoBlenderAndRefuseEveryCall) {
    for (const int code : {1, 3, 5, 14, 16, -1}) {
        SCOPED_TRACE(::testing::Message() << "code " << code);
        std::unique_ptr<SeamlessBlender> facade;
        const auto logged = CaptureLog([&] { facade = std::make_unique<SeamlessBlender>(code); });
        EXPECT_FALSE(facade->hasBlender());
        EXPECT_EQ(CountOf(logged.err, "not support blender type"), 1u) << logged.err;
        EXPECT_EQ(CountOf(logged.err, " E "), 1u);
    }
    SeamlessBlender facade(14);
    cv::Mat in(8, 8, CV_8UC3, cv::Scalar::all(1)), out(8, 8, CV_8UC3, cv::Scalar::all(2));
    const std::vector<std::pair<int, std::function<int()>>> calls = {
        {-1, [&] { return facade.blendImage(in, out); }},
        {-1, [&] { return facade.blendFrame(in, out); }},
        {-1, [&] { return facade.blendImageWithNotSetImage(in, out); }},
        {-1, [&] { return facade.setImage(in); }},
        {-1, [&] { return facade.setFrame(in); }},
        {-1, [&] { return facade.takeStatus(); }},
        {-1, [&] { return facade.setColorAdjustEnabled(true); }},
        {0, [&] { return facade.init("2_1_2_3_0_0_0_1_2_3_0_0_0_8_4_1028"); }},
        {0, [&] { return facade.setScaleMode(1), 0; }},
        {0, [&] { return facade.getLeftMap(out), 0; }},
        {0, [&] { return facade.setRotationMatrix(cv::Mat::eye(3, 3, CV_32F)), 0; }},
    };
    for (size_t k = 0; k < calls.size(); ++k) {
        SCOPED_TRACE(k);
        int result = 7;
        const auto logged = CaptureLog([&] { result = calls[k].second(); });
        EXPECT_EQ(result, calls[k].first);
        EXPECT_EQ(CountOf(logged.err, " E "), 1u) << logged.err;
    }
    EXPECT_EQ(cv::countNonZero(out.reshape(1) != 2), 0);
}

TEST(SeamlessFacadeCodes, InitAnswersZeroAndTheRefusalShowsAtTheBlend) {
    SeamlessBlender facade(0);
    int result = -5;
    const auto logged = CaptureLog([&] { result = facade.init("1_78.4_80_80_0_0_0_160_160_1028"); });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(logged.err.empty());
    cv::Mat in(160, 320, CV_8UC3, cv::Scalar::all(1)), out(64, 128, CV_8UC3, cv::Scalar::all(2));
    CaptureLog([&] { result = facade.blendImage(in, out); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(cv::countNonZero(out.reshape(1) != 2), 0);
}

TEST(SeamlessFacadeProbes, CudaAndOpencl2ProbesAnswerFalseWithOneLineByLevel) {
    struct Probe {
        const char* line;
        std::function<bool()> call;
    };
    const Probe probes[] = {{"not define __USE_CUDA__", &SeamlessBlender::isCudaAvailable},
                            {"not define__USE_OPENCL2__", &SeamlessBlender::isOpencl2Available}};
    for (const Probe& p : probes) {
        for (const char* level : {"VERBOSE", "INFO", "WARNING", "ERROR"}) {
            SCOPED_TRACE(::testing::Message() << p.line << " at " << level);
            LogLevel set(level);
            bool answer = true;
            const auto logged = CaptureLog([&] { answer = p.call(); });
            EXPECT_FALSE(answer);
            const bool admitted = std::string(level) == "VERBOSE" || std::string(level) == "INFO";
            EXPECT_EQ(CountOf(logged.out, p.line), admitted ? 1u : 0u) << logged.out;
            EXPECT_TRUE(logged.err.empty());
        }
    }
}

// Run with OpenCV's OpenCL on PoCL's CPU device only: OpenCL is there, a GPU context is not.
TEST(SeamlessFacadeProbes, OpenclWithoutAGpuDeviceAnswersFalse) {
    bool answer = true;
    const auto logged = CaptureLog([&] { answer = SeamlessBlender::isOpenclAvailable(); });
    EXPECT_FALSE(answer);
    EXPECT_EQ(CountOf(logged.out, " have OpenCL ? :1"), 1u) << logged.out;
    EXPECT_EQ(CountOf(logged.err, "Failed creating the context...\n"), 1u) << logged.err;
}

TEST(SeamlessFacadeProbes, DeviceTextAlignsItsValuesAndCountsMebibytes) {
    const std::string text = openclDeviceText("Test GPU", true, false, "OpenCL C 1.2 ", 256, size_t(4) << 30);
    EXPECT_EQ(text,
              "\nGPU name:         Test GPU"
              "\navailable:        true"
              "\nimageSupport:     false"
              "\nOpenCL_C_Version: OpenCL C 1.2 "
              "\nmaxWorkGroupSize: 256"
              "\nglobalMemSize:    4096M");
    size_t start = 0;
    int labels = 0;
    while ((start = text.find('\n', start)) != std::string::npos) {
        const size_t colon = text.find(':', start);
        EXPECT_EQ(text.find_first_not_of(' ', colon + 1) - start, 19u) << text.substr(start, 20);
        ++start;
        ++labels;
    }
    EXPECT_EQ(labels, 6);
    EXPECT_NE(openclDeviceText("x", false, true, "", 1, (size_t(1) << 20) + 5).find("imageSupport:     true"),
              std::string::npos);
}

}  // namespace
}  // namespace vel
