#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/video/tracking.hpp>

#include "dis_flow.h"
#include "flow/FlowPairs.h"
#include "flow/SeamStrips.h"

namespace {

using vel_testing::FlowPair;
using vel_testing::MeanEpe;

struct Direction {
    const char* name;
    const cv::Mat& I0;
    const cv::Mat& I1;
    const cv::Mat& truth;
    const cv::Mat& valid;
};

// Our flow beside OpenCV's (same preset, no initial flow) on both directions of a pair, printed,
// held to an absolute bound and to OpenCV's figure.
void ExpectCloseToOpenCv(const FlowPair& pair) {
    const Direction directions[] = {{"forward", pair.firstGrey, pair.secondGrey, pair.forward, pair.forwardValid},
                                    {"backward", pair.secondGrey, pair.firstGrey, pair.backward, pair.backwardValid}};
    for (const Direction& d : directions) {
        cv::Mat ours, reference;
        cv::velOptflow::createOptFlow_DIS(cv::velOptflow::PRESET_MEDIUM)->calc(d.I0, d.I1, ours);
        cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_MEDIUM)->calc(d.I0, d.I1, reference);
        const double epe = MeanEpe(ours, d.truth, d.valid);
        const double referenceEpe = MeanEpe(reference, d.truth, d.valid);
        const double apart = MeanEpe(ours, reference, cv::Mat(), 0);
        std::printf("%-22s %4dx%-4d %-8s EPE %.3f px, OpenCV %.3f px, %.4f px apart\n", pair.name.c_str(), d.I0.cols,
                    d.I0.rows, d.name, epe, referenceEpe, apart);
        SCOPED_TRACE(pair.name + " " + d.name);
        EXPECT_LE(epe, 0.5);
        EXPECT_NEAR(epe, referenceEpe, std::max(0.1 * referenceEpe, 0.05));
        // The same method: the two fields agree far more closely than either agrees with the truth.
        EXPECT_LE(apart, 0.02);
    }
}

class DisFlowAccuracy : public ::testing::TestWithParam<cv::Size> {};

TEST_P(DisFlowAccuracy, TexturedPairsMatchOpenCvsDisFlow) {
    for (const FlowPair& pair : vel_testing::TexturedPairs(GetParam())) ExpectCloseToOpenCv(pair);
}

INSTANTIATE_TEST_SUITE_P(Strips, DisFlowAccuracy,
                         ::testing::Values(cv::Size(400, 100), cv::Size(1920, 200), cv::Size(3840, 256)),
                         [](const ::testing::TestParamInfo<cv::Size>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(DisFlowAccuracy, SeamStripsOfAGeneratedPhotoMatchOpenCvsDisFlow) {
    for (const cv::Size size : {cv::Size(1920, 200), cv::Size(3840, 256)}) {
        ExpectCloseToOpenCv(vel_testing::SeamStrips(size));
    }
}

}  // namespace
