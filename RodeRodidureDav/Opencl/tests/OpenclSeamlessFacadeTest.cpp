// The facade's OpenCL codes against the CPU codes on frames with seam parallax, and their
// refusals, with a device and without one.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>

#include "BlenderBGR/SeamlessBlenderBGR.h"
#include "LogCapture.h"
#include "BlenderProbe.h"
#include "OpenclFixtures.h"
#include "SeamlessBlender.h"
#include "SeamlessBlender/BlenderBGR/OpenclSeamlessBlenderBGR.h"
#include "SeamlessBlender/BlenderRaw/OpenclSeamlessBlenderRaw.h"
#include "SeamlessFacadeFixture.h"
#include "SeamlessFootage.h"
#include "SeamlessProbe.h"

namespace vel {
namespace {

using namespace vel_testing;
using vel_testing::CaptureLog;
using vel_testing::CountOf;
using vel_testing::LogLevel;

using vel_testing::kOutH;
using vel_testing::kOutW;

// The blends of every code against the scene are in the typed facade test.
class OpenclSeamlessFacade : public vel_testing::FacadeFixture {};

TEST_F(OpenclSeamlessFacade, RefusalsReturnMinusOneAndWriteNothing) {
    VEL_REQUIRE_OPENCL();
    // Before init, an offset of one lens, an empty list.
    OpenclSeamlessBlenderBGR fresh;
    cv::UMat out(kOutH, kOutW, CV_8UC3, cv::Scalar::all(9));
    const cv::UMat frame = Device(footage_->Frame());
    // Three calls come before init, then an init that fails, then a blend after that failure,
    // which must still be refused. Each must give -1, and together they must log at least five
    // error lines.
    std::string log = vel_testing::CaptureAll([&] {
        EXPECT_EQ(fresh.blendImage(frame, out), -1);
        EXPECT_EQ(fresh.blendFrame(frame, out), -1);
        EXPECT_EQ(fresh.setImage(frame), -1);
        EXPECT_EQ(fresh.init("1_98_100_100_0_0_0_200_200_4"), -1);
        EXPECT_EQ(fresh.blendImage(frame, out), -1);
    });
    EXPECT_GE(CountOf(log, " E "), 5u) << log;
    const auto facade = make(7);
    std::vector<cv::UMat> none, outs{cv::UMat(kOutH, kOutW, CV_8UC1, cv::Scalar::all(9))};
    log = vel_testing::CaptureAll([&] { EXPECT_EQ(facade->blendImage(none, outs), -1); });
    EXPECT_NE(log.find("nothing matched"), std::string::npos) << log;
    // Counts cannot be negative, so a sum of 0 means that neither output was touched.
    EXPECT_EQ(cv::countNonZero(Host(out).reshape(1) != 9) + cv::countNonZero(Host(outs[0]) != 9), 0);

    // Without a matched image the blend is the interface's: one INFO line and 0.
    {
        // The line looked for is logged at INFO, so the level has to let it through.
        LogLevel info("INFO");
        // The start value -7 shows that the 0 comes from the call.
        int result = -7;
        const auto logged = CaptureLog([&] { result = facade->blendImageWithNotSetImage(none, outs); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(CountOf(logged.out, "not supported blendImage type"), 1u) << logged.out;
    }

    // The raw code refuses what its template blender refuses.
    const auto raw = std::make_unique<SeamlessBlender>(15);
    raw->setOutputSize(kOutW, kOutH);
    ASSERT_EQ(raw->init(footage_->OffsetText()), 0);
    cv::UMat raw16(kOutH, kOutW, CV_16UC1, cv::Scalar::all(9));
    // The inputs are a mosaic of odd width, one of 8 bits and one of 3 rows by 4 columns. The
    // facade reports -1 for each, although the raw blender itself answers an odd width with -5.
    for (const cv::Mat& bad :
         {cv::Mat(640, 1279, CV_16UC1, cv::Scalar::all(100)), cv::Mat(640, 1280, CV_8UC1), cv::Mat(3, 4, CV_16UC1)}) {
        log = vel_testing::CaptureAll([&] { EXPECT_EQ(raw->blendImage(Device(bad), raw16), -1); });
        EXPECT_NE(log.find("nothing blended"), std::string::npos);
    }
    EXPECT_EQ(cv::countNonZero(Host(raw16) != 9), 0);
}

// The lenses' disagreement over the blend band with the maps the blender holds.
double LensDisagreement(SeamlessBlenderBase& blender, const cv::Mat& grey, int W, int H) {
    cv::Mat leftMap, rightMap, leftAlpha;
    cv::UMat l, r, a;
    // The maps are read as they stand at the moment of the call, so calls before and after a blend
    // can give different results for the same picture.
    blender.getLeftMap(l);
    blender.getRightMap(r);
    blender.getLeftAlpha(a);
    l.copyTo(leftMap);
    r.copyTo(rightMap);
    a.copyTo(leftAlpha);
    return vel_testing::LensDisagreement(grey, leftMap, rightMap, leftAlpha, W, H);
}

TEST(OpenclSeamlessParallax, MatchesTheCpuCodeAtFullSizeAndHalvesTheDisagreementAtAThird) {
    VEL_REQUIRE_OPENCL();
    LogLevel quiet("WARNING");
    vel_testing::FootageOptions options;
    options.width = 1280;
    options.parallaxDegrees = 2.0;
    const vel_testing::SeamlessFootage footage(options);
    const cv::Mat& frame = footage.Frame();
    const cv::Mat grey = vel_testing::Grey(frame);
    ::testing::internal::CaptureStdout();
    // Mode 2 is held against the CPU result pixel by pixel; mode 0 is judged by how much the blend
    // brings the two lenses together.
    for (const int scale : {2, 0}) {
        SCOPED_TRACE(::testing::Message() << "scale mode " << scale);
        SeamlessBlenderBGR cpu;
        OpenclSeamlessBlenderBGR gpu;
        cpu.setBlenderType(0);
        gpu.setBlenderType(2);
        for (SeamlessBlenderBase* b :
             {static_cast<SeamlessBlenderBase*>(&cpu), static_cast<SeamlessBlenderBase*>(&gpu)}) {
            b->setOutputSize(kOutW, kOutH);
            b->setScaleMode(scale);
            ASSERT_EQ(b->init(footage.OffsetText()), 0);
        }
        // This has to be measured after init, which provides the maps, and before blendImage,
        // which changes them.
        const double before = LensDisagreement(gpu, grey, kOutW, kOutH);
        cv::Mat expected(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0));
        cv::UMat out(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0));
        ASSERT_EQ(cpu.blendImage(frame, expected), 0);
        ASSERT_EQ(gpu.blendImage(Device(frame), out), 0);
        const double after = LensDisagreement(gpu, grey, kOutW, kOutH);
        if (scale == 2) {
            cv::Mat diff, largest;
            cv::absdiff(Host(out), expected, diff);
            // The difference becomes one row per pixel with three columns, and the reduction keeps
            // each row's largest. A pixel off by (0, 3, 1) thus counts once, with 3.
            cv::reduce(diff.reshape(1, static_cast<int>(diff.total())), largest, 1, cv::REDUCE_MAX);
            const int far = cv::countNonZero(largest > 2);
            // At most one pixel in a hundred may differ by more than 2 levels.
            EXPECT_LE(far, static_cast<int>(diff.total() / 100)) << "pixels beyond 2 levels of the CPU code";
        } else {
            // The footage must show a clear disagreement first, or halving it would prove nothing.
            // From 10, for example, the blend has to reach 5 or less.
            EXPECT_GT(before, 4.0);
            EXPECT_LE(after, 0.5 * before) << "before " << before << ", after " << after;
        }
    }
    ::testing::internal::GetCapturedStdout();
}

// Exit code: 0 when every OpenCL code refused to blend and wrote nothing, else the failed code.
int RunWithoutDevice() {
    // A device that is still in use would make the refusals below meaningless, so this ends with a
    // code of its own.
    if (cv::ocl::useOpenCL()) return 1;
    const cv::Mat frame(160, 320, CV_8UC3, cv::Scalar::all(40));
    for (const int code : {2, 7, 11, 15}) {
        SeamlessBlender facade(code);
        facade.setOutputSize(64, 32);
        // The failures have separate ranges: 100 + code for init, the code itself for a wrong
        // result, 50 + code for a written output. An exit status of 57 therefore means that code 7
        // wrote something.
        if (facade.init(vel_testing::TwoLensOffset(320, 160, 4)) != 0) return 100 + code;
        // Code 15 takes a single-channel 16-bit mosaic, taller than wide (320 rows by 160
        // columns); the others take the colour frame of 160 rows by 320 columns.
        const cv::Mat input = code == 15 ? cv::Mat(320, 160, CV_16UC1, cv::Scalar::all(600)) : frame;
        cv::UMat out(32, 64, code == 15 ? CV_16UC1 : CV_8UC3, cv::Scalar::all(77));
        // UMat falls back to host memory when OpenCL is off, so the copies to and from it still
        // work here.
        cv::UMat in = Device(input);
        // Codes 7 and 11 go through the list interface. The list holds a header that shares out's
        // buffer, so the check on out below covers a write made through the list.
        const int result = code == 2 || code == 15
                               ? facade.blendImage(in, out)
                               : facade.blendImage(std::vector<cv::UMat>{in}, std::vector<cv::UMat>{out});
        if (result != -1) return code;
        if (cv::countNonZero(Host(out).reshape(1) != 77) != 0) return 50 + code;
    }
    return 0;
}

TEST(OpenclSeamlessWithoutDevice, TheFourCodesReturnMinusOneAndWriteNothing) {
    // The function runs in the child process and its return value becomes the exit status, so the
    // status the test reports on failure tells which step and code failed.
    VEL_EXPECT_ZERO_WITHOUT_DEVICE(RunWithoutDevice);
}

}  // namespace
}  // namespace vel
