// The facade's OpenCL codes end to end on generated frames (BGR, NV12, YUV 4:2:0 and 12-bit
// mosaics of every pattern), against the scene and against the CPU codes on frames with seam
// parallax, and their refusals.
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
#include "SeamlessFootage.h"
#include "SeamlessProbe.h"
#include "remap/ParallelRemap.h"

namespace vel {
namespace {

using namespace opencl_testing;
using seamless_testing::LogLevel;
using seamless_testing::MaskedMad;
using vel_testing::CaptureLog;
using vel_testing::CountOf;

constexpr int kOutW = 512, kOutH = 256;
constexpr int kRawW = 1024, kRawH = 512;
// The CPU codes' bars against the scene outside the seam band.
constexpr double kBar8 = 35.0, kBarRaw = 31.0;

std::vector<cv::UMat> Devices(const std::vector<cv::Mat>& planes) {
    std::vector<cv::UMat> d;
    for (const cv::Mat& m : planes) d.push_back(Device(m));
    return d;
}

class OpenclSeamlessFacade : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        seamless_testing::FootageOptions options;
        options.width = 1280;
        footage_ = new seamless_testing::SeamlessFootage(options);
        truth_ = new cv::Mat;
        outside_ = new cv::Mat;
        footage_->Truth(kOutW, kOutH, 10.0, *truth_, *outside_);
        options.width = 2560;
        mosaicFootage_ = new seamless_testing::SeamlessFootage(options);
        rawTruth_ = new cv::Mat;
        rawOutside_ = new cv::Mat;
        mosaicFootage_->Truth(kRawW, kRawH, 10.0, *rawTruth_, *rawOutside_);
    }
    static void TearDownTestSuite() {
        delete footage_;
        delete mosaicFootage_;
        delete truth_;
        delete outside_;
        delete rawTruth_;
        delete rawOutside_;
    }

    static std::unique_ptr<SeamlessBlender> make(int code) {
        auto facade = std::make_unique<SeamlessBlender>(code);
        facade->setOutputSize(kOutW, kOutH);
        facade->setScaleMode(0);
        EXPECT_EQ(facade->init(footage_->OffsetText()), 0);
        return facade;
    }

    static seamless_testing::SeamlessFootage* footage_;
    static seamless_testing::SeamlessFootage* mosaicFootage_;
    static cv::Mat* truth_;
    static cv::Mat* outside_;
    static cv::Mat* rawTruth_;
    static cv::Mat* rawOutside_;
    LogLevel quiet_{"WARNING"};
};

seamless_testing::SeamlessFootage* OpenclSeamlessFacade::footage_ = nullptr;
seamless_testing::SeamlessFootage* OpenclSeamlessFacade::mosaicFootage_ = nullptr;
cv::Mat* OpenclSeamlessFacade::truth_ = nullptr;
cv::Mat* OpenclSeamlessFacade::outside_ = nullptr;
cv::Mat* OpenclSeamlessFacade::rawTruth_ = nullptr;
cv::Mat* OpenclSeamlessFacade::rawOutside_ = nullptr;

TEST_F(OpenclSeamlessFacade, EightBitCodesBlendStillsAndVideoFramesThatShowTheScene) {
    VEL_REQUIRE_OPENCL();
    const cv::Mat& frame = footage_->Frame();
    cv::Mat y, uv, u, v, truthY, truthUV, truthU, truthV;
    seamless_testing::Nv12Planes(frame, y, uv);
    seamless_testing::Yuv420Planes(frame, y, u, v);
    seamless_testing::Nv12Planes(*truth_, truthY, truthUV);
    seamless_testing::Yuv420Planes(*truth_, truthY, truthU, truthV);
    struct Case {
        int code;
        std::vector<cv::Mat> inputs, truths;
        std::vector<cv::UMat> outputs;
    };
    std::vector<Case> cases;
    cases.push_back({2, {frame}, {*truth_}, {cv::UMat(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0))}});
    cases.push_back({7, {y, uv}, {truthY, truthUV},
                     {cv::UMat(kOutH, kOutW, CV_8UC1, cv::Scalar::all(0)),
                      cv::UMat(kOutH / 2, kOutW / 2, CV_8UC2, cv::Scalar::all(0))}});
    cases.push_back({11, {y, u, v}, {truthY, truthU, truthV},
                     {cv::UMat(kOutH, kOutW, CV_8UC1, cv::Scalar::all(0)),
                      cv::UMat(kOutH / 2, kOutW / 2, CV_8UC1, cv::Scalar::all(0)),
                      cv::UMat(kOutH / 2, kOutW / 2, CV_8UC1, cv::Scalar::all(0))}});
    for (Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.code);
        const auto facade = make(c.code);
        ASSERT_TRUE(facade->hasBlender());
        EXPECT_EQ(facade->setColorAdjustEnabled(false), c.code);
        const std::vector<cv::UMat> inputs = Devices(c.inputs);
        const auto check = [&] {
            for (size_t k = 0; k < c.outputs.size(); ++k)
                EXPECT_GE(testing::PictureCompare::Psnr(Host(c.outputs[k]), c.truths[k], *outside_, 255), kBar8) << "plane " << k;
        };
        ::testing::internal::CaptureStdout();
        if (c.code == 2) {
            ASSERT_EQ(facade->blendImage(inputs[0], c.outputs[0]), 0);
        } else {
            ASSERT_EQ(facade->blendImage(inputs, c.outputs), 0);
        }
        check();
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(::testing::Message() << "frame " << n);
            for (cv::UMat& out : c.outputs) out.setTo(cv::Scalar::all(0));
            if (c.code == 2) {
                ASSERT_EQ(facade->blendFrame(inputs[0], c.outputs[0]), 0);
            } else {
                ASSERT_EQ(facade->blendFrame(inputs, c.outputs), 0);
            }
            check();
        }
        ::testing::internal::GetCapturedStdout();
    }
}

TEST_F(OpenclSeamlessFacade, RawCodeBlendsMosaicsOfEveryPatternThatShowTheScene) {
    VEL_REQUIRE_OPENCL();
    const cv::Mat stacked = seamless_testing::Stacked(mosaicFootage_->Frame());
    for (int pattern = 0; pattern < 4; ++pattern) {
        SCOPED_TRACE(::testing::Message() << "pattern " << pattern);
        auto facade = std::make_unique<SeamlessBlender>(15);
        EXPECT_EQ(facade->setColorAdjustEnabled(false), 15);
        facade->setOutputSize(kRawW, kRawH);
        facade->setScaleMode(0);
        facade->setBayerPattern(pattern);
        ASSERT_EQ(facade->init(mosaicFootage_->OffsetText()), 0);
        cv::UMat out(kRawH, kRawW, CV_16UC1, cv::Scalar::all(0));
        ASSERT_EQ(facade->blendImage(Device(seamless_testing::Mosaic12(stacked, pattern)), out), 0);
        EXPECT_GE(testing::PictureCompare::Psnr(Host(out), seamless_testing::Mosaic12(*rawTruth_, pattern), *rawOutside_, 4095), kBarRaw);
    }
}

TEST_F(OpenclSeamlessFacade, RefusalsReturnMinusOneAndWriteNothing) {
    VEL_REQUIRE_OPENCL();
    // Before init, an offset of one lens, an empty list.
    OpenclSeamlessBlenderBGR fresh;
    cv::UMat out(kOutH, kOutW, CV_8UC3, cv::Scalar::all(9));
    const cv::UMat frame = Device(footage_->Frame());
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
    EXPECT_EQ(cv::countNonZero(Host(out).reshape(1) != 9) + cv::countNonZero(Host(outs[0]) != 9), 0);

    // Without a matched image the blend is the interface's: one INFO line and 0.
    {
        LogLevel info("INFO");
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
    for (const cv::Mat& bad : {cv::Mat(640, 1279, CV_16UC1, cv::Scalar::all(100)), cv::Mat(640, 1280, CV_8UC1),
                               cv::Mat(3, 4, CV_16UC1)}) {
        log = vel_testing::CaptureAll([&] { EXPECT_EQ(raw->blendImage(Device(bad), raw16), -1); });
        EXPECT_NE(log.find("nothing blended"), std::string::npos);
    }
    EXPECT_EQ(cv::countNonZero(Host(raw16) != 9), 0);
}

// Mean absolute difference of the two lenses' grey pictures of the seam band, each remapped
// through its block of the fisheye map as it stands.
double LensDisagreement(SeamlessBlenderBase& blender, const cv::Mat& grey, int W, int H) {
    cv::Mat leftMap, rightMap, leftAlpha;
    cv::UMat l, r, a;
    blender.getLeftMap(l);
    blender.getRightMap(r);
    blender.getLeftAlpha(a);
    l.copyTo(leftMap);
    r.copyTo(rightMap);
    a.copyTo(leftAlpha);
    cv::Mat left(H, W, CV_8UC1, cv::Scalar::all(0)), right = left.clone();
    // Read as the template blend reads the maps: x / width at x / width · width.
    const cv::Scalar scale(grey.cols, grey.rows);
    cv::Mat leftAt, rightAt;
    cv::multiply(leftMap, scale, leftAt);
    cv::multiply(rightMap, scale, rightAt);
    remapParallel8U(grey, left, leftAt, 0, 0, 8);
    remapParallel8U(grey, right, rightAt, 0, 0, 8);
    return MaskedMad(left, right, (leftAlpha > 0) & (leftAlpha < 1));
}

TEST(OpenclSeamlessParallax, MatchesTheCpuCodeAtFullSizeAndHalvesTheDisagreementAtAThird) {
    VEL_REQUIRE_OPENCL();
    LogLevel quiet("WARNING");
    seamless_testing::FootageOptions options;
    options.width = 1280;
    options.parallaxDegrees = 2.0;
    const seamless_testing::SeamlessFootage footage(options);
    const cv::Mat& frame = footage.Frame();
    const cv::Mat grey = seamless_testing::Grey(frame);
    ::testing::internal::CaptureStdout();
    for (const int scale : {2, 0}) {
        SCOPED_TRACE(::testing::Message() << "scale mode " << scale);
        SeamlessBlenderBGR cpu;
        OpenclSeamlessBlenderBGR gpu;
        cpu.setBlenderType(0);
        gpu.setBlenderType(2);
        for (SeamlessBlenderBase* b : {static_cast<SeamlessBlenderBase*>(&cpu), static_cast<SeamlessBlenderBase*>(&gpu)}) {
            b->setOutputSize(kOutW, kOutH);
            b->setScaleMode(scale);
            ASSERT_EQ(b->init(footage.OffsetText()), 0);
        }
        const double before = LensDisagreement(gpu, grey, kOutW, kOutH);
        cv::Mat expected(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0));
        cv::UMat out(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0));
        ASSERT_EQ(cpu.blendImage(frame, expected), 0);
        ASSERT_EQ(gpu.blendImage(Device(frame), out), 0);
        const double after = LensDisagreement(gpu, grey, kOutW, kOutH);
        if (scale == 2) {
            cv::Mat diff, largest;
            cv::absdiff(Host(out), expected, diff);
            cv::reduce(diff.reshape(1, static_cast<int>(diff.total())), largest, 1, cv::REDUCE_MAX);
            const int far = cv::countNonZero(largest > 2);
            EXPECT_LE(far, static_cast<int>(diff.total() / 100)) << "pixels beyond 2 levels of the CPU code";
        } else {
            EXPECT_GT(before, 4.0);
            EXPECT_LE(after, 0.5 * before) << "before " << before << ", after " << after;
        }
    }
    ::testing::internal::GetCapturedStdout();
}

// Exit code: 0 when every OpenCL code refused to blend and wrote nothing, else the failed code.
int RunWithoutDevice() {
    if (cv::ocl::useOpenCL()) return 1;
    const cv::Mat frame(160, 320, CV_8UC3, cv::Scalar::all(40));
    for (const int code : {2, 7, 11, 15}) {
        SeamlessBlender facade(code);
        facade.setOutputSize(64, 32);
        if (facade.init(testing_blender::TwoLensOffset(320, 160, 4)) != 0) return 100 + code;
        const cv::Mat input = code == 15 ? cv::Mat(320, 160, CV_16UC1, cv::Scalar::all(600)) : frame;
        cv::UMat out(32, 64, code == 15 ? CV_16UC1 : CV_8UC3, cv::Scalar::all(77));
        cv::UMat in = Device(input);
        const int result = code == 2 || code == 15 ? facade.blendImage(in, out)
                                                   : facade.blendImage(std::vector<cv::UMat>{in},
                                                                       std::vector<cv::UMat>{out});
        if (result != -1) return code;
        if (cv::countNonZero(Host(out).reshape(1) != 77) != 0) return 50 + code;
    }
    return 0;
}

TEST(OpenclSeamlessWithoutDevice, TheFourCodesReturnMinusOneAndWriteNothing) {
    VEL_EXPECT_ZERO_WITHOUT_DEVICE(RunWithoutDevice);
}

}  // namespace
}  // namespace vel
