// The direct stitcher on small generated pictures: brightness match, loop bounds, refused input.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "SeamFootage.h"
#include "marker_stitcher/DirectStitcher.h"

namespace vel {
namespace {

using vel_testing::Footage;

// Built on the first call and shared by the tests below. Copying a cv::Mat copies only its header,
// so a test clones or converts a frame before handing it to code that may write into it; otherwise
// later tests would see changed pictures.
const Footage& smallFootage() {
    static const Footage footage = vel_testing::Make(960, 480, 2);
    return footage;
}

// The second argument is the (W − 1) / W coordinate scale of the latitude bands, for example 479 /
// 480 for a lens picture 480 wide.
LensOffset bandTruth(const Footage& f) { return vel_testing::TruthOffset(f, (f.lensWidth - 1.0) / f.lensWidth); }

// A start near the truth but off it, so that an optimiser has something to correct. The shifts are
// constants, so repeated calls for one footage give the same start.
LensOffset movedStart(const Footage& f) {
    const float d[3] = {0.3f, -0.2f, 0.25f};
    return vel_testing::MovedOffset(bandTruth(f), 1.5f, -1.0f, -1.0f, 1.5f, d);
}

// Takes a copy, so the tests can pass const offsets. Offsets are compared through this text, which
// means equality to the precision toString prints.
std::string text(LensOffset offset) {
    std::string out;
    offset.toString(out);
    return out;
}

// The largest absolute difference is 0 only when every channel of every pixel agrees. Both
// matrices need the same size and type, or cv::norm throws.
bool same(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF) == 0; }

// The gains act on the two lenses of one frame, so the test knows which lens is brighter and
// therefore which one has to be rewritten.
TEST(DirectStitcher, BrightnessMatchRemapsExactlyOneImage) {
    const Footage& f = smallFootage();
    DirectStitcher stitcher;
    stitcher.setOffset(bandTruth(f));
    struct Case {
        const char* what;
        double gain0, gain1;
        bool lens0Changes, lens1Changes;
    };
    // Lens 0 brighter: lens 0 takes lens 1's levels; otherwise lens 1 takes lens 0's.
    for (const Case c :
         {Case{"lens 0 brighter", 1.0, 0.7, true, false}, Case{"lens 1 brighter", 0.7, 1.0, false, true}}) {
        SCOPED_TRACE(c.what);
        cv::Mat image0, image1;
        // Type −1 keeps the pixels 8-bit. The result goes into a new matrix, so the shared footage
        // stays as it was even with gain 1.
        f.frames[0][0].convertTo(image0, -1, c.gain0);
        // Lens 1 sits inside a larger buffer: the map goes through the row step and no further.
        cv::Mat buffer(f.lensHeight + 6, f.lensWidth + 6, CV_8UC3, cv::Scalar(7, 7, 7));
        // The region already has the size and type convertTo asks for, so the pixels are written
        // into the buffer itself. A reallocation would detach the region, and the border check
        // below would test nothing.
        cv::Mat roi = buffer(cv::Rect(3, 3, f.lensWidth, f.lensHeight));
        f.frames[0][1].convertTo(roi, -1, c.gain1);
        image1 = roi;
        const cv::Mat before0 = image0.clone(), before1 = image1.clone(), bufferBefore = buffer.clone();
        stitcher.matchBrightness(image0, image1);
        EXPECT_EQ(!same(image0, before0), c.lens0Changes);
        EXPECT_EQ(!same(image1, before1), c.lens1Changes);
        // 255 marks each changed channel. The lens's own rectangle is cleared afterwards, so what
        // is left counts writes into the three-pixel border.
        cv::Mat outside = buffer != bufferBefore;
        outside(cv::Rect(3, 3, f.lensWidth, f.lensHeight)).setTo(0);
        // countNonZero takes one channel only, hence the reshape.
        EXPECT_EQ(cv::countNonZero(outside.reshape(1)), 0);
        // The matched lens now has about the other's level (30 % apart before).
        const double m0 = cv::mean(image0)[1], m1 = cv::mean(image1)[1];
        EXPECT_NEAR(m0, m1, 0.1 * std::max(m0, m1));
    }
    // Without a pixel both bands show, nothing is matched and no lens is blacked out.
    cv::Mat image0 = f.frames[0][0].clone();
    // A black lens 1 gives the match no usable pair of levels, and mapping lens 0 onto it would
    // turn lens 0 black.
    cv::Mat image1(f.lensHeight, f.lensWidth, CV_8UC3, cv::Scalar::all(0));
    const cv::Mat before0 = image0.clone();
    stitcher.matchBrightness(image0, image1);
    EXPECT_TRUE(same(image0, before0));
    EXPECT_EQ(cv::countNonZero(image1.reshape(1)), 0);
}

// The limits are checked from both ends: a displaced start has to use between 1 and 10
// evaluations, and a perfect start exactly 1.
TEST(DirectStitcher, RunsAtMostTenEvaluationsAndStopsAtOnceWhenTheBandsAgree) {
    const Footage& f = smallFootage();
    DirectStitcher stitcher;
    stitcher.setOffset(movedStart(f));
    stitcher.setImages({f.frames[0][0].clone(), f.frames[0][1].clone()});
    stitcher.optimize();
    EXPECT_GE(stitcher.evaluationCount(), 1);
    EXPECT_LE(stitcher.evaluationCount(), 10);

    // Two pictures of one grey: the bands agree exactly, the start is kept after one evaluation.
    const LensOffset start = movedStart(f);
    DirectStitcher grey;
    grey.setOffset(start);
    grey.setImages({cv::Mat(f.lensHeight, f.lensWidth, CV_8UC3, cv::Scalar::all(128)),
                    cv::Mat(f.lensHeight, f.lensWidth, CV_8UC3, cv::Scalar::all(128))});
    grey.optimize();
    EXPECT_EQ(grey.evaluationCount(), 1);
    EXPECT_EQ(text(grey.getOffset()), text(start));
}

// Runs two frames through directStitch and repeats the chain by hand, with the first result as the
// second start. Equal text shows that the offset is carried over.
TEST(DirectStitcher, EachFrameStartsFromThePreviousFramesBest) {
    const Footage& f = smallFootage();
    const LensOffset start = movedStart(f);
    LensOffset chained = start;
    directStitch(chained,
                 {{f.frames[0][0].clone(), f.frames[0][1].clone()}, {f.frames[1][0].clone(), f.frames[1][1].clone()}});

    DirectStitcher first;
    first.setOffset(start);
    first.setImages({f.frames[0][0].clone(), f.frames[0][1].clone()});
    first.optimize();
    DirectStitcher second;
    second.setOffset(first.getOffset());
    second.setImages({f.frames[1][0].clone(), f.frames[1][1].clone()});
    second.optimize();
    EXPECT_EQ(text(chained), text(second.getOffset()));
    // The second frame has to change the offset; otherwise the equality above would also hold if
    // that frame were ignored.
    EXPECT_NE(text(chained), text(first.getOffset()));

    // With no frames the loop has nothing to do and the offset comes back as it went in.
    LensOffset untouched = start;
    directStitch(untouched, {});
    EXPECT_EQ(text(untouched), text(start));
}

// Each case breaks one requirement on the input. The offset and every pixel must then be
// unchanged, so a refusal has to come before anything is written.
TEST(DirectStitcher, InputItCannotUseLeavesOffsetAndImagesAlone) {
    const Footage& f = smallFootage();
    const cv::Mat lens0 = f.frames[0][0], lens1 = f.frames[0][1];
    cv::Mat grey0, four1, wide1;
    cv::cvtColor(lens0, grey0, cv::COLOR_BGR2GRAY);
    cv::cvtColor(lens1, four1, cv::COLOR_BGR2BGRA);
    lens1.convertTo(wide1, CV_16U);
    LensOffset oneLens;
    oneLens.setOffset("1_235_240_240_0_0_0_480_480_4_4");
    struct Case {
        const char* what;
        LensOffset offset;
        std::vector<cv::Mat> images;
    };
    const Case cases[] = {{"channels differ", movedStart(f), {lens0, grey0}},
                          {"four channels", movedStart(f), {four1, four1}},
                          {"16-bit", movedStart(f), {wide1, wide1}},
                          {"one image", movedStart(f), {lens0}},
                          {"one lens", oneLens, {lens0, lens1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both lists are deep copies: one is handed over, the other stays as the reference for
        // spotting writes in place.
        std::vector<cv::Mat> images, before;
        for (const cv::Mat& m : c.images) {
            images.push_back(m.clone());
            before.push_back(m.clone());
        }
        LensOffset offset = c.offset;
        directStitch(offset, {images});
        EXPECT_EQ(text(offset), text(c.offset));
        for (size_t k = 0; k < images.size(); ++k) EXPECT_TRUE(same(images[k], before[k]));
    }
}

// The two 2 x 4 bands are compared as one column of 8 entries, filled row by row: a holds 0 to 7
// and b is all 1, so entry 4 gives 4 − 1 = 3. Entries outside the middle hold 1e6.
TEST(DirectStitcher, ResidualComparesTheMiddleOfTheBand) {
    cv::Mat a(2, 4, CV_32F), b(2, 4, CV_32F, cv::Scalar(1));
    for (int k = 0; k < 8; ++k) a.at<float>(k / 4, k % 4) = static_cast<float>(k);
    cv::Mat r;
    DirectStitcher::computeResidual(a, b, r);
    ASSERT_EQ(r.rows, 8);
    // N = 8: entries 2 to 4 (from N/4 to below N − N/4 − 1).
    const float expected[8] = {1e6f, 1e6f, 1, 2, 3, 1e6f, 1e6f, 1e6f};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(r.at<float>(k), expected[k]) << k;

    // 255, −1 and 0 count, while −256 and the 1e6 filler are over the limit. The absolute sum is
    // 256 and the count 3, so the mean is 256 / (3 + 1) = 64. The extra one also keeps the divisor
    // above zero when nothing counts.
    const cv::Mat values = (cv::Mat_<float>(5, 1) << 255, -256, -1, 1e6f, 0);
    // 255 counts, 256 does not; the sum is divided by the count plus one.
    EXPECT_FLOAT_EQ(DirectStitcher::meanAbsResidual(values), 256.0f / 4);
}

}  // namespace
}  // namespace vel
