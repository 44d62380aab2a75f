// The settings every template blender holds, the offset they are read from, the status word and
// the base's answers to operations only an implementation can do.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "BlenderProbe.h"
#include "LogCapture.h"

namespace vel {
namespace {

using vel_testing::CaptureAll;
using vel_testing::TemplateBlenderProbe;
using vel_testing::TwoLensOffset;

// The interface with only its pure operations filled.
struct Base : TemplateBlenderBase {
    void setRotation(cv::InputArray) override {}
    // Does nothing, so the values the tests read come from construction or from the setters they
    // call.
    int setup(const std::string&) override { return 0; }
    using TemplateBlenderBase::blendWidth;
    using TemplateBlenderBase::cfaPattern;
    using TemplateBlenderBase::circleRadius;
    using TemplateBlenderBase::colorAdjustment;
    using TemplateBlenderBase::lensCount;
    using TemplateBlenderBase::lensFovs;
    using TemplateBlenderBase::lensRotationZ;
    using TemplateBlenderBase::lensTypes;
    using TemplateBlenderBase::offsetCode;
    using TemplateBlenderBase::panoHeight;
    using TemplateBlenderBase::panoWidth;
};

TEST(TemplateBlenderSettings, FreshBlenderDefaultsAndStatusWord) {
    Base b;
    EXPECT_EQ(b.panoWidth, 800);
    EXPECT_EQ(b.panoHeight, 400);
    EXPECT_FLOAT_EQ(b.blendWidth, 10.0f);
    EXPECT_EQ(b.cfaPattern, 1);
    EXPECT_FALSE(b.colorAdjustment);
    // Taking the status also resets it: the first call returns the fresh 0 and leaves -1 for the
    // next.
    EXPECT_EQ(b.takeStatus(), 0);
    EXPECT_EQ(b.takeStatus(), -1);
}

TEST(TemplateBlenderSettings, ColourAdjustmentIsKeptOnlyForItsBlendTypes) {
    struct Case {
        int type;
        bool base, cpu;
    };
    // The base class keeps the flag for types 0, 3, 13 and 16, the CPU implementation for 0 and 13
    // alone; types 3 and 16 are where the two differ.
    for (const Case c : {Case{0, true, true}, Case{3, true, false}, Case{4, false, false}, Case{9, false, false},
                         Case{12, false, false}, Case{13, true, true}, Case{16, true, false}, Case{17, false, false},
                         Case{-1, false, false}}) {
        SCOPED_TRACE(::testing::Message() << "blend type " << c.type);
        // New objects for each case keep a flag accepted for one type from carrying over to the
        // next.
        Base base;
        TemplateBlenderProbe<TemplateBlenderImpl> cpu;
        base.setBlendType(c.type);
        cpu.setBlendType(c.type);
        // The return value is the blend type, whether or not the flag was kept, so a caller can't
        // read success from it; type -1 returns -1.
        EXPECT_EQ(base.setColorAdjustment(true), c.type);
        EXPECT_EQ(cpu.setColorAdjustment(true), c.type);
        EXPECT_EQ(base.colorAdjustment, c.base);
        EXPECT_EQ(cpu.colorAdjustment, c.cpu);
        // Switching off has to work for every type, including those that refuse to switch on.
        base.setColorAdjustment(false);
        cpu.setColorAdjustment(false);
        EXPECT_FALSE(base.colorAdjustment);
        EXPECT_FALSE(cpu.colorAdjustment);
    }
}

TEST(TemplateBlenderSettings, OffsetRefillsEveryLensListInsteadOfAppending) {
    Base b;
    // The second round on the same object is the real check: lists that were appended to would
    // then hold four entries for two lenses.
    for (int round = 0; round < 2; ++round) {
        // Success is 1 here, unlike setup, which returns 0. The 27 comes back as both lens types
        // and the 5 as the offset code.
        EXPECT_EQ(b.setOffset(TwoLensOffset(400, 200, 27, 5)), 1);
        EXPECT_EQ(b.lensCount, 2);
        EXPECT_EQ(b.lensTypes, (std::vector<int>{27, 27}));
        EXPECT_EQ(b.lensFovs.size(), 2u);
        EXPECT_EQ(b.circleRadius.size(), 2u);
        EXPECT_EQ(b.lensRotationZ.size(), 2u);
        EXPECT_EQ(b.offsetCode, 5);
    }
}

TEST(TemplateBlenderSettings, BaseAnswersImplementationOperationsWithALogLine) {
    Base b;
    // The fill of 77 makes any write to the output by an unsupported operation show up in the
    // final comparison.
    cv::Mat out(4, 4, CV_8UC1, cv::Scalar::all(77));
    const cv::Mat before = out.clone();
    // The unsupported blend still returns 0, so only the log line tells a caller that nothing was
    // blended.
    std::string log = CaptureAll([&] { EXPECT_EQ(b.blendImage(cv::Mat(4, 4, CV_8UC1), out), 0); });
    EXPECT_NE(log.find("not supported blend type"), std::string::npos);
    log = CaptureAll([&] {
        b.getLeftMap(out);
        b.getRightAlpha(out);
        b.setFisheye2SphereMap(out);
    });
    // The line carries the qualified name of the called function, so each unsupported call can be
    // told from the others.
    EXPECT_NE(log.find("not supported function:vel::TemplateBlenderBase::getLeftMap"), std::string::npos) << log;
    EXPECT_NE(log.find("not supported function:vel::TemplateBlenderBase::getRightAlpha"), std::string::npos);
    EXPECT_NE(log.find("not supported function"), std::string::npos);
    EXPECT_EQ(cv::norm(out, before, cv::NORM_INF), 0.0);
}

TEST(TemplateBlenderSettings, GettersShareTheBlendersMatrices) {
    TemplateBlenderProbe<TemplateBlenderImpl> b;
    // The matrices compared below are read after setup, and the getters are called only once it
    // has succeeded.
    ASSERT_EQ(b.setup(TwoLensOffset(400, 200, 4)), 0);
    cv::Mat left, right, map, directions;
    b.getLeftAlpha(left);
    b.getRightMap(right);
    b.spherePoints(directions);
    b.fisheye2SphereMap(map);
    // Equal data pointers mean shared storage, so writing through a matrix from a getter changes
    // the blender's own.
    EXPECT_EQ(left.data, b.alphas.data);
    // The two lenses' maps are stacked in one matrix, the right one starting at row 400.
    EXPECT_EQ(right.data, b.fisheyeMap.ptr(400));
    EXPECT_EQ(directions.data, b.directionMap.data);
    EXPECT_EQ(map.data, b.fisheyeMap.data);
    // A replacement map of the wrong size is refused; one of the right size is shared.
    const std::string log = CaptureAll([&] { b.setFisheye2SphereMap(cv::Mat(10, 10, CV_32FC2)); });
    EXPECT_FALSE(log.empty());
    // 800 rows are two lens maps of 400 rows each, the layout that the right map's start at row
    // 400 relies on.
    const cv::Mat replacement(800, 800, CV_32FC2, cv::Scalar(0.5, 0.5));
    b.setFisheye2SphereMap(replacement);
    // The replacement is held without a copy, so later writes to it reach the blender as well.
    EXPECT_EQ(b.fisheyeMap.data, replacement.data);
}

}  // namespace
}  // namespace vel
