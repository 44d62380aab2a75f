/*
 * Pins the exact behaviour of the flow engine and its building blocks: what is written, what is
 * left alone and what raises an error. Many tests fill the flows with a marker vector first, so
 * that an untouched output can be told from a computed one. The history tests rely on call order:
 * the first call on a slot runs a plain calc and stores the grey pictures, and a later call uses
 * them together with the flows passed in. The rest covers block matching, the consistency check,
 * hole filling and the parallax flow on small pictures whose results can be worked out by hand.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "FlowTestUtil.h"
#include "OpticalFlow.h"
#include "PyramidFlow.h"
#include "dis_flow.h"
#include "flow/FlowPairs.h"
#include "flow/SeamStrips.h"

namespace {

using vel::OpticalFlow;
using vel_testing::ExpectAssertion;
using vel_testing::FlowPair;
using vel_testing::Identical;
using vel_testing::Marker;

// Built on the first call and shared by the tests after that; the const reference keeps one test
// from changing another's input.
const FlowPair& Small() {
    static const FlowPair pair = vel_testing::ShiftPair(cv::Size(120, 60));
    return pair;
}

cv::Mat Smoothed(const cv::Mat& grey) {
    cv::Mat out;
    cv::GaussianBlur(grey, out, cv::Size(5, 5), double(0.8f), double(0.8f));
    return out;
}

// ---- motion mask ----

struct MaskCase {
    const char* name;
    // Width comes first: {50, 1} is a single row of 50 pixels.
    cv::Size size;
    std::function<void(cv::Mat& first, cv::Mat& second)> change;  // applied to the new pictures
    std::function<void(const cv::Mat& mask)> check;
};

// The mask holds three values: 0 for still pixels, 1 for a pixel that changed by itself and 255
// where enough of the surrounding window changed. The value 255 does not need the pixel itself to
// change.
TEST(OpticalFlowMotionMask, MarksChangedPixelsAndDenseAreas) {
    const auto value = [](const cv::Mat& m, int r, int c) { return int(m.at<uchar>(r, c)); };
    // Previous pictures are 40 everywhere, so a pixel set to 50 is exactly 10 counts away. The
    // last two cases change nothing and still expect 255 throughout, since a one-pixel-wide
    // picture leaves the window without area.
    const MaskCase cases[] = {
        {"difference of 10 counts",
         {60, 60},
         [](cv::Mat& a, cv::Mat&) { a.at<uchar>(30, 30) = 50; },
         [&](const cv::Mat& m) {
             EXPECT_EQ(value(m, 30, 30), 1);
             EXPECT_EQ(cv::countNonZero(m), 1);
         }},
        {"difference of 9 does not",
         {60, 60},
         [](cv::Mat& a, cv::Mat& b) {
             // The new pictures end up 18 counts apart (49 and 31), but each is compared with its
             // own previous picture, where the change is 9.
             a += 9;
             b -= 9;
         },
         [](const cv::Mat& m) { EXPECT_EQ(cv::countNonZero(m), 0); }},
        {"the second picture counts too",
         {60, 60},
         [](cv::Mat&, cv::Mat& b) { b.at<uchar>(5, 7) = 30; },
         [&](const cv::Mat& m) { EXPECT_EQ(value(m, 5, 7), 1); }},
        {"47 changed pixels in an inner window",
         {60, 60},
         [](cv::Mat& a, cv::Mat&) {
             // Fills rows 21 to 24 from column 25, twelve to a row. 47 pixels leave out the last
             // one, at row 24, column 36, which keeps the window just under the threshold.
             for (int k = 0; k < 47; ++k) a.at<uchar>(21 + k / 12, 25 + k % 12) = 60;
         },
         [&](const cv::Mat& m) { EXPECT_EQ(value(m, 30, 30), 0); }},
        {"48 changed pixels in an inner window",
         {60, 60},
         [](cv::Mat& a, cv::Mat&) {
             for (int k = 0; k < 48; ++k) a.at<uchar>(21 + k / 12, 25 + k % 12) = 60;
         },
         [&](const cv::Mat& m) {
             // Pixel (30, 30) did not change; the 48 pixels above it in its window make it 255.
             EXPECT_EQ(value(m, 30, 30), 255);
             EXPECT_EQ(value(m, 30, 31), 0);  // its window lost column 25
         }},
        {"row 0 is outside its own window",
         {60, 60},
         [](cv::Mat& a, cv::Mat&) { a.row(0) += 40; },
         [&](const cv::Mat& m) {
             // The changed pixels keep their own mark of 1, and no window gets dense enough to
             // turn any pixel into 255.
             EXPECT_EQ(cv::countNonZero(m.row(0) == 1), 60);
             EXPECT_EQ(cv::countNonZero(m), 60);
         }},
        {"rows 1 to 10 fill row 0's window",
         {60, 60},
         [](cv::Mat& a, cv::Mat&) { a.rowRange(1, 11) += 40; },
         [&](const cv::Mat& m) { EXPECT_EQ(cv::countNonZero(m.row(0) == 255), 60); }},
        {"a single row has no area",
         {50, 1},
         [](cv::Mat&, cv::Mat&) {},
         [](const cv::Mat& m) { EXPECT_EQ(cv::countNonZero(m == 255), 50); }},
        {"a single column has no area",
         {1, 50},
         [](cv::Mat&, cv::Mat&) {},
         [](const cv::Mat& m) { EXPECT_EQ(cv::countNonZero(m == 255), 50); }},
    };
    // One engine serves all cases although their sizes differ, because the previous pictures come
    // in as arguments and not from the history.
    OpticalFlow engine;
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat previous(c.size, CV_8U, cv::Scalar(40));
        cv::Mat first = previous.clone(), second = previous.clone();
        c.change(first, second);
        cv::Mat mask;
        engine.computeMotionMask(first, second, previous, previous, mask);
        // Type and size are asserted first, since the checks read the mask as bytes at fixed
        // positions.
        ASSERT_EQ(mask.type(), CV_8UC1);
        ASSERT_EQ(mask.size(), c.size);
        c.check(mask);
    }
}

// ---- engine ----

TEST(OpticalFlowEngine, UnknownMethodLeavesTheFlowsButTheHistoryStillFills) {
    const FlowPair& pair = Small();
    OpticalFlow engine;
    cv::Mat forward = Marker(pair.first.size()), backward = Marker(pair.first.size());
    // 7 is not a method. Plain calc then writes nothing, which the markers prove.
    engine.calc(pair.first, pair.second, forward, backward, 0, 7);
    EXPECT_TRUE(Identical(forward, Marker(pair.first.size())));
    EXPECT_TRUE(Identical(backward, Marker(pair.first.size())));

    // The slot is still empty, so this frame goes the plain way: no flow is written, but the grey
    // pictures are stored.
    engine.calcWithHistory(pair.first, pair.second, forward, backward, 0, 7);
    EXPECT_TRUE(Identical(forward, Marker(pair.first.size())));
    EXPECT_TRUE(Identical(engine.firstHistory[0], pair.firstGrey));
    EXPECT_TRUE(Identical(engine.secondHistory[0], pair.secondGrey));

    // The next frame runs the pyramid flow with the motion mask and the flows as prior.
    const cv::Mat s1 = Smoothed(pair.firstGrey), s2 = Smoothed(pair.secondGrey);
    // The expected results have to be computed before the next call, which replaces both the
    // history and the flows they depend on.
    cv::Mat mask;
    engine.computeMotionMask(s1, s2, engine.firstHistory[0], engine.secondHistory[0], mask);
    // Cloned because calc reads these flows as the prior and writes the result over them.
    cv::Mat expectedForward = forward.clone(), expectedBackward = backward.clone();
    vel::PyramidFlow().calc(s1, s2, expectedForward, mask);
    // The backward flow swaps the pictures but uses the same mask.
    vel::PyramidFlow().calc(s2, s1, expectedBackward, mask);
    cv::Mat expectedHistory;
    // Both frames show the same pictures, so firstGrey is the stored picture and the new one at
    // once. The slot should become 0.7 of it plus 0.3 of the smoothed one: grey 100 and smoothed
    // 90 give 97.
    cv::addWeighted(pair.firstGrey, 0.7f, s1, 0.3f, 0.0, expectedHistory);

    // Still method 7: once the slot is filled, an unknown number no longer means that nothing
    // happens.
    engine.calcWithHistory(pair.first, pair.second, forward, backward, 0, 7);
    EXPECT_TRUE(Identical(forward, expectedForward));
    EXPECT_TRUE(Identical(backward, expectedBackward));
    EXPECT_TRUE(Identical(engine.firstHistory[0], expectedHistory));
}

TEST(OpticalFlowEngine, FirstFrameOfASlotIsAPlainCalcAndStoresTheGreyPair) {
    const FlowPair& pair = Small();
    for (int method = 0; method <= 3; ++method) {
        SCOPED_TRACE(method);
        OpticalFlow plain, history;
        cv::Mat f1, b1, f2, b2;
        plain.calc(pair.first, pair.second, f1, b1, 0, method);
        // Slot 2 rather than 0, so that a slot index ignored by the engine would be noticed.
        history.calcWithHistory(pair.first, pair.second, f2, b2, 2, method);
        EXPECT_TRUE(Identical(f1, f2));
        EXPECT_TRUE(Identical(b1, b2));
        EXPECT_TRUE(Identical(history.firstHistory[2], pair.firstGrey));  // grey, not smoothed
        EXPECT_TRUE(Identical(history.secondHistory[2], pair.secondGrey));
        // Plain calc must leave the history alone, otherwise a later history call would find a
        // picture it was not given.
        EXPECT_TRUE(plain.firstHistory[0].empty());
        EXPECT_EQ(f1.type(), CV_32FC2);
        EXPECT_EQ(f1.size(), pair.first.size());
    }
}

TEST(OpticalFlowEngine, ResetHistorySetsTheSlots) {
    OpticalFlow engine;
    EXPECT_EQ(engine.firstHistory.size(), 6u);
    cv::Mat f, b;
    // Fills slot 0, so that finding it empty after the reset means something. Method 7 does this
    // without computing a flow.
    engine.calcWithHistory(Small().first, Small().second, f, b, 0, 7);
    engine.resetHistory(1);
    ASSERT_EQ(engine.firstHistory.size(), 1u);
    ASSERT_EQ(engine.secondHistory.size(), 1u);
    EXPECT_TRUE(engine.firstHistory[0].empty());
    // Without an argument the reset goes back to the six slots of a new engine and empties them.
    engine.resetHistory();
    EXPECT_EQ(engine.firstHistory.size(), 6u);
    EXPECT_EQ(engine.secondHistory.size(), 6u);
    for (const cv::Mat& slot : engine.firstHistory) EXPECT_TRUE(slot.empty());
}

// Bad pictures raise OpenCV's assertion error on both paths; flows and history stay as they were.
TEST(OpticalFlowEngine, BadPicturesRaiseAndTouchNothing) {
    const cv::Mat good = Small().first;
    const cv::Size size = good.size();
    struct Case {
        const char* name;
        cv::Mat first, second;
    };
    // Grey and three-channel 8-bit pictures are accepted; these cases break the depth, the channel
    // count, the size or the presence of data, on either side.
    const Case cases[] = {{"empty first", cv::Mat(), good},
                          {"empty second", good, cv::Mat()},
                          {"16-bit", cv::Mat(size, CV_16UC1, cv::Scalar(9)), good},
                          {"4 channels", good, cv::Mat(size, CV_8UC4, cv::Scalar(9))},
                          {"2 channels", cv::Mat(size, CV_8UC2, cv::Scalar(9)), good},
                          {"float", cv::Mat(size, CV_32FC1, cv::Scalar(9)), good},
                          {"other size", good, cv::Mat(size + cv::Size(1, 0), CV_8UC3, cv::Scalar(9))}};
    for (const Case& c : cases) {
        for (int method = 0; method <= 3; ++method) {
            SCOPED_TRACE(std::string(c.name) + " method " + std::to_string(method));
            OpticalFlow engine;
            cv::Mat f, b;
            // Gives the slot known contents first; with an empty slot, the check that the history
            // survives would prove little.
            engine.calcWithHistory(good, good, f, b, 0, 7);
            // A plain copy of a cv::Mat shares its pixels and would follow any change to the slot,
            // so a clone is needed.
            const cv::Mat stored = engine.firstHistory[0].clone();
            f = Marker(size);
            b = Marker(size);
            ExpectAssertion([&] { engine.calc(c.first, c.second, f, b, 0, method); });
            ExpectAssertion([&] { engine.calcWithHistory(c.first, c.second, f, b, 0, method); });
            EXPECT_TRUE(Identical(f, Marker(size)));
            EXPECT_TRUE(Identical(b, Marker(size)));
            EXPECT_TRUE(Identical(engine.firstHistory[0], stored));
        }
    }
}

TEST(OpticalFlowEngine, SlotOutsideTheListRaises) {
    // The valid slots of a new engine are 0 to 5, so these are the nearest ones outside on both
    // ends.
    for (const int slot : {-1, 6}) {
        SCOPED_TRACE(slot);
        OpticalFlow engine;
        cv::Mat f = Marker(Small().first.size()), b = Marker(Small().first.size());
        ExpectAssertion([&] { engine.calcWithHistory(Small().first, Small().second, f, b, slot, 0); });
        EXPECT_TRUE(Identical(f, Marker(Small().first.size())));
    }
    OpticalFlow one;
    // The limit follows the current list: after a reset to one slot, slot 1 is already outside.
    one.resetHistory(1);
    cv::Mat f, b;
    ExpectAssertion([&] { one.calcWithHistory(Small().first, Small().second, f, b, 1, 0); });
}

// A flow that is no prior for the strips (wrong type or size) is estimated afresh, as calc does;
// a slot of another size starts the stream again.
TEST(OpticalFlowEngine, HistoryPathWithoutAUsablePriorOrSlot) {
    const FlowPair& pair = Small();
    for (const int method : {0, 1}) {
        SCOPED_TRACE(method);
        cv::Mat freshForward, freshBackward;
        OpticalFlow().calc(pair.first, pair.second, freshForward, freshBackward, 0, method);
        // In order: no flow at all, one channel instead of two, half the size, and double instead
        // of float.
        const cv::Mat badFlows[] = {cv::Mat(), cv::Mat(pair.first.size(), CV_32FC1, cv::Scalar(1)),
                                    cv::Mat(pair.first.size() / 2, CV_32FC2, cv::Scalar(1, 1)),
                                    cv::Mat(pair.first.size(), CV_64FC2, cv::Scalar(1, 1))};
        for (const cv::Mat& bad : badFlows) {
            OpticalFlow engine;
            cv::Mat f, b;
            // This frame fills the slot, so in the next call the history is usable and the flows
            // alone are not.
            engine.calcWithHistory(pair.first, pair.second, f, b, 0, method);
            // Separate clones keep the two directions from sharing one buffer, in which one result
            // would overwrite the other.
            f = bad.clone();
            b = bad.clone();
            engine.calcWithHistory(pair.first, pair.second, f, b, 0, method);
            EXPECT_TRUE(Identical(f, freshForward));
            EXPECT_TRUE(Identical(b, freshBackward));
        }
        // History filled by bigger strips: the smaller strips start the slot again.
        const FlowPair big = vel_testing::ShiftPair(cv::Size(160, 80));
        OpticalFlow engine;
        cv::Mat f, b;
        engine.calcWithHistory(big.first, big.second, f, b, 0, method);
        // Without flows there is no prior either, so the result must equal a fresh calc.
        f.release();
        b.release();
        engine.calcWithHistory(pair.first, pair.second, f, b, 0, method);
        EXPECT_TRUE(Identical(f, freshForward));
        // The slot holds the plain grey pictures again; a blend with the earlier contents would
        // show that the slot was not restarted.
        EXPECT_TRUE(Identical(engine.firstHistory[0], pair.firstGrey));
        EXPECT_TRUE(Identical(engine.secondHistory[0], pair.secondGrey));
    }
}

// Strips too small for a method raise on the caller; both workers are joined and the process lives.
TEST(OpticalFlowEngine, TinyStripsRaiseOnTheCallerOrGiveAFlow) {
    for (const cv::Size size : {cv::Size(1, 1), cv::Size(1, 7), cv::Size(9, 1), cv::Size(2, 2), cv::Size(20, 12)}) {
        // One grey and one colour picture on purpose: the two may differ in channel count as long
        // as both are accepted kinds.
        const cv::Mat a(size, CV_8UC1, cv::Scalar(90)), c(size, CV_8UC3, cv::Scalar(80, 90, 100));
        for (int method = 0; method <= 3; ++method) {
            for (const bool history : {false, true}) {
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " method " +
                             std::to_string(method) + (history ? " history" : ""));
                OpticalFlow engine;
                cv::Mat f, b;
                bool raised = false;
                // Two frames, so that the history path also meets a filled slot if the first frame
                // succeeded.
                for (int frame = 0; frame < 2; ++frame) {
                    try {
                        if (history)
                            engine.calcWithHistory(a, c, f, b, 0, method);
                        else
                            engine.calc(a, c, f, b, 0, method);
                    } catch (const cv::Exception&) {
                        // Only OpenCV's own error counts as an orderly refusal. Another exception
                        // type fails the test, and one that escaped from a worker thread would end
                        // the process.
                        raised = true;
                    }
                }
                // After an error in either frame nothing is promised about the flows, so they are
                // checked only if both frames ran.
                if (!raised) {
                    EXPECT_EQ(f.type(), CV_32FC2);
                    EXPECT_EQ(f.size(), size);
                    EXPECT_EQ(b.size(), size);
                }
                // For one pixel the pyramid flow has to refuse; the other combinations may either
                // raise or deliver a flow of the right size.
                if (size == cv::Size(1, 1) && method == OpticalFlow::kPyramidFlow) {
                    EXPECT_TRUE(raised);
                }
            }
        }
    }
}

// Full-size strips run clean through every method and a few history frames.
TEST(OpticalFlowEngine, FullSizeStripsRunThroughEveryMethod) {
#ifdef VEL_SANITIZED
    // A sanitizer makes the flows ten times slower: the 1920 strip only.
    const std::vector<cv::Size> sizes = {cv::Size(1920, 200)};
#else
    const std::vector<cv::Size> sizes = {cv::Size(1920, 200), cv::Size(3840, 256)};
#endif
    for (const cv::Size size : sizes) {
        const FlowPair pair = vel_testing::SeamStrips(size);
        for (int method = 0; method <= 3; ++method) {
            SCOPED_TRACE(std::to_string(size.width) + " method " + std::to_string(method));
            OpticalFlow engine;
            engine.resetHistory(1);
            cv::Mat f, b;
            // The same pair three times: the first frame fills the slot, the other two start from
            // the previous flows. The error must stay within the bound instead of building up.
            for (int frame = 0; frame < 3; ++frame) engine.calcWithHistory(pair.first, pair.second, f, b, 0, method);
            EXPECT_LE(vel_testing::MeanEpe(f, pair.forward), 1.0);
            EXPECT_LE(vel_testing::MeanEpe(b, pair.backward), 1.0);
        }
    }
}

// ---- block matching and consistency ----

cv::Mat Noise(cv::Size size, uint64_t seed) {
    cv::Mat out(size, CV_8UC1);
    cv::RNG rng(seed);
    // The upper bound is exclusive, so values run from 0 to 255. A fixed seed gives the same
    // picture on each run.
    rng.fill(out, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(out, out, cv::Size(3, 3), 0.7);
    return out;
}

// second(x, y) = first(x - dx, y - dy): the flow from first to second is (dx, dy).
cv::Mat Shifted(const cv::Mat& first, int dx, int dy) {
    cv::Mat second(first.size(), first.type(), cv::Scalar(0));
    // warpAffine takes this matrix as the map from source to destination, so the contents move by
    // (+dx, +dy). Nearest sampling with whole shifts copies pixels unchanged, which makes an exact
    // match possible; the uncovered border is filled by reflection.
    const cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::warpAffine(first, second, m, first.size(), cv::INTER_NEAREST, cv::BORDER_REFLECT);
    return second;
}

TEST(BlockMatchFlow, IntegerShiftsComeOutExactly) {
    const cv::Mat first = Noise(cv::Size(90, 60), 3);
    const cv::Point shifts[] = {{3, -2}, {0, 0}, {-6, 5}, {6, -3}, {-1, 1}};
    for (const cv::Point s : shifts) {
        SCOPED_TRACE(std::to_string(s.x) + "," + std::to_string(s.y));
        cv::Mat flow;
        vel::blockMatchFlow(first, Shifted(first, s.x, s.y), flow);
        ASSERT_EQ(flow.type(), CV_32FC2);
        int wrong = 0;
        // Looks at rows 12 to 45 and columns 14 to 67, away from the border, where reflected
        // pixels and unmatched entries would disturb the result. Counting the misses gives one
        // failure message instead of up to 1836.
        for (int y = 12; y < flow.rows - 14; ++y) {
            for (int x = 14; x < flow.cols - 22; ++x)
                wrong += flow.at<cv::Vec2f>(y, x) != cv::Vec2f(float(s.x), float(s.y));
        }
        EXPECT_EQ(wrong, 0);
        // Entries outside the matched rows and columns keep the zeros of the new flow.
        EXPECT_EQ(flow.at<cv::Vec2f>(3, 30), cv::Vec2f(0, 0));
        EXPECT_EQ(flow.at<cv::Vec2f>(30, 5), cv::Vec2f(0, 0));
    }
}

TEST(BlockMatchFlow, SmallPicturesAndBadInput) {
    for (const cv::Size size : {cv::Size(40, 8), cv::Size(12, 40), cv::Size(1, 1)}) {
        // A flow that already has the right size and type is kept, so where nothing can be matched
        // the marker survives.
        cv::Mat flow = Marker(size);
        vel::blockMatchFlow(Noise(size, 1), Noise(size, 2), flow);
        EXPECT_TRUE(Identical(flow, Marker(size)));
    }
    cv::Mat flow = Marker(cv::Size(5, 5));  // of another size: made anew, zeros
    vel::blockMatchFlow(Noise(cv::Size(40, 8), 1), Noise(cv::Size(40, 8), 2), flow);
    EXPECT_EQ(flow.size(), cv::Size(40, 8));
    // countNonZero takes one channel only, so the two components are laid out side by side first.
    EXPECT_EQ(cv::countNonZero(flow.reshape(1)), 0);

    const cv::Mat grey = Noise(cv::Size(30, 20), 1);
    const cv::Mat bad[] = {cv::Mat(grey.size(), CV_8UC3), cv::Mat(grey.size(), CV_16UC1), Noise(cv::Size(31, 20), 1),
                           cv::Mat()};
    for (const cv::Mat& b : bad) {
        cv::Mat f = Marker(grey.size());
        ExpectAssertion([&] { vel::blockMatchFlow(grey, b, f); });
        EXPECT_TRUE(Identical(f, Marker(grey.size())));
    }
}

TEST(BlockMatchFlow, MeanAbsDiffIsThePerPixelMean) {
    const cv::Mat a = (cv::Mat_<uchar>(2, 3) << 0, 10, 255, 5, 5, 5);
    const cv::Mat b = (cv::Mat_<uchar>(2, 3) << 3, 0, 0, 5, 6, 4);
    // The sum is 270 over six pixels, so the mean is 45. Differences occur in both directions,
    // which would expose a subtraction that wraps or clips at zero.
    EXPECT_FLOAT_EQ(vel::meanAbsDiff(a, b), (3 + 10 + 255 + 0 + 1 + 1) / 6.0f);
}

TEST(ConsistencyRefinement, RoundTripOfTwoPixelsIsTheLimit) {
    const cv::Size size(40, 30);
    const cv::Rect block(14, 10, 6, 6);
    struct Case {
        cv::Vec2f error;
        bool consistent;
    };
    // The limit applies to each component and includes 2 itself: (-2, -2) passes although its
    // length is about 2.83.
    const Case cases[] = {{{2.0f, 0.0f}, true},
                          {{0.0f, 2.0f}, true},
                          {{-2.0f, -2.0f}, true},
                          {{2.01f, 0.0f}, false},
                          {{0.0f, -2.01f}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.error[0]) + "," + std::to_string(c.error[1]));
        // The two flows cancel exactly, so outside the block the round trip has no error and the
        // error of the case is the whole error inside it.
        cv::Mat forward(size, CV_32FC2, cv::Scalar(1.0f, 0.5f));
        cv::Mat backward(size, CV_32FC2, cv::Scalar(-1.0f, -0.5f));
        // Sampled only where the forward flow lands exactly on them.
        backward(block).setTo(cv::Scalar(-1.0f + c.error[0], -0.5f + c.error[1]));
        const cv::Mat f0 = forward.clone(), b0 = backward.clone();
        OpticalFlow::refineByConsistency(forward, backward);
        if (c.consistent) {
            EXPECT_TRUE(Identical(backward, b0));
        } else {
            // The block's vectors are replaced from their consistent surroundings.
            const cv::Vec2f inside = backward.at<cv::Vec2f>(12, 16);
            EXPECT_NEAR(inside[0], -1.0f, 0.05f);
            EXPECT_NEAR(inside[1], -0.5f, 0.05f);
        }
        // The forward vectors are all equal, so one that is refilled from its neighbours gets its
        // old value back, apart from rounding.
        EXPECT_LE(cv::norm(forward, f0, cv::NORM_INF), 1e-5);
    }
}

TEST(FillFlowHoles, FillsFromTheValidEntries) {
    // A single hole takes the mean of its valid 2 × 2 block, then the level is smoothed.
    cv::Mat flow(4, 4, CV_32FC2);
    for (int k = 0; k < 16; ++k) flow.at<cv::Vec2f>(k / 4, k % 4) = cv::Vec2f(float(k), float(-2 * k));
    cv::Mat valid(4, 4, CV_8U, cv::Scalar(255));
    valid.at<uchar>(0, 0) = 0;
    cv::Mat expected = flow.clone();
    // Entry k holds (k, -2k), so the valid neighbours 1, 4 and 5 give the hole about (3.33,
    // -6.67).
    const cv::Vec2f mean = (flow.at<cv::Vec2f>(0, 1) + flow.at<cv::Vec2f>(1, 0) + flow.at<cv::Vec2f>(1, 1)) / 3.0f;
    expected.at<cv::Vec2f>(0, 0) = mean;
    // The smoothing covers the valid entries too, so they are expected to change along with the
    // hole.
    cv::GaussianBlur(expected, expected, cv::Size(3, 3), 1.0, 1.0);
    vel::fillFlowHoles(flow, valid);
    EXPECT_LE(cv::norm(flow, expected, cv::NORM_INF), 1e-5);

    // Constant flows stay constant, odd sizes and large holes included.
    for (const cv::Size size : {cv::Size(7, 5), cv::Size(33, 17), cv::Size(1, 9)}) {
        cv::Mat f(size, CV_32FC2, cv::Scalar(1.5f, -0.25f));
        cv::Mat v(size, CV_8U, cv::Scalar(0));
        // The bottom-right entry is the only valid one, so its vector has to reach the whole
        // picture, including the far corner that holds (100, 100).
        v.at<uchar>(size.height - 1, size.width - 1) = 255;
        f.at<cv::Vec2f>(0, 0) = cv::Vec2f(100, 100);  // invalid: replaced
        vel::fillFlowHoles(f, v);
        EXPECT_LE(cv::norm(f, cv::Mat(size, CV_32FC2, cv::Scalar(1.5f, -0.25f)), cv::NORM_INF), 1e-5);
    }

    // Nothing valid, or nothing invalid: the flow is left as it is.
    for (const int fill : {0, 255}) {
        cv::Mat f = Noise(cv::Size(9, 7), 5);
        f.convertTo(f, CV_32F);
        // The vector keeps its own hold on the one-channel data, so merge can put the two-channel
        // result into f.
        cv::merge(std::vector<cv::Mat>{f, -f}, f);
        const cv::Mat before = f.clone();
        vel::fillFlowHoles(f, cv::Mat(f.size(), CV_8U, cv::Scalar(fill)));
        EXPECT_TRUE(Identical(f, before));
    }
}

// ---- parallax ----

TEST(ParallaxFlow, MakesAFlowOfTheImagesSize) {
    const FlowPair pair = vel_testing::ParallaxPair(cv::Size(200, 60));
    // Starts from no flow, one of the wrong size and one of the wrong type; each has to be
    // replaced by a new one. Only the shape is checked here, not the values.
    for (const cv::Mat& start : {cv::Mat(), cv::Mat(10, 10, CV_32FC2), cv::Mat(pair.first.size(), CV_32FC1)}) {
        cv::Mat flow = start.clone();
        vel::computeParallax(pair.secondGrey, pair.firstGrey, flow);
        EXPECT_EQ(flow.type(), CV_32FC2);
        EXPECT_EQ(flow.size(), pair.first.size());
    }
}

}  // namespace
