// The scenes and settings of the facade tests, for the CPU and the OpenCL codes alike.
#pragma once

#include <memory>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "SeamlessBlender.h"
#include "SeamlessFootage.h"
#include "SeamlessProbe.h"

namespace vel_testing {

constexpr int kOutW = 512, kOutH = 256;
// Mosaic outputs hold each colour at half their size: twice the size for the same detail.
constexpr int kRawW = 1024, kRawH = 512;
// PSNR against the scene outside the seam band. The raw template blender alone reaches 31.4 to
// 33.6 dB on these mosaics (32 at 3840 x 1920 frames); outside the band the match changes nothing.
constexpr double kBar8 = 35.0, kBarRaw = 31.0;

// A 1280-wide frame with its truth at the output size, and a 2560-wide one for the mosaics with
// its truth at the raw output size; made once per test suite.
class FacadeFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FootageOptions options;
        options.width = 1280;
        footage_ = new SeamlessFootage(options);
        truth_ = new cv::Mat;
        outside_ = new cv::Mat;
        footage_->Truth(kOutW, kOutH, 10.0, *truth_, *outside_);
        options.width = 2560;
        mosaicFootage_ = new SeamlessFootage(options);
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
        footage_ = mosaicFootage_ = nullptr;
        truth_ = outside_ = rawTruth_ = rawOutside_ = nullptr;
    }

    // A facade of the code, set up on the 1280-wide frame with the settings spelt out.
    static std::unique_ptr<vel::SeamlessBlender> make(int code) {
        auto facade = std::make_unique<vel::SeamlessBlender>(code);
        facade->setOutputSize(kOutW, kOutH);
        facade->setScaleMode(0);
        facade->setBlendWidth(16);
        facade->setBlendWidthRatio(1);
        facade->setProjection(0);
        facade->setSeamFinderEnabled(false);
        facade->setFlowMode(0);
        EXPECT_EQ(facade->init(footage_->OffsetText()), 0);
        return facade;
    }

    static inline SeamlessFootage* footage_ = nullptr;
    static inline SeamlessFootage* mosaicFootage_ = nullptr;
    static inline cv::Mat* truth_ = nullptr;
    static inline cv::Mat* outside_ = nullptr;
    static inline cv::Mat* rawTruth_ = nullptr;
    static inline cv::Mat* rawOutside_ = nullptr;
    LogLevel quiet_{"WARNING"};
};

}  // namespace vel_testing
