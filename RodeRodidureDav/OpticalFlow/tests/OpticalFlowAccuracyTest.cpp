/*
 * Measures the flows against pairs whose true motion is known, and checks that they do not vary
 * with the thread count. The dense methods go through ExpectAccurate, which compares the mean
 * endpoint error (EPE) of both directions with a bound per method. Parallax is judged row by row
 * instead, and the history path on a short video where the flows of one frame are handed to the
 * next. The determinism test compares bytes, not errors, so the smallest difference between one
 * and sixteen threads fails it.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "FlowTestUtil.h"
#include "OpticalFlow.h"
#include "flow/FlowPairs.h"
#include "flow/SeamStrips.h"

namespace {

using vel::OpticalFlow;
using vel_testing::FlowPair;
using vel_testing::MeanEpe;

// The bound is a mean error in pixels and holds for the forward and the backward flow separately.
struct MethodBound {
    int method;
    double maxEpe;
};

// Uses a new engine for each call, so no state passes from one pair or method to the next. The
// validity masks keep pixels without a usable truth out of the mean.
void ExpectAccurate(const FlowPair& pair, const MethodBound& m) {
    OpticalFlow engine;
    cv::Mat forward, backward;
    engine.calc(pair.first, pair.second, forward, backward, 0, m.method);
    const double forwardEpe = MeanEpe(forward, pair.forward, pair.forwardValid);
    const double backwardEpe = MeanEpe(backward, pair.backward, pair.backwardValid);
    std::printf("method %d %-22s %4dx%-4d EPE forward %.3f px, backward %.3f px\n", m.method, pair.name.c_str(),
                pair.first.cols, pair.first.rows, forwardEpe, backwardEpe);
    SCOPED_TRACE("method " + std::to_string(m.method) + " " + pair.name);
    EXPECT_LE(forwardEpe, m.maxEpe);
    EXPECT_LE(backwardEpe, m.maxEpe);
}

// Parallax is left out: it gives one horizontal value per row and so cannot follow a truth that
// varies within the row.
const MethodBound kDenseMethods[] = {{OpticalFlow::kPyramidFlow, 1.0},
                                     {OpticalFlow::kDisFlow, 0.5},
                                     {OpticalFlow::kBlockMatch, 1.0}};

TEST(OpticalFlowAccuracy, TexturedPairsWithinTheirBounds) {
    for (const FlowPair& pair : vel_testing::TexturedPairs(cv::Size(400, 100))) {
        for (const MethodBound& m : kDenseMethods) ExpectAccurate(pair, m);
    }
}

TEST(OpticalFlowAccuracy, SeamStripsWithinTheirBounds) {
    const FlowPair pair = vel_testing::SeamStrips(cv::Size(1920, 200));
    for (const MethodBound& m : kDenseMethods) ExpectAccurate(pair, m);
}

// Row values of the parallax against the true row parallax (the truth's mean over the row).
TEST(OpticalFlowAccuracy, ParallaxFollowsTheRowsDisplacement) {
    const FlowPair pairs[] = {vel_testing::ParallaxPair(cv::Size(1920, 200)),
                              vel_testing::SeamStrips(cv::Size(1920, 200))};
    for (const FlowPair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        OpticalFlow engine;
        cv::Mat forward, backward;
        engine.calc(pair.first, pair.second, forward, backward, 0, OpticalFlow::kParallax);
        double worst = 0;
        // Pointers are paired so that the same checks run on both directions without copying a
        // flow.
        for (const auto& direction :
             {std::make_pair(&forward, &pair.forward), std::make_pair(&backward, &pair.backward)}) {
            for (int r = 0; r < pair.first.rows; ++r) {
                const cv::Vec2f* f = direction.first->ptr<cv::Vec2f>(r);
                const cv::Scalar truth = cv::mean(direction.second->row(r));
                for (int c = 0; c < forward.cols; ++c) {
                    // The whole row must carry one value and no vertical part. This is asserted
                    // first because the error below is read from column 0 alone.
                    ASSERT_EQ(f[c], f[0]);
                    ASSERT_EQ(f[c][1], 0.0f);
                }
                worst = std::max(worst, std::abs(double(f[0][0]) - truth[0]));
            }
        }
        std::printf("parallax %-22s worst row error %.3f px\n", pair.name.c_str(), worst);
        EXPECT_LE(worst, 1.0);
    }
}

// On a video, the history path follows a moving patch and keeps the still background's flow.
TEST(OpticalFlowAccuracy, HistoryFollowsAMovingPatch) {
    const vel_testing::PatchSequence seq = vel_testing::MovingPatchSequence(cv::Size(400, 100), 5);
    for (const int method : {int(OpticalFlow::kPyramidFlow), int(OpticalFlow::kDisFlow)}) {
        OpticalFlow engine;
        engine.resetHistory(1);
        // Declared outside the frame loop on purpose: the flows of frame k go back in as the prior
        // of frame k + 1. Fresh ones per frame would take that prior away.
        cv::Mat forward, backward;
        for (size_t k = 0; k < seq.pairs.size(); ++k) {
            const FlowPair& pair = seq.pairs[k];
            engine.calcWithHistory(pair.first, pair.second, forward, backward, 0, method);
            cv::Mat patch(pair.first.size(), CV_8U, cv::Scalar(0));
            // The patch's inside, away from its edges where the two motions meet.
            const cv::Rect core = seq.patchInFirst[k] - cv::Size(8, 8) + cv::Point(4, 4);
            patch(core).setTo(255);
            cv::Mat background(pair.first.size(), CV_8U, cv::Scalar(255));
            // Grows the patch by 8 pixels on each side before cutting it out, so 40 × 40 at (100,
            // 30) removes 56 × 56 at (92, 22). The ring between the two masks counts for neither
            // error. The grown rectangle has to lie inside the picture, or OpenCV raises an error.
            background(seq.patchInFirst[k] + cv::Size(16, 16) - cv::Point(8, 8)).setTo(0);
            background &= pair.forwardValid;
            const double patchEpe = vel_testing::MeanEpeIn(forward, pair.forward, patch);
            const double backgroundEpe = MeanEpe(forward, pair.forward, background);
            std::printf("history method %d frame %zu: patch EPE %.3f px, background EPE %.3f px\n", method, k, patchEpe,
                        backgroundEpe);
            SCOPED_TRACE("method " + std::to_string(method) + " frame " + std::to_string(k));
            EXPECT_LE(patchEpe, 1.0);
            EXPECT_LE(backgroundEpe, 0.5);
        }
    }
}

// The flows do not depend on OpenCV's thread count, for any method or on the history path.
TEST(OpticalFlowDeterminism, ThreadCountDoesNotChangeAnyFlow) {
    const FlowPair pair = vel_testing::OccludedBlockPair(cv::Size(400, 100));
    const vel_testing::PatchSequence seq = vel_testing::MovingPatchSequence(cv::Size(400, 100), 3);
    // The thread count is global to OpenCV, so it is put back after both runs for the tests that
    // follow.
    const int saved = cv::getNumThreads();
    const auto run = [&](int threads) {
        cv::setNumThreads(threads);
        std::vector<cv::Mat> flows;
        for (int method = 0; method <= 3; ++method) {
            OpticalFlow engine;
            cv::Mat forward, backward;
            engine.calc(pair.first, pair.second, forward, backward, 0, method);
            // Sharing the buffer is fine here, as these flows are new for each method. The history
            // flows below are reused from frame to frame and need a clone, or a later frame could
            // overwrite the stored one.
            flows.push_back(forward);
            flows.push_back(backward);
            OpticalFlow history;
            cv::Mat hf, hb;
            for (const FlowPair& frame : seq.pairs) {
                history.calcWithHistory(frame.first, frame.second, hf, hb, 0, method);
                flows.push_back(hf.clone());
                flows.push_back(hb.clone());
            }
        }
        return flows;
    };
    const std::vector<cv::Mat> one = run(1);
    const std::vector<cv::Mat> many = run(16);
    cv::setNumThreads(saved);
    // Asserted before indexing. With n frames a method adds 2 + 2n flows, so the number printed on
    // a failure leads back to method, frame and direction.
    ASSERT_EQ(one.size(), many.size());
    for (size_t k = 0; k < one.size(); ++k) EXPECT_TRUE(vel_testing::Identical(one[k], many[k])) << "flow " << k;
}

}  // namespace
