// The facade's CPU and OpenCL codes end to end on generated frames: BGR, NV12 and YUV 4:2:0 stills
// and video frames, and 12-bit mosaics of every pattern, against the scene outside the seam band.
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "OpenclFixtures.h"
#include "SeamlessBlender.h"
#include "SeamlessFacadeFixture.h"
#include "SeamlessFootage.h"

namespace vel {
// Named, so that the test names read <vel::facade_codes::Cpu> and <vel::facade_codes::Opencl>.
namespace facade_codes {

// The facade's codes for host images.
struct Cpu {
    using Image = cv::Mat;
    // Compile-time flag that decides whether a typed test asks for an OpenCL device before it
    // blends.
    static constexpr bool kNeedsDevice = false;
    static constexpr int kBgr = 0, kNv12 = 4, kYuv420p = 9, kRaw = 13;
    // Returns another header on the same pixels, so nothing is copied; it exists so that the tests
    // can treat both kinds of image alike.
    static cv::Mat Upload(const cv::Mat& m) { return m; }
    static cv::Mat Download(const cv::Mat& m) { return m; }
};

// The facade's codes for device images.
struct Opencl {
    using Image = cv::UMat;
    static constexpr bool kNeedsDevice = true;
    static constexpr int kBgr = 2, kNv12 = 7, kYuv420p = 11, kRaw = 15;
    static cv::UMat Upload(const cv::Mat& m) { return vel_testing::Device(m); }
    static cv::Mat Download(const cv::UMat& u) { return vel_testing::Host(u); }
};

}  // namespace facade_codes

namespace {

using namespace vel_testing;

// A typed test's base class depends on the type parameter, so the bodies below must reach the
// footage, truth and masks through this->.
template <class Codes>
class SeamlessFacadeBlend : public FacadeFixture {};

using AllCodes = ::testing::Types<facade_codes::Cpu, facade_codes::Opencl>;
TYPED_TEST_SUITE(SeamlessFacadeBlend, AllCodes);

TYPED_TEST(SeamlessFacadeBlend, EightBitCodesBlendStillsAndVideoFramesThatShowTheScene) {
    using Codes = TypeParam;
    using Image = typename Codes::Image;
    if (Codes::kNeedsDevice) {
        VEL_REQUIRE_OPENCL();
    }
    const cv::Mat& frame = this->footage_->Frame();
    const cv::Mat& truth = *this->truth_;
    cv::Mat y, uv, u, v, truthY, truthUV, truthU, truthV;
    // y and truthY go through both plane splitters, so the NV12 and YUV 4:2:0 cases share the luma
    // planes that the later calls leave.
    Nv12Planes(frame, y, uv);
    Yuv420Planes(frame, y, u, v);
    Nv12Planes(truth, truthY, truthUV);
    Yuv420Planes(truth, truthY, truthU, truthV);

    // Entry k of inputs, truths and outputs is the same plane, so the three lists must agree in
    // length and order.
    struct Case {
        int code;
        std::vector<cv::Mat> inputs, truths;
        std::vector<Image> outputs;
    };
    std::vector<Case> cases;
    cases.push_back({Codes::kBgr, {frame}, {truth}, {Image(kOutH, kOutW, CV_8UC3, cv::Scalar::all(0))}});
    // Chroma is halved both ways. NV12 carries it as one two-channel plane, the YUV 4:2:0 case
    // below as two single-channel planes.
    cases.push_back(
        {Codes::kNv12,
         {y, uv},
         {truthY, truthUV},
         {Image(kOutH, kOutW, CV_8UC1, cv::Scalar::all(0)), Image(kOutH / 2, kOutW / 2, CV_8UC2, cv::Scalar::all(0))}});
    cases.push_back(
        {Codes::kYuv420p,
         {y, u, v},
         {truthY, truthU, truthV},
         {Image(kOutH, kOutW, CV_8UC1, cv::Scalar::all(0)), Image(kOutH / 2, kOutW / 2, CV_8UC1, cv::Scalar::all(0)),
          Image(kOutH / 2, kOutW / 2, CV_8UC1, cv::Scalar::all(0))}});
    for (Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.code);
        const auto facade = this->make(c.code);
        ASSERT_TRUE(facade->hasBlender());
        EXPECT_EQ(facade->setColorAdjustEnabled(false), c.code) << "the blender keeps the facade's code";
        std::vector<Image> inputs;
        for (const cv::Mat& plane : c.inputs) inputs.push_back(Codes::Upload(plane));
        // Captures the case by reference and downloads when called, so one check serves the still
        // and the later frames. EXPECT lets the remaining planes be compared after one fails.
        const auto check = [&] {
            for (size_t k = 0; k < c.outputs.size(); ++k)
                EXPECT_GE(
                    vel_testing::PictureCompare::Psnr(Codes::Download(c.outputs[k]), c.truths[k], *this->outside_, 255),
                    kBar8)
                    << "plane " << k;
        };
        ::testing::internal::CaptureStdout();
        // BGR is a single image and takes the single-image overload; the planar layouts take the
        // vector overload.
        if (c.code == Codes::kBgr) {
            ASSERT_EQ(facade->blendImage(inputs[0], c.outputs[0]), 0);
        } else {
            ASSERT_EQ(facade->blendImage(inputs, c.outputs), 0);
        }
        check();
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(::testing::Message() << "frame " << n);
            // Cleared before each frame, so a frame that wrote nothing would be compared as black
            // and could not pass on the picture left by the previous blend.
            for (Image& out : c.outputs) out.setTo(cv::Scalar::all(0));
            if (c.code == Codes::kBgr) {
                ASSERT_EQ(facade->blendFrame(inputs[0], c.outputs[0]), 0);
            } else {
                ASSERT_EQ(facade->blendFrame(inputs, c.outputs), 0);
            }
            check();
        }
        ::testing::internal::GetCapturedStdout();
    }
}

TYPED_TEST(SeamlessFacadeBlend, RawCodeBlendsMosaicsOfEveryPatternThatShowTheScene) {
    using Codes = TypeParam;
    using Image = typename Codes::Image;
    if (Codes::kNeedsDevice) {
        VEL_REQUIRE_OPENCL();
    }
    const cv::Mat stacked = Stacked(this->mosaicFootage_->Frame());
    for (int pattern = 0; pattern < 4; ++pattern) {
        SCOPED_TRACE(::testing::Message() << "pattern " << pattern);
        // A new facade per pattern keeps settings from carrying over. Size, scale mode and pattern
        // are set before init.
        auto facade = std::make_unique<SeamlessBlender>(Codes::kRaw);
        EXPECT_EQ(facade->setColorAdjustEnabled(false), Codes::kRaw);
        facade->setOutputSize(kRawW, kRawH);
        facade->setScaleMode(0);
        facade->setBayerPattern(pattern);
        ASSERT_EQ(facade->init(this->mosaicFootage_->OffsetText()), 0);
        Image out(kRawH, kRawW, CV_16UC1, cv::Scalar::all(0));
        ASSERT_EQ(facade->blendImage(Codes::Upload(Mosaic12(stacked, pattern)), out), 0);
        // The peak is 4095 = 2^12 - 1, the largest 12-bit sample. Using 255 here would lower the
        // PSNR of the same error by about 24 dB.
        EXPECT_GE(vel_testing::PictureCompare::Psnr(Codes::Download(out), Mosaic12(*this->rawTruth_, pattern),
                                                    *this->rawOutside_, 4095),
                  kBarRaw);
    }
}

}  // namespace
}  // namespace vel
