#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "dis_flow.h"
#include "flow/FlowPairs.h"

namespace {

using cv::velOptflow::DISOpticalFlow;
using cv::velOptflow::DISOpticalFlowImpl;
using vel_testing::FlowPair;

// Reads the levels the last calc computed.
class LevelProbe : public DISOpticalFlowImpl {
public:
    int Coarsest() const { return coarsest_scale; }
    // Sizes of the computed I0 levels, finest first; an empty level where none was computed.
    std::vector<cv::Size> Levels() const {
        std::vector<cv::Size> sizes;
        for (const cv::Mat_<uchar>& level : I0s) sizes.push_back(level.size());
        return sizes;
    }
};

void ApplyMedium(DISOpticalFlow& dis) {
    dis.setPatchSize(8);
    dis.setFinestScale(1);
    dis.setPatchStride(3);
    dis.setGradientDescentIterations(25);
    dis.setVariationalRefinementIterations(5);
}

cv::Ptr<DISOpticalFlow> Medium() { return cv::velOptflow::createOptFlow_DIS(cv::velOptflow::PRESET_MEDIUM); }

bool Identical(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return false;
    for (int y = 0; y < a.rows; ++y) {
        if (std::memcmp(a.ptr(y), b.ptr(y), a.cols * a.elemSize()) != 0) return false;
    }
    return true;
}

const FlowPair& SmallShift() {
    static const FlowPair pair = vel_testing::ShiftPair(cv::Size(400, 100));
    return pair;
}

const FlowPair& Strip1920() {
    static const FlowPair pair = vel_testing::OccludedBlockPair(cv::Size(1920, 200));
    return pair;
}

TEST(DisFlowPresets, FactorySetsEachPresetsParameters) {
    struct Case {
        int preset, finest, stride, descent, refinement;
    };
    const Case cases[] = {{cv::velOptflow::PRESET_ULTRAFAST, 2, 4, 12, 0},
                          {cv::velOptflow::PRESET_FAST, 2, 4, 16, 5},
                          {cv::velOptflow::PRESET_MEDIUM, 1, 3, 25, 5},
                          {7, 2, 4, 16, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        const cv::Ptr<DISOpticalFlow> dis = cv::velOptflow::createOptFlow_DIS(c.preset);
        EXPECT_EQ(dis->getPatchSize(), 8);
        EXPECT_EQ(dis->getFinestScale(), c.finest);
        EXPECT_EQ(dis->getPatchStride(), c.stride);
        EXPECT_EQ(dis->getGradientDescentIterations(), c.descent);
        EXPECT_EQ(dis->getVariationalRefinementIterations(), c.refinement);
        EXPECT_FLOAT_EQ(dis->getVariationalRefinementAlpha(), 20.0f);
        EXPECT_FLOAT_EQ(dis->getVariationalRefinementDelta(), 5.0f);
        EXPECT_FLOAT_EQ(dis->getVariationalRefinementGamma(), 10.0f);
        EXPECT_TRUE(dis->getUseMeanNormalization());
        EXPECT_TRUE(dis->getUseSpatialPropagation());
    }
}

// Levels follow the width, stop at the last level that still holds a patch, and number at least
// one (two with a mask where that level fits).
TEST(DisFlowLevels, CoarsestScaleFollowsWidthPatchAndMask) {
    struct Case {
        cv::Size size;
        bool masked;
        int coarsest;
    };
    const Case cases[] = {
        {{40, 40}, false, 1},     // the width alone gives 0, below the finest scale: one level
        {{40, 40}, true, 2},      // the mask form computes two
        {{40, 16}, true, 1},      // a second level would be 10 x 4: one level after all
        {{1024, 512}, false, 5},  // the width's own figure
        {{1920, 200}, false, 4},  // the width gives 6, but level 5 would be 60 x 6
        {{1920, 200}, true, 4},   //
        {{3840, 256}, false, 5},  // the width gives 7; level 5 is 120 x 8, one patch high
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << (c.masked ? " masked" : " plain"));
        cv::Ptr<LevelProbe> dis = cv::makePtr<LevelProbe>();
        ApplyMedium(*dis);
        cv::Mat I0(c.size, CV_8U), I1(c.size, CV_8U);
        cv::randu(I0, 0, 256);
        cv::randu(I1, 0, 256);
        cv::Mat flow(c.size, CV_32FC2, cv::Scalar::all(0));
        if (c.masked) {
            dis->calc(I0, I1, flow, cv::Mat(c.size, CV_8U, cv::Scalar(255)));
        } else {
            dis->calc(I0, I1, flow);
        }
        EXPECT_EQ(dis->Coarsest(), c.coarsest);
        const std::vector<cv::Size> levels = dis->Levels();
        ASSERT_EQ(int(levels.size()), c.coarsest + 1);
        EXPECT_TRUE(levels[0].empty());  // below the finest scale
        for (int i = 1; i <= c.coarsest; ++i) {
            EXPECT_EQ(levels[i], cv::Size(c.size.width >> i, c.size.height >> i));
            EXPECT_GE(std::min(levels[i].width, levels[i].height), 8);
        }
        EXPECT_TRUE(cv::checkRange(flow));
    }
}

TEST(DisFlowCalls, SecondCallStartsFromTheFirstResult) {
    const FlowPair& p = SmallShift();
    const cv::Ptr<DISOpticalFlow> dis = Medium();
    cv::Mat flow;
    dis->calc(p.firstGrey, p.secondGrey, flow);
    ASSERT_EQ(flow.type(), CV_32FC2);
    ASSERT_EQ(flow.size(), p.firstGrey.size());
    const cv::Mat first = flow.clone();
    dis->calc(p.firstGrey, p.secondGrey, flow);

    cv::Mat fromFirst = first.clone(), fresh;
    Medium()->calc(p.firstGrey, p.secondGrey, fromFirst);
    Medium()->calc(p.firstGrey, p.secondGrey, fresh);
    EXPECT_TRUE(Identical(flow, fromFirst));
    EXPECT_FALSE(Identical(flow, fresh));
    EXPECT_TRUE(Identical(first, fresh));
}

TEST(DisFlowCalls, CallWithoutInitialFlowForgetsAnEarlierOne) {
    const FlowPair& p = SmallShift();
    const cv::Ptr<DISOpticalFlow> dis = Medium();
    cv::Mat initial = p.forward + cv::Scalar(1.5f, -1.0f);
    dis->calc(p.firstGrey, p.secondGrey, initial);
    cv::Mat flow(10, 10, CV_32FC2, cv::Scalar::all(3)), fresh;
    dis->calc(p.firstGrey, p.secondGrey, flow);
    Medium()->calc(p.firstGrey, p.secondGrey, fresh);
    EXPECT_TRUE(Identical(flow, fresh));
}

TEST(DisFlowCalls, CalcWorksAfterCollectGarbage) {
    const FlowPair& p = SmallShift();
    cv::Mat fresh;
    Medium()->calc(p.firstGrey, p.secondGrey, fresh);

    const cv::Ptr<DISOpticalFlow> used = Medium();
    cv::Mat flow;
    used->calc(p.firstGrey, p.secondGrey, flow);
    used->collectGarbage();
    flow.release();
    used->calc(p.firstGrey, p.secondGrey, flow);
    EXPECT_TRUE(Identical(flow, fresh));

    const cv::Ptr<DISOpticalFlow> unused = Medium();
    unused->collectGarbage();
    unused->collectGarbage();
    cv::Mat other;
    unused->calc(p.firstGrey, p.secondGrey, other);
    EXPECT_TRUE(Identical(other, fresh));
}

// One 8 x 8 patch on one level, I1 = I0 + c. The patch's gradients sum to ΣIx = 64, ΣIx² = ΣIy² =
// 256, ΣIy = ΣIx·Iy = 0, so one descent step moves by exactly -c/4 along x and densification copies
// the patch's vector to every pixel.
cv::Mat OnePatchFlow(int brightening, int refinement) {
    const int p[8] = {0, 0, 0, 1, 1, 1, 1, 1};
    const int q[8] = {0, 0, 0, 1, 0, 0, 0, 0};
    cv::Mat I0(8, 8, CV_8U), I1(8, 8, CV_8U);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            I0.at<uchar>(y, x) = uchar(100 + p[x] + q[y]);
            I1.at<uchar>(y, x) = uchar(100 + p[x] + q[y] + brightening);
        }
    }
    const cv::Ptr<DISOpticalFlow> dis = cv::velOptflow::createOptFlow_DIS(-1);
    dis->setFinestScale(0);
    dis->setPatchSize(8);
    dis->setPatchStride(8);
    dis->setGradientDescentIterations(1);
    dis->setUseSpatialPropagation(false);
    dis->setUseMeanNormalization(false);
    dis->setVariationalRefinementIterations(refinement);
    cv::Mat flow;
    dis->calc(I0, I1, flow);
    return flow;
}

TEST(DisFlowDescent, StepOfExactlyOnePatchIsKeptAndALongerOneDropped) {
    struct Case {
        int brightening;
        float expectedX;
    };
    const Case cases[] = {{16, -4.0f}, {32, -8.0f}, {33, 0.0f}, {-32, 8.0f}, {-33, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightening);
        const cv::Mat flow = OnePatchFlow(c.brightening, 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(flow.at<cv::Vec2f>(y, x)[0], c.expectedX) << x << "," << y;
                ASSERT_EQ(flow.at<cv::Vec2f>(y, x)[1], 0.0f) << x << "," << y;
            }
        }
    }
}

TEST(DisFlowRefinement, ZeroIterationsLeaveTheDensifiedPatchVectors) {
    // Without refinement every pixel keeps the patch's (-8, 0); refinement reworks the field.
    const cv::Mat plain = OnePatchFlow(32, 0);
    const cv::Mat refined = OnePatchFlow(32, 5);
    cv::Mat plainXy[2], refinedXy[2];
    cv::split(plain, plainXy);
    cv::split(refined, refinedXy);
    EXPECT_EQ(cv::countNonZero(plainXy[0] != -8.0f), 0);
    EXPECT_EQ(cv::countNonZero(plainXy[1]), 0);
    EXPECT_GT(cv::countNonZero(refinedXy[0] != -8.0f), 0);
}

TEST(DisFlowDescent, OneIterationLeavesOnlyTheCandidates) {
    const FlowPair& p = SmallShift();  // true flow (0.6, -0.35)
    const auto run = [&](int descent, const cv::Mat& initial) {
        const cv::Ptr<DISOpticalFlow> dis = Medium();
        dis->setGradientDescentIterations(descent);
        dis->setVariationalRefinementIterations(0);
        cv::Mat flow = initial.clone();
        dis->calc(p.firstGrey, p.secondGrey, flow);
        return flow;
    };
    // No descent steps and no initial flow: nothing moves away from zero.
    const cv::Mat none = run(1, cv::Mat());
    EXPECT_EQ(cv::countNonZero(none.reshape(1)), 0);
    // Candidates of an initial flow along x: every vector stays on x, between 0 and the initial one.
    const cv::Mat initial(p.firstGrey.size(), CV_32FC2, cv::Scalar(1.0f, 0.0f));
    const cv::Mat candidates = run(1, initial);
    cv::Mat xy[2];
    cv::split(candidates, xy);
    EXPECT_EQ(cv::countNonZero(xy[1]), 0);
    double lo, hi;
    cv::minMaxLoc(xy[0], &lo, &hi);
    EXPECT_GE(lo, 0.0);
    EXPECT_LE(hi, 1.0 + 1e-5);
    // With descent steps the flow finds the vertical motion.
    const cv::Mat descended = run(25, initial);
    EXPECT_LT(vel_testing::MeanEpe(descended, p.forward), 0.1);
}

// On flat pictures nothing is computed but the inherited flow: each level blends it with 0.98 of
// the initial flow where the mask is zero, so n levels leave (1 - 0.02^n) of the initial flow.
TEST(DisFlowMask, ZeroMaskBlendsTheInitialFlowAtEveryLevel) {
    struct Case {
        int side;
        uchar maskValue;
        int levels;
        double share;
    };
    const Case cases[] = {{64, 0, 2, 1 - 0.02 * 0.02}, {128, 0, 3, 1 - 0.02 * 0.02 * 0.02}, {64, 255, 2, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.side << " mask " << int(c.maskValue));
        const cv::Size size(c.side, c.side);
        const cv::Mat flat(size, CV_8U, cv::Scalar(128));
        cv::Ptr<LevelProbe> dis = cv::makePtr<LevelProbe>();
        dis->setFinestScale(0);
        dis->setVariationalRefinementIterations(0);
        cv::Mat flow(size, CV_32FC2, cv::Scalar(4.0f, -2.0f));
        dis->calc(flat, flat, flow, cv::Mat(size, CV_8U, cv::Scalar(c.maskValue)));
        EXPECT_EQ(dis->Coarsest() + 1, c.levels);
        cv::Mat xy[2];
        cv::split(flow, xy);
        for (int k = 0; k < 2; ++k) {
            double mn, mx;
            cv::minMaxLoc(xy[k], &mn, &mx);
            const double expected = (k == 0 ? 4.0 : -2.0) * c.share;
            EXPECT_NEAR(mn, expected, 2e-6);
            EXPECT_NEAR(mx, expected, 2e-6);
        }
    }
}

TEST(DisFlowMask, AllOnesMaskGivesThePlainResult) {
    const FlowPair& p = SmallShift();
    const cv::Mat initial = p.forward + cv::Scalar(0.5f, 0.25f);
    cv::Mat plain = initial.clone(), masked = initial.clone();
    Medium()->calc(p.firstGrey, p.secondGrey, plain);
    Medium()->calc(p.firstGrey, p.secondGrey, masked, cv::Mat(p.firstGrey.size(), CV_8U, cv::Scalar(1)));
    EXPECT_TRUE(Identical(plain, masked));
}

// Frames of a patch moving over a still background: the mask form, given the previous frame's
// flow and a mask over where the patch was and is, follows the patch and keeps the rest.
TEST(DisFlowMask, FollowsAMovingPatchAndKeepsThePreviousFlowElsewhere) {
    const vel_testing::PatchSequence seq = vel_testing::MovingPatchSequence(cv::Size(400, 100), 3);
    cv::Mat flow;
    for (int k = 0; k < 3; ++k) Medium()->calc(seq.pairs[0].firstGrey, seq.pairs[0].secondGrey, flow);
    for (size_t k = 1; k < seq.pairs.size(); ++k) {
        SCOPED_TRACE(k);
        const FlowPair& p = seq.pairs[k];
        cv::Mat mask(p.firstGrey.size(), CV_8U, cv::Scalar(0));
        mask(seq.patchInFirst[k - 1]).setTo(255);
        mask(seq.patchInFirst[k]).setTo(255);
        cv::dilate(mask, mask, cv::Mat::ones(9, 9, CV_8U));
        const cv::Mat previous = flow.clone();
        Medium()->calc(p.firstGrey, p.secondGrey, flow, mask);

        const cv::Rect inner(seq.patchInFirst[k].x + 4, seq.patchInFirst[k].y + 4, seq.patchInFirst[k].width - 8,
                             seq.patchInFirst[k].height - 8);
        cv::Mat patch(mask.size(), CV_8U, cv::Scalar(0));
        patch(inner).setTo(255);
        const double patchEpe = vel_testing::MeanEpeIn(flow, p.forward, patch);
        cv::Mat elsewhere;
        cv::dilate(mask, elsewhere, cv::Mat::ones(17, 17, CV_8U));
        elsewhere = elsewhere == 0;
        elsewhere(cv::Rect(0, 0, elsewhere.cols, 8)).setTo(0);
        elsewhere(cv::Rect(0, elsewhere.rows - 8, elsewhere.cols, 8)).setTo(0);
        const double kept = vel_testing::MeanEpeIn(flow, previous, elsewhere);
        // The plain form from the same start re-estimates the background under the frame's own noise.
        cv::Mat plain = previous.clone();
        Medium()->calc(p.firstGrey, p.secondGrey, plain);
        const double replaced = vel_testing::MeanEpeIn(plain, previous, elsewhere);
        std::printf("frame %zu: patch EPE %.3f px, change elsewhere %.4f px (plain form %.4f px)\n", k, patchEpe, kept,
                    replaced);
        EXPECT_LT(patchEpe, 0.5);
        EXPECT_LT(kept, 0.2 * replaced);
    }
}

TEST(DisFlowThreads, OneAndSixteenThreadsGiveIdenticalFlows) {
    const FlowPair& p = Strip1920();
    const cv::Mat mask = p.forwardValid;
    const int before = cv::getNumThreads();
    cv::Mat flows[2][2];
    const int counts[2] = {1, 16};
    for (int t = 0; t < 2; ++t) {
        cv::setNumThreads(counts[t]);
        Medium()->calc(p.firstGrey, p.secondGrey, flows[t][0]);
        flows[t][1] = p.forward.clone();
        Medium()->calc(p.firstGrey, p.secondGrey, flows[t][1], mask);
    }
    cv::setNumThreads(before);
    EXPECT_TRUE(Identical(flows[0][0], flows[1][0]));
    EXPECT_TRUE(Identical(flows[0][1], flows[1][1]));
}

// Each bad input raises OpenCV's assertion error with the failed condition and leaves the flow
// argument as it was.
TEST(DisFlowBadInput, RaisesTheAssertionAndLeavesTheFlow) {
    const cv::Size size(64, 32);
    const cv::Mat grey(size, CV_8U, cv::Scalar(90));
    const cv::Mat wide(size.height, size.width + 16, CV_8U, cv::Scalar(90));
    const cv::Mat initial(size, CV_32FC2, cv::Scalar(1.25f, -0.5f));
    const std::string i0 = "!I0.empty() && I0.depth() == CV_8U && I0.channels() == 1";
    const std::string i1 = "!I1.empty() && I1.depth() == CV_8U && I1.channels() == 1";
    const std::string maskCheck = "mask->type() == CV_8UC1 && mask->sameSize(I0)";
    const std::string flowCheck = "flow.sameSize(I0) && flow.depth() == CV_32F && flow.channels() == 2";
    const std::string params =
        "patch_size > 0 && patch_size <= border_size && patch_stride > 0 && patch_stride <= patch_size";
    const std::string fits = "std::min(size.width, size.height) >> finest_scale >= patch_size";
    struct Case {
        const char* name;
        cv::Mat I0, I1, flow, mask;
        bool masked;
        std::string expression;
        std::function<void(DISOpticalFlow&)> setup;
    };
    const std::vector<Case> cases =
        {
            {"empty I0", cv::Mat(), grey, initial, cv::Mat(), false, i0, nullptr},
            {"16-bit I0", cv::Mat(size, CV_16U, cv::Scalar(9)), grey, initial, cv::Mat(), false, i0, nullptr},
            {"3-channel I0", cv::Mat(size, CV_8UC3, cv::Scalar::all(9)), grey, initial, cv::Mat(), false, i0, nullptr},
            {"empty I1", grey, cv::Mat(), initial, cv::Mat(), false, i1, nullptr},
            {"16-bit I1", grey, cv::Mat(size, CV_16U, cv::Scalar(9)), initial, cv::Mat(), true, i1, nullptr},
            {"3-channel I1", grey, cv::Mat(size, CV_8UC3, cv::Scalar::all(9)), initial, cv::Mat(), false, i1, nullptr},
            {"different sizes", grey, cv::Mat(size.height + 1, size.width, CV_8U, cv::Scalar(9)), initial, cv::Mat(),
             false, "I0.sameSize(I1)", nullptr},
            {"region I0", wide(cv::Rect(0, 0, size.width, size.height)), grey, initial, cv::Mat(), false,
             "I0.isContinuous()", nullptr},
            {"region I1", grey, wide(cv::Rect(8, 0, size.width, size.height)), initial, cv::Mat(), true,
             "I1.isContinuous()", nullptr},
            {"7-row strip", cv::Mat(7, 400, CV_8U, cv::Scalar(9)), cv::Mat(7, 400, CV_8U, cv::Scalar(9)),
             cv::Mat(7, 400, CV_32FC2, cv::Scalar::all(2)), cv::Mat(), false, fits, nullptr},
            {"finest level below a patch", grey, grey, initial, cv::Mat(), false, fits,
             [](DISOpticalFlow& d) { d.setFinestScale(3); }},
            {"mask of another size", grey, grey, initial, cv::Mat(size.height, size.width - 1, CV_8U, cv::Scalar(1)),
             true, maskCheck, nullptr},
            {"16-bit mask", grey, grey, initial, cv::Mat(size, CV_16U, cv::Scalar(1)), true, maskCheck, nullptr},
            {"3-channel mask", grey, grey, initial, cv::Mat(size, CV_8UC3, cv::Scalar::all(1)), true, maskCheck,
             nullptr},
            {"empty mask", grey, grey, initial, cv::Mat(), true, maskCheck, nullptr},
            {"mask form without initial flow", grey, grey, cv::Mat(), cv::Mat(size, CV_8U, cv::Scalar(1)), true,
             flowCheck, nullptr},
            {"mask form with a one-channel flow", grey, grey, cv::Mat(size, CV_32F, cv::Scalar(1)),
             cv::Mat(size, CV_8U, cv::Scalar(1)), true, flowCheck, nullptr},
            {"mask form with a flow of another size", grey, grey, cv::Mat(size.height, size.width / 2, CV_32FC2),
             cv::Mat(size, CV_8U, cv::Scalar(1)), true, flowCheck, nullptr},
            {"stride above the patch size", grey, grey, initial, cv::Mat(), false, params,
             [](DISOpticalFlow& d) { d.setPatchStride(9); }},
            {"patch larger than the border", cv::Mat(64, 64, CV_8U, cv::Scalar(9)),
             cv::Mat(64, 64, CV_8U, cv::Scalar(9)), cv::Mat(), cv::Mat(), false, params,
             [](DISOpticalFlow& d) { d.setPatchSize(17); }},
            {"negative finest scale", grey, grey, initial, cv::Mat(), false,
             "finest_scale >= 0 && finest_scale < kLevels", [](DISOpticalFlow& d) { d.setFinestScale(-1); }},
            {"coarsest scale above 9", cv::Mat(2048, 4096, CV_8U, cv::Scalar(9)),
             cv::Mat(2048, 4096, CV_8U, cv::Scalar(9)), cv::Mat(), cv::Mat(), false, "coarsest_scale < kLevels",
             [](DISOpticalFlow& d) {
                 d.setPatchSize(1);
                 d.setPatchStride(1);
                 d.setFinestScale(0);
             }},
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Ptr<DISOpticalFlow> dis = Medium();
        if (c.setup) c.setup(*dis);
        cv::Mat flow = c.flow;
        const cv::Mat before = c.flow.clone();
        const uchar* data = flow.data;
        try {
            if (c.masked) {
                dis->calc(c.I0, c.I1, flow, c.mask);
            } else {
                dis->calc(c.I0, c.I1, flow);
            }
            ADD_FAILURE() << "no error";
        } catch (const cv::Exception& e) {
            EXPECT_EQ(e.code, cv::Error::StsAssert);
            EXPECT_EQ(e.err, c.expression);
            EXPECT_EQ(e.func, "cv::velOptflow::DISOpticalFlowImpl::calc");
        }
        EXPECT_EQ(flow.data, data);
        EXPECT_TRUE(Identical(flow, before));
    }
}

}  // namespace
