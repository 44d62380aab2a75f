// Settings, defaults, status word and refusals of the seamless blenders.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "BlenderBGR/SeamlessBlenderBGR.h"
#include "BlenderNV12/SeamlessBlenderNV12.h"
#include "BlenderProbe.h"
#include "BlenderRaw/SeamlessBlenderRaw.h"
#include "LogCapture.h"
#include "SeamlessFootage.h"
#include "SeamlessProbe.h"
#include "calibration/LensModel.h"

namespace vel {
namespace {

using vel_testing::CaptureLog;
using vel_testing::CountOf;
using vel_testing::LogLevel;
using vel_testing::SeamlessProbe;
using vel_testing::TwoLensOffset;

// A blender with nothing of its own: every operation is the interface's default.
struct BareBlender : SeamlessBlenderBase {
    void setRotationMatrix(cv::InputArray) override {}
    int init(const std::string&) override { return 0; }
};

TEST(SeamlessBlenderSettings, StripSizeFollowsBlendWidthAndScaleMode) {
    {
        SeamlessProbe<SeamlessBlenderImpl> fresh;
        EXPECT_EQ(fresh.stripWidth, 180);  // scale mode 0, yet full size until a setter applies it
        EXPECT_EQ(fresh.stripLength, 3240);
    }
    struct Case {
        float width;
        int mode;
        int baseWidth, stripWidth, stripLength;
    };
    const Case cases[] = {{16, 0, 180, 60, 1080}, {16, 1, 180, 90, 1620},  {16, 5, 180, 180, 3240},
                          {10, 0, 126, 42, 1080}, {10, 2, 126, 126, 3240}, {-4, 2, 0, 0, 3240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << ", mode " << c.mode);
        SeamlessProbe<SeamlessBlenderImpl> blender;
        blender.setScaleMode(c.mode);
        blender.setBlendWidth(c.width);
        EXPECT_EQ(blender.baseStripWidth, c.baseWidth);
        EXPECT_EQ(blender.baseStripLength, 3240);
        EXPECT_EQ(blender.stripWidth, c.stripWidth);
        EXPECT_EQ(blender.stripLength, c.stripLength);
        EXPECT_EQ(blender.blendWidth, c.width);
    }
}

TEST(SeamlessBlenderSettings, RatioIsClampedAndColourAdjustmentKeptForBgrAndRawOnly) {
    const std::pair<float, float> ratios[] = {{-0.5f, 0.0f}, {3.0f, 1.0f}, {0.25f, 0.25f}};
    for (const auto& r : ratios) {
        SeamlessProbe<SeamlessBlenderImpl> blender;
        EXPECT_EQ(blender.setBlendWidthRatio(r.first), r.second);
        EXPECT_EQ(blender.blendWidthRatio, r.second);
    }
    const std::pair<int, bool> types[] = {{0, true}, {2, false}, {4, false}, {9, false}, {13, true}, {15, false}};
    for (const auto& t : types) {
        SCOPED_TRACE(::testing::Message() << "type " << t.first);
        SeamlessProbe<SeamlessBlenderImpl> blender;
        blender.setBlenderType(t.first);
        EXPECT_EQ(blender.setColorAdjustEnabled(true), t.first);
        EXPECT_EQ(blender.colorAdjustEnabled, t.second);
    }
    SeamlessProbe<SeamlessBlenderImpl> byDefault;
    EXPECT_EQ(byDefault.setColorAdjustEnabled(true), 4);
    EXPECT_FALSE(byDefault.colorAdjustEnabled);
}

TEST(SeamlessBlenderSettings, OffsetFillsFieldsOfViewPerLens) {
    SeamlessProbe<SeamlessBlenderImpl> blender;
    blender.setOffset(TwoLensOffset(640, 320, 17));
    EXPECT_EQ(blender.lensCount, 2);
    ASSERT_EQ(blender.lensFovs.size(), 2u);
    EXPECT_EQ(blender.lensFovs[0], static_cast<float>(getLensFov(17)));
    EXPECT_EQ(blender.lensFovs[1], static_cast<float>(getLensFov(17)));
}

TEST(SeamlessBlenderSettings, UnsupportedOperationsOfTheInterfaceLogAndAnswerZero) {
    BareBlender blender;
    cv::Mat in(4, 4, CV_8UC1, cv::Scalar::all(1)), out(4, 4, CV_8UC1, cv::Scalar::all(7));
    struct Case {
        const char* message;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"not supported blendImage type", [&] { return blender.blendImageWithNotSetImage(in, out); }},
        {"not supported blendImage type", [&] { return blender.blendImage(in, out); }},
        {"not supported blendFrame type", [&] { return blender.blendFrame(in, out); }},
        {"not supported blendImage type", [&] { return blender.setImage(in); }},
        {"not supported blendFrame type", [&] { return blender.setFrame(in); }},
        {"not supported function", [&] { return blender.setFisheye2SphereMap(in), 0; }},
        {"not supported function:vel::SeamlessBlenderBase::getLeftAlpha", [&] { return blender.getLeftAlpha(out), 0; }},
        {"not supported function:vel::SeamlessBlenderBase::getRightAlpha",
         [&] { return blender.getRightAlpha(out), 0; }},
        {"not supported function:vel::SeamlessBlenderBase::getLeftMap", [&] { return blender.getLeftMap(out), 0; }},
        {"not supported function:vel::SeamlessBlenderBase::getRightMap", [&] { return blender.getRightMap(out), 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        int result = -5;
        const auto logged = CaptureLog([&] { result = c.call(); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(CountOf(logged.out, c.message), 1u) << logged.out;
        EXPECT_NE(logged.out.find(" I "), std::string::npos);
        LogLevel quiet("WARNING");
        EXPECT_TRUE(CaptureLog([&] { c.call(); }).Empty());
    }
    EXPECT_EQ(cv::countNonZero(out != 7), 0);
}

class SeamlessBlenderRefusals : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        vel_testing::FootageOptions options;
        options.width = 320;
        footage_ = new vel_testing::SeamlessFootage(options);
    }
    static void TearDownTestSuite() { delete footage_; }
    static void configure(SeamlessBlenderBase& blender, int type) {
        blender.setBlenderType(type);
        blender.setOutputSize(128, 64);
        blender.setScaleMode(0);
    }
    static vel_testing::SeamlessFootage* footage_;
};

vel_testing::SeamlessFootage* SeamlessBlenderRefusals::footage_ = nullptr;

TEST_F(SeamlessBlenderRefusals, InitRefusesOtherThanTwoLensesAndStripsWithoutPixels) {
    const std::string two = footage_->OffsetText();
    const std::string one = "1_78.4_80_80_0_0_0_160_160_1028";
    const std::string three = "3_" + two.substr(2, two.rfind("_320_160_") - 2) + "_78.4_80_80_0_0_0_320_160_1028";
    for (const std::string& offset : {one, three}) {
        SCOPED_TRACE(offset);
        SeamlessBlenderBGR blender;
        configure(blender, 0);
        int result = 0;
        const auto logged = CaptureLog([&] { result = blender.init(offset); });
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(logged.err.find("lenses") != std::string::npos) << logged.err;
        cv::Mat alpha;
        blender.getLeftAlpha(alpha);
        EXPECT_TRUE(alpha.empty());
    }
    for (const float width : {-4.0f, -10.0f}) {
        SeamlessBlenderBGR blender;
        configure(blender, 0);
        blender.setBlendWidth(width);
        int result = 0;
        const auto logged = CaptureLog([&] { result = blender.init(two); });
        EXPECT_EQ(result, -1) << width;
        EXPECT_FALSE(logged.err.empty());
    }
}

TEST_F(SeamlessBlenderRefusals, OperationsBeforeInitLogAnErrorAndLeaveTheirOutputs) {
    SeamlessBlenderNV12 blender;
    cv::Mat y = vel_testing::Grey(footage_->Frame());
    cv::Mat out(64, 128, CV_8UC1, cv::Scalar::all(9));
    const std::vector<std::function<int()>> calls = {
        [&] { return blender.blendImage(y, out); },
        [&] { return blender.blendFrame(y, out); },
        [&] { return blender.blendImageWithNotSetImage(y, out); },
        [&] { return blender.setImage(y); },
        [&] { return blender.setFrame(y); },
        [&] { return blender.getLeftAlpha(out), -1; },
        [&] { return blender.getRightAlpha(out), -1; },
        [&] { return blender.getLeftMap(out), -1; },
        [&] { return blender.getRightMap(out), -1; },
        [&] { return blender.setFisheye2SphereMap(cv::Mat(128, 128, CV_32FC2)), -1; },
    };
    for (size_t k = 0; k < calls.size(); ++k) {
        SCOPED_TRACE(k);
        int result = 0;
        const auto logged = CaptureLog([&] { result = calls[k](); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(CountOf(logged.err, " E "), 1u) << logged.err;
    }
    EXPECT_EQ(cv::countNonZero(out != 9), 0);
}

TEST_F(SeamlessBlenderRefusals, MatchingRefusesWhatIsNotOneEightBitChannel) {
    SeamlessProbe<SeamlessBlenderNV12> blender;
    configure(blender, 4);
    ASSERT_EQ(blender.init(footage_->OffsetText()), 0);
    const cv::Mat before = blender.fisheyeMap.clone();
    const cv::Mat grey = vel_testing::Grey(footage_->Frame());
    cv::Mat wide;
    grey.convertTo(wide, CV_16U);
    const std::vector<cv::Mat> none;
    const cv::Mat empty;
    const std::vector<cv::Mat> bgrFirst{footage_->Frame(), grey};
    struct Case {
        const char* name;
        cv::_InputArray source;
    };
    const Case cases[] = {{"empty list", none}, {"colour first", bgrFirst}, {"16-bit", wide}, {"empty", empty}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int image = 0, frame = 0;
        const auto logged = CaptureLog([&] {
            image = blender.setImage(c.source);
            frame = blender.setFrame(c.source);
        });
        EXPECT_EQ(image, -1);
        EXPECT_EQ(frame, -1);
        EXPECT_EQ(CountOf(logged.err, " E "), 2u) << logged.err;
    }
    EXPECT_EQ(cv::norm(blender.fisheyeMap, before, cv::NORM_INF), 0.0);

    // The raw class's frames are the unsplit 16-bit mosaic, which cannot be matched.
    SeamlessBlenderRaw raw;
    configure(raw, 13);
    ASSERT_EQ(raw.init(footage_->OffsetText()), 0);
    const cv::Mat mosaic = vel_testing::Mosaic12(vel_testing::Stacked(footage_->Frame()), 1);
    cv::Mat out(64, 128, CV_16UC1, cv::Scalar::all(3));
    int result = 0;
    CaptureLog([&] { result = raw.blendFrame(mosaic, out); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(cv::countNonZero(out != 3), 0);
}

TEST_F(SeamlessBlenderRefusals, StatusStopsBlendingButNotMatching) {
    const cv::Mat& frame = footage_->Frame();
    {
        // Taken after init: the template blender's word.
        SeamlessProbe<SeamlessBlenderBGR> blender;
        configure(blender, 0);
        ASSERT_EQ(blender.init(footage_->OffsetText()), 0);
        const cv::Mat unmatched = blender.fisheyeMap.clone();
        EXPECT_EQ(blender.takeStatus(), 0);
        EXPECT_EQ(blender.takeStatus(), -1);
        cv::Mat out(64, 128, CV_8UC3, cv::Scalar::all(0));
        int result = 0;
        CaptureLog([&] { result = blender.blendImage(frame, out); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(cv::countNonZero(out.reshape(1) != 0), 0);
        EXPECT_GT(cv::norm(blender.fisheyeMap, unmatched, cv::NORM_INF), 0.0) << "the match still ran";
    }
    {
        // Taken before init: the blender's own word, and the stop holds for the template blender.
        SeamlessBlenderBGR blender;
        configure(blender, 0);
        EXPECT_EQ(blender.takeStatus(), 0);
        EXPECT_EQ(blender.takeStatus(), -1);
        ASSERT_EQ(blender.init(footage_->OffsetText()), 0);
        cv::Mat out(64, 128, CV_8UC3, cv::Scalar::all(0));
        int result = 0;
        CaptureLog([&] { result = blender.blendImage(frame, out); });
        EXPECT_EQ(result, -1);
        EXPECT_EQ(cv::countNonZero(out.reshape(1) != 0), 0);
        EXPECT_EQ(blender.takeStatus(), -1);
    }
}

TEST_F(SeamlessBlenderRefusals, RotationAndLogoSetBeforeInitReachTheTemplateBlender) {
    const cv::Mat& frame = footage_->Frame();
    cv::Mat turn = cv::Mat::eye(3, 3, CV_32F);
    turn.at<float>(0, 0) = 0, turn.at<float>(0, 1) = -1, turn.at<float>(1, 0) = 1, turn.at<float>(1, 1) = 0;
    const cv::Mat logo(8, 8, CV_8UC3, cv::Scalar(0, 0, 255));
    cv::Mat early(64, 128, CV_8UC3, cv::Scalar::all(0)), late = early.clone(), plain = early.clone();
    {
        SeamlessBlenderBGR blender;
        configure(blender, 0);
        blender.setRotationMatrix(turn);
        blender.setLogoImage(logo);
        ASSERT_EQ(blender.init(footage_->OffsetText()), 0);
        CaptureLog([&] { EXPECT_EQ(blender.blendImageWithNotSetImage(frame, early), 0); });
    }
    {
        SeamlessBlenderBGR blender;
        configure(blender, 0);
        ASSERT_EQ(blender.init(footage_->OffsetText()), 0);
        blender.setRotationMatrix(turn);
        blender.setLogoImage(logo);
        CaptureLog([&] { EXPECT_EQ(blender.blendImageWithNotSetImage(frame, late), 0); });
    }
    {
        SeamlessBlenderBGR blender;
        configure(blender, 0);
        ASSERT_EQ(blender.init(footage_->OffsetText()), 0);
        CaptureLog([&] { EXPECT_EQ(blender.blendImageWithNotSetImage(frame, plain), 0); });
    }
    EXPECT_EQ(cv::norm(early, late, cv::NORM_INF), 0.0);
    EXPECT_GT(cv::norm(early, plain, cv::NORM_INF), 0.0);
}

}  // namespace
}  // namespace vel
