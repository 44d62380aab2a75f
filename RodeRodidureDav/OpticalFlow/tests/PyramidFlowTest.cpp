/*
 * Exercises PyramidFlow through its static helpers and through calc, which takes two images, a
 * flow that is both input and output, and an optional mask. Most calc tests run on one shared
 * synthetic pair whose true flow is known, so accuracy is checked as a mean end-point error
 * against that flow. The mask decides what the incoming flow means: without one it is ignored,
 * with one it must be valid and influences the result. Rejected calls must raise and leave the
 * flow unchanged.
 */
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "FlowTestUtil.h"
#include "PyramidFlow.h"
#include "flow/FlowPairs.h"

namespace {

using vel::PyramidFlow;
using vel_testing::ExpectAssertion;
using vel_testing::FlowPair;
using vel_testing::Identical;
using vel_testing::Marker;

// Built on the first call and then shared by the tests in this process. Copying a cv::Mat out of
// it shares the pixels, so a test must not write into such a copy.
const FlowPair& Pair() {
    static const FlowPair pair = vel_testing::SmoothFieldPair(cv::Size(200, 80));
    return pair;
}

TEST(PyramidFlow, PyramidLevelsOfTheHalfSizeImage) {
    struct Case {
        cv::Size half;
        size_t levels;
        cv::Size coarsest;
    };
    // The full-size image counts as a level, so 25 x 25 and 24 x 24 give a single level of their
    // own size. For 200 x 50, six reductions lead to 106 x 27, about 0.9 per step. A coarsest size
    // of {0, 0} means that only the number of levels is checked.
    const Case cases[] = {
        {{200, 50}, 7, {106, 27}}, {{25, 25}, 1, {25, 25}}, {{24, 24}, 1, {24, 24}}, {{960, 100}, 14, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.half.width) + "x" + std::to_string(c.half.height));
        const std::vector<cv::Mat> levels = PyramidFlow::buildPyramid(cv::Mat(c.half, CV_32F, cv::Scalar(0.5)));
        EXPECT_EQ(levels.size(), c.levels);
        if (c.coarsest.area() > 0) {
            EXPECT_EQ(levels.back().size(), c.coarsest);
        }
    }
}

TEST(PyramidFlow, SearchWindowsByMode) {
    EXPECT_EQ(PyramidFlow().searchMode(), 5);
    // A cv::Rect excludes its far edge: (0, -1, 6, 3) covers x from 0 to 5 and y from -1 to 1.
    // Mode 5 therefore reaches from -5 to 4 on both axes, and modes outside 1 to 5 give an empty
    // window.
    EXPECT_EQ(PyramidFlow::searchWindow(1), cv::Rect(0, -1, 6, 3));
    EXPECT_EQ(PyramidFlow::searchWindow(2), cv::Rect(-1, 0, 3, 6));
    EXPECT_EQ(PyramidFlow::searchWindow(3), cv::Rect(-5, -1, 6, 3));
    EXPECT_EQ(PyramidFlow::searchWindow(4), cv::Rect(-1, -5, 3, 6));
    EXPECT_EQ(PyramidFlow::searchWindow(5), cv::Rect(-5, -5, 10, 10));
    EXPECT_TRUE(PyramidFlow::searchWindow(0).empty());
    EXPECT_TRUE(PyramidFlow::searchWindow(6).empty());
}

TEST(PyramidFlow, WithoutMaskTheIncomingFlowIsIgnored) {
    const FlowPair& p = Pair();
    // Three different starting flows: empty, the right size with marker values, and one of the
    // wrong size and type. Equal results show that neither content nor shape leaks in.
    cv::Mat fresh, marked = Marker(p.first.size()), odd(3, 3, CV_8UC1);
    PyramidFlow().calc(p.firstGrey, p.secondGrey, fresh, cv::Mat());
    PyramidFlow().calc(p.firstGrey, p.secondGrey, marked, cv::Mat());
    PyramidFlow().calc(p.firstGrey, p.secondGrey, odd, cv::Mat());
    EXPECT_TRUE(Identical(fresh, marked));
    EXPECT_TRUE(Identical(fresh, odd));
    EXPECT_LE(vel_testing::MeanEpe(fresh, p.forward), 1.0);
}

TEST(PyramidFlow, ResultHasTheSizeOfTheFirstImage) {
    const FlowPair& p = Pair();
    cv::Mat smaller, flow;
    cv::resize(p.secondGrey, smaller, p.first.size() / 2);
    PyramidFlow().calc(p.firstGrey, smaller, flow, cv::Mat());
    EXPECT_EQ(flow.type(), CV_32FC2);
    EXPECT_EQ(flow.size(), p.first.size());
}

// Where the mask is zero the flow stays nine tenths of the way at the previous flow.
TEST(PyramidFlow, StaticMaskKeepsThePreviousFlow) {
    const FlowPair& p = Pair();
    // The previous flow is the true one shifted by 2 pixels in x. Held at nine tenths, a good
    // estimate ends about 0.9 * 2 = 1.8 off, inside the bounds below, while a free estimate would
    // end near 0. The clone keeps previous intact for the second run.
    cv::Mat previous = p.forward + cv::Scalar(2.0f, 0.0f), flow = previous.clone();
    PyramidFlow().calc(p.firstGrey, p.secondGrey, flow, cv::Mat(p.first.size(), CV_8U, cv::Scalar(0)));
    const cv::Scalar bias = cv::mean(flow - p.forward);
    EXPECT_GT(bias[0], 1.7);
    EXPECT_LT(bias[0], 2.05);
    // Everything marked as moving: estimated freely, the previous flow only a candidate.
    flow = previous.clone();
    PyramidFlow().calc(p.firstGrey, p.secondGrey, flow, cv::Mat(p.first.size(), CV_8U, cv::Scalar(255)));
    // Keeping the previous flow would give an error of 2, so this limit also shows that the
    // estimate moved away from it.
    EXPECT_LE(vel_testing::MeanEpe(flow, p.forward), 1.0);
}

TEST(PyramidFlow, BadInputRaisesAndLeavesTheFlow) {
    const cv::Mat grey = Pair().firstGrey;
    const cv::Size size = grey.size();
    const cv::Mat noMask;
    struct Case {
        const char* name;
        cv::Mat first, second, flow, mask;
    };
    // cv::Mat takes rows before columns but cv::Size takes width first, so the 9 x 1 image pairs
    // with Marker({1, 9}). The last three cases pass a well-formed mask, so it is the flow that
    // gets them refused.
    const Case cases[] = {
        {"1 x 1", cv::Mat(1, 1, CV_8U, cv::Scalar(3)), cv::Mat(1, 1, CV_8U, cv::Scalar(3)), Marker({1, 1}), noMask},
        {"one column", cv::Mat(9, 1, CV_8U, cv::Scalar(3)), grey, Marker({1, 9}), noMask},
        {"one row", cv::Mat(1, 9, CV_8U, cv::Scalar(3)), grey, Marker({9, 1}), noMask},
        {"empty first", cv::Mat(), grey, Marker(size), noMask},
        {"empty second", grey, cv::Mat(), Marker(size), noMask},
        {"colour first", Pair().first, grey, Marker(size), noMask},
        {"colour second", grey, Pair().second, Marker(size), noMask},
        {"16-bit mask", grey, grey, Marker(size), cv::Mat(size, CV_16U, cv::Scalar(1))},
        {"mask of another size", grey, grey, Marker(size), cv::Mat(size / 2, CV_8U, cv::Scalar(1))},
        {"mask without flow", grey, grey, cv::Mat(), cv::Mat(size, CV_8U, cv::Scalar(1))},
        {"mask with a one-channel flow", grey, grey, cv::Mat(size, CV_32FC1, cv::Scalar(1)),
         cv::Mat(size, CV_8U, cv::Scalar(1))},
        {"mask with a flow of another size", grey, grey, Marker(size / 2), cv::Mat(size, CV_8U, cv::Scalar(1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain copy would share pixels with c.flow, and the comparison below would then pass
        // even if calc had overwritten them.
        cv::Mat flow = c.flow.clone();
        ExpectAssertion([&] { PyramidFlow().calc(c.first, c.second, flow, c.mask); });
        EXPECT_TRUE(Identical(flow, c.flow));
    }
    // The smallest image it takes.
    cv::Mat flow;
    PyramidFlow().calc(cv::Mat(2, 2, CV_8U, cv::Scalar(7)), cv::Mat(2, 2, CV_8U, cv::Scalar(9)), flow, noMask);
    EXPECT_EQ(flow.size(), cv::Size(2, 2));
}

}  // namespace
