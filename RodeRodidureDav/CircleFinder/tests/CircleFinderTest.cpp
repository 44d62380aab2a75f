// The finder's configuration, frame intake, worker threads and result, and the detection steps
// of one region, on small synthetic frames.
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CircleFinder/CircleFinder.h"
#include "CircleFinder/CircleFinderImpl.h"
#include "TempDir.h"

namespace {

using ::testing::HasSubstr;
using vel::CircleFinder;
using vel::CircleFinderImpl;

// Draws frames with two bright discs at known sub-pixel centres and checks that the finder reports
// them back in the order of the search regions. Some tests go through the public CircleFinder:
// configure, add frames, then getResult, which waits for the queued work and empties the stored
// values. Others call CircleFinderImpl directly, either one step at a time or one region of one
// frame through find. The disc constants are both drawing input and expected values, so changing
// one moves both sides of the checks.
constexpr int kWidth = 1600;
constexpr int kHeight = 800;
// Circle centres in pixel-index coordinates (pixel i centred at i).
const cv::Point2d kLeft(403.25, 398.5);
// Each disc must stay inside its half of the frame, because each half is a search region: the left
// one spans x from 18.25 to 788.25 and the right one from 815.25 to 1582.25, with the border at
// 800.
const cv::Point2d kRight(1198.75, 401.25);
constexpr double kLeftRadius = 385.0;
constexpr double kRightRadius = 383.5;

// Two bright discs on a dark surround, drawn with sub-pixel precision, in colours given as
// (R, G, B) and packed by `pack` into the wanted layout.
cv::Mat Discs(const cv::Vec3b& disc, const cv::Vec3b& surround, int type,
              const std::function<cv::Scalar(const cv::Vec3b&)>& pack) {
    cv::Mat frame(kHeight, kWidth, type, pack(surround));
    constexpr int kShift = 4;
    // Converts to the fixed-point integers that cv::circle takes with a shift of 4, in sixteenths
    // of a pixel: 403.25 becomes 6452. The radius needs the same scaling as the centre. The
    // centres and radii above are multiples of 1/16, so rounding loses nothing.
    auto fixed = [](double v) { return int(std::lround(v * (1 << kShift))); };
    for (const auto& [c, r] : {std::pair{kLeft, kLeftRadius}, std::pair{kRight, kRightRadius}}) {
        cv::circle(frame, {fixed(c.x), fixed(c.y)}, fixed(r), pack(disc), cv::FILLED, cv::LINE_AA, kShift);
    }
    return frame;
}

cv::Scalar AsGray(const cv::Vec3b& c) { return cv::Scalar(c[0]); }
cv::Scalar AsRgb(const cv::Vec3b& c) { return cv::Scalar(c[0], c[1], c[2], 255); }
cv::Scalar AsBgr(const cv::Vec3b& c) { return cv::Scalar(c[2], c[1], c[0], 255); }

// Red disc on a blue surround: bright on dark only when the channels are read in their order;
// swapped, the disc turns darker than its surround and no rim passes the polarity filter.
const cv::Vec3b kRed(200, 0, 0);
const cv::Vec3b kBlue(0, 0, 200);
const cv::Vec3b kWhite(200, 200, 200);
const cv::Vec3b kDark(20, 20, 20);

struct Result {
    int code = -2;
    std::vector<float> x, y, radius;
};

Result TakeResult(CircleFinder& finder) {
    Result r;
    r.code = finder.getResult(r.x, r.y, r.radius);
    return r;
}

// Regions are x, y, width and height in fractions of the frame: 0.5 of 1600 puts the second one at
// column 800. Their order fixes the order of the results, left disc at index 0 and right disc at
// index 1. The fixed seed makes the random part of the search repeatable.
void Configure(CircleFinder& finder) {
    finder.setLensInfo(kWidth, kHeight, 4, 4);
    finder.setRandomSeed(3);
    finder.addSearchRegion(0, 0, 0.5f, 1);
    finder.addSearchRegion(0.5f, 0, 0.5f, 1);
}

void ExpectDiscs(const Result& r) {
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.radius.size(), 2u);
    EXPECT_NEAR(r.x[0], kLeft.x, 1.5);
    EXPECT_NEAR(r.y[0], kLeft.y, 1.5);
    EXPECT_NEAR(r.radius[0], kLeftRadius, 2.5);
    EXPECT_NEAR(r.x[1], kRight.x, 1.5);
    EXPECT_NEAR(r.y[1], kRight.y, 1.5);
    EXPECT_NEAR(r.radius[1], kRightRadius, 2.5);
}

void ExpectNothing(const Result& r) {
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.x, (std::vector<float>{0, 0}));
    EXPECT_EQ(r.y, (std::vector<float>{0, 0}));
    EXPECT_EQ(r.radius, (std::vector<float>{0, 0}));
}

TEST(FindBestValue, MostFrequentValue) {
    struct Case {
        std::vector<float> values;
        float best;
    };
    const std::vector<Case> cases = {
        {{760, 760, 0}, 760},
        {{800, 700, 700, 0}, 700},
        {{770, 760, 750}, 760},       // no repeats: the middle of the sorted list
        {{760, 760, 750, 750}, 760},  // ties go to the larger value
        {{750, 760, 750, 760, 740}, 760},
        {{0, 0, 5}, 0},  // one non-zero value: the middle, zeros included
        {{}, 0},
        {{42}, 42},
        {{-3, -3, -1}, -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CircleFinderImpl::findBestValue(c.values), c.best) << ::testing::PrintToString(c.values);
    }
}

// In these cases the lens type equals the low byte of the code: 0x10F gives 15 and 0x40D gives 13,
// with the range of that type. The limits are fractions of 1520, for example 0.475 and 0.525 for
// type 4, which gives 722 and 798.
TEST(SetLensInfo, RadiusRangeByLensType) {
    struct Case {
        int code;
        int type;
        float minimum, maximum;
    };
    const std::vector<Case> cases = {
        {2, 2, 722, 798},   {13, 13, 684, 775.2f},    {0x10F, 15, 646, 798}, {3, 3, 646, 798},
        {28, 28, 646, 798}, {11, 11, 729.6f, 805.6f}, {32, 32, 684, 775.2f}, {26, 26, 684, 775.2f},
        {4, 4, 722, 798},   {33, 33, 722, 798},       {0, 0, 722, 798},      {0x40D, 13, 684, 775.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CircleFinderImpl impl;
        EXPECT_FLOAT_EQ(impl.minRadius(), 700);
        EXPECT_FLOAT_EQ(impl.maxRadius(), 740);
        impl.setLensInfo(3040, 1520, c.code, 5);
        EXPECT_EQ(impl.lensType(), c.type);
        EXPECT_EQ(impl.offsetCode(), 5);
        EXPECT_FLOAT_EQ(impl.minRadius(), c.minimum);
        EXPECT_FLOAT_EQ(impl.maxRadius(), c.maximum);
    }
}

// The ring depends on more than the lens type: type 28 takes one set of numbers in a region
// starting at 0.5, another at 0, and a third when wider is false. On the 400 x 300 image h is 150,
// half the rows, for types 15 and 28 with wider set, and 200, half the columns, otherwise.
TEST(Ring, ParametersByLensTypeAndImageShape) {
    struct Case {
        int type;
        int cols, rows;
        bool wider;
        float regionX;
        int h;
        float p, q, minFactor, maxFactor;
    };
    const std::vector<Case> cases = {
        {4, 400, 400, true, 0.5f, 200, 0.85f, 1.7f, 1, 1},
        {32, 200, 400, false, 0, 200, 0.85f, 1.7f, 1, 1},
        {13, 400, 300, true, 0, 200, 0.85f, 1.6f, 1, 1},
        {3, 400, 300, true, 0, 200, 0.4f, 1.0f, 2.8f, 4.0f},
        {15, 400, 300, true, 0, 150, 0.5f, 1.2f, 0.8f, 1.2f},
        {23, 400, 300, false, 0, 200, 0.3f, 0.6f, 1.2f, 2.8f},
        {28, 400, 300, true, 0.5f, 150, 0.5f, 1.2f, 0.8f, 1.2f},
        {28, 400, 300, true, 0.0f, 150, 0.3f, 0.8f, 0.5f, 0.9f},
        {28, 400, 300, false, 0.0f, 200, 0.3f, 0.6f, 1.2f, 2.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " x " << c.regionX << " wider " << c.wider);
        CircleFinderImpl impl;
        impl.setLensInfo(3040, 1520, c.type, 4);
        const CircleFinderImpl::Ring ring = impl.ringFor(c.cols, c.rows, c.wider, c.regionX);
        EXPECT_EQ(ring.h, c.h);
        EXPECT_FLOAT_EQ(ring.p, c.p);
        EXPECT_FLOAT_EQ(ring.q, c.q);
        // The factors scale the limits that setLensInfo has just set, so that call must come
        // first: for type 3, 646 x 2.8 gives about 1808.8. The product is taken in double and
        // narrowed to float once.
        EXPECT_FLOAT_EQ(ring.minRadius, float(double(impl.minRadius()) * double(c.minFactor)));
        EXPECT_FLOAT_EQ(ring.maxRadius, float(double(impl.maxRadius()) * double(c.maxFactor)));
    }
}

// p and q bound the squared distance from the centre as shares of h squared, 40000 here, which
// makes a ring from about 184.4 to 260.8 pixels. In the 200 x 400 region the farthest corner has a
// squared distance of 10000 + 40000 = 50000, so only the inner limit cuts there.
TEST(Ring, MaskOfTheTwoRegionExamples) {
    // 3040 x 1520, right half: R is 400 x 400, E = F = H = 200; padding mode, left half: R is
    // 200 x 400, E = 100, F = 200, and H = 200 as well.
    struct Case {
        int cols, rows, e, f;
        bool wider;
    };
    for (const Case& c : {Case{400, 400, 200, 200, true}, Case{200, 400, 100, 200, false}}) {
        CircleFinderImpl impl;
        const auto ring = impl.ringFor(c.cols, c.rows, c.wider, 0.5f);
        ASSERT_EQ(ring.h, 200);
        const cv::Mat mask = CircleFinderImpl::ringMask(c.cols, c.rows, ring);
        int mismatches = 0;
        for (int y = 0; y < c.rows; ++y) {
            for (int x = 0; x < c.cols; ++x) {
                const int d2 = (x - c.e) * (x - c.e) + (y - c.f) * (y - c.f);
                mismatches += (mask.at<uint8_t>(y, x) == 255) != (d2 >= 34000 && d2 <= 68000);
            }
        }
        EXPECT_EQ(mismatches, 0) << c.cols << " x " << c.rows;
    }
    // Both ends belong to the ring (products in float: 40000 x 0.85f is exactly 34000).
    const cv::Mat mask = CircleFinderImpl::ringMask(600, 600, CircleFinderImpl::Ring{200, 0.85f, 1.7f, 0, 0});
    EXPECT_EQ(mask.at<uint8_t>(300 + 180, 300 + 40), 255);  // 34000
    EXPECT_EQ(mask.at<uint8_t>(300 + 182, 300 + 20), 0);    // 33524
    EXPECT_EQ(mask.at<uint8_t>(300 + 260, 300 + 20), 255);  // 68000
    EXPECT_EQ(mask.at<uint8_t>(300 + 260, 300 + 21), 0);    // 68041
}

TEST(OtsuThreshold, SplitsTheMaskedPixels) {
    cv::Mat image(20, 20, CV_8UC1, cv::Scalar(40));
    image(cv::Rect(0, 0, 20, 8)).setTo(200);
    // An empty mask lets the whole image count. Any threshold from 40 to 199 separates the two
    // values, hence a range and not one number.
    const int all = CircleFinderImpl::otsuThreshold(image, cv::Mat());
    EXPECT_GE(all, 40);
    EXPECT_LT(all, 200);
    // Masked to the dark part only: one value, no split.
    cv::Mat mask = cv::Mat::zeros(20, 20, CV_8UC1);
    mask(cv::Rect(0, 10, 20, 10)).setTo(255);
    EXPECT_EQ(CircleFinderImpl::otsuThreshold(image, mask), 0);
    image.at<uint8_t>(15, 5) = 100;
    // The one pixel of 100 lies in the masked rows, so a split exists again. Every threshold from
    // 40 to 99 divides the pixels alike, and the lowest of them is expected.
    EXPECT_EQ(CircleFinderImpl::otsuThreshold(image, mask), 40);
    EXPECT_EQ(CircleFinderImpl::otsuThreshold(image, cv::Mat::zeros(20, 20, CV_8UC1)), 0);
}

// Each case on its own finder; the results are awaited together.
TEST(CircleFinderIntake, FramesByChannelCountAndFormatCode) {
    struct Case {
        const char* what;
        std::function<void(CircleFinder&, cv::Mat&)> feed;
        bool found;
    };
    const cv::Mat gray = Discs(kWhite, kDark, CV_8UC1, AsGray);
    const cv::Mat bgr = Discs(kRed, kBlue, CV_8UC3, AsBgr);
    const cv::Mat bgra = Discs(kRed, kBlue, CV_8UC4, AsBgr);
    const cv::Mat rgb = Discs(kRed, kBlue, CV_8UC3, AsRgb);
    const cv::Mat rgba = Discs(kRed, kBlue, CV_8UC4, AsRgb);
    auto image = [](const cv::Mat& frame) {
        // The captured Mat shares its pixels with the frame above and keeps them alive. The clone
        // gives each case a buffer of its own, so overwriting it later does not spoil a frame that
        // several cases use.
        return [frame](CircleFinder& f, cv::Mat& source) {
            source = frame.clone();
            f.addImage(source);
        };
    };
    auto data = [](const cv::Mat& frame, int format) {
        return [frame, format](CircleFinder& f, cv::Mat& source) {
            source = frame.clone();
            // The call passes no row stride. clone returns rows without gaps, so the rows follow
            // each other directly in the buffer.
            f.addImageData(source.data, source.cols, source.rows, format);
        };
    };
    cv::Mat twoChannels;
    cv::merge(std::vector<cv::Mat>{gray, gray}, twoChannels);
    const std::vector<Case> cases = {
        {"addImage, 1 channel", image(gray), true},
        {"addImage, 3 channels BGR", image(bgr), true},
        {"addImage, 4 channels BGRA", image(bgra), true},
        {"addImage, 2 channels", image(twoChannels), false},
        {"addImage, RGB read as BGR", image(rgb), false},
        {"addImageData, 1 gray", data(gray, 1), true},
        {"addImageData, 2 RGB", data(rgb, 2), true},
        {"addImageData, 3 BGR", data(bgr, 3), true},
        {"addImageData, 4 RGBA", data(rgba, 4), true},
        {"addImageData, 5 BGRA", data(bgra, 5), true},
        {"addImageData, 5 BGRA given RGBA", data(rgba, 5), false},
        {"addImageData, format 6", data(rgb, 6), false},
        {"addImageData, format 0", data(gray, 0), false},
    };
    // Holding the finders by pointer keeps their addresses stable while the vector grows, since
    // running tasks refer to them. They must be declared before the futures: locals are destroyed
    // in reverse order, and a future from std::async waits for its task in its destructor, so no
    // finder goes away while a task uses it.
    std::vector<std::unique_ptr<CircleFinder>> finders;
    std::vector<std::future<Result>> results;
    for (const Case& c : cases) {
        finders.push_back(std::make_unique<CircleFinder>());
        CircleFinder& finder = *finders.back();
        Configure(finder);
        cv::Mat source;
        c.feed(finder, source);
        // The queued image is a copy: the caller may reuse its buffer at once.
        source.setTo(cv::Scalar::all(0));
        // Each getResult takes at least half a second. With launch::async the 13 waits overlap,
        // where the default policy might defer them and run them one after another in get.
        results.push_back(std::async(std::launch::async, [&finder] { return TakeResult(finder); }));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Result r = results[i].get();
        if (cases[i].found) {
            ExpectDiscs(r);
        } else if (std::string(cases[i].what).find("read as") != std::string::npos ||
                   std::string(cases[i].what).find("given") != std::string::npos) {
            // Processed, but a dark disc on a light surround is no lens circle.
            ASSERT_EQ(r.radius.size(), 2u);
            // Only the radius is compared: a processed frame without a circle can leave the
            // region's corner in x and y, such as 800 for the right half.
            EXPECT_EQ(r.radius, (std::vector<float>{0, 0}));
        } else {
            ExpectNothing(r);  // ignored: as if nothing had been added
        }
    }
}

TEST(CircleFinderIntake, ReadsImageFilesAndReportsUnreadableOnes) {
    vel_testing::TempDir dir;
    const std::string png = dir.File("discs.png");
    ASSERT_TRUE(cv::imwrite(png, Discs(kWhite, kDark, CV_8UC3, AsBgr)));
    const std::string bogus = dir.File("not-an-image.png");
    vel_testing::WriteFileBytes(bogus, {'n', 'o', 'p', 'e'});

    CircleFinder finder;
    Configure(finder);
    finder.addImageFile(png);
    ExpectDiscs(TakeResult(finder));

    ::testing::internal::CaptureStderr();
    finder.addImageFile(bogus);
    finder.addImageFile(dir.File("missing.png"));
    const Result r = TakeResult(finder);
    // The capture may end only here, after TakeResult has waited for the queue; read earlier, it
    // could miss messages written while the files are processed.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("read " + bogus + " error"));
    EXPECT_THAT(log, HasSubstr("read " + dir.File("missing.png") + " error"));
    ExpectNothing(r);
}

TEST(CircleFinderResult, WaitsForQueuedWorkAndConsumesTheValues) {
    CircleFinder finder;
    Configure(finder);
    const cv::Mat gray = Discs(kWhite, kDark, CV_8UC1, AsGray);
    for (int i = 0; i < 3; ++i) finder.addImage(gray);
    const auto start = std::chrono::steady_clock::now();
    ExpectDiscs(TakeResult(finder));
    // A lower bound only, as an upper one would depend on the speed of the machine. The finder
    // without regions or frames below needs the same 500 ms, so the wait does not come from the
    // work alone.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    ExpectNothing(TakeResult(finder));

    // Regions without frames give one 0 each; no regions give empty lists.
    CircleFinder empty;
    const auto again = std::chrono::steady_clock::now();
    const Result none = TakeResult(empty);
    EXPECT_GE(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(500));
    EXPECT_EQ(none.code, 0);
    EXPECT_TRUE(none.x.empty() && none.y.empty() && none.radius.empty());
}

TEST(CircleFinderResult, MostFrequentOverFrames) {
    // Two frames of the discs and one uniform frame: the uniform one fails (radius 0 at the
    // region corner) and the discs win.
    CircleFinder finder;
    Configure(finder);
    const cv::Mat gray = Discs(kWhite, kDark, CV_8UC1, AsGray);
    finder.addImage(gray);
    finder.addImage(cv::Mat(kHeight, kWidth, CV_8UC1, cv::Scalar(90)));
    finder.addImage(gray);
    // The left region has two radii near 385 and one 0 to choose from. They must not be averaged:
    // the mean would be about 257, far outside the tolerance of 2.5.
    ExpectDiscs(TakeResult(finder));
}

TEST(CircleFinderResult, DestructorProcessesQueuedWorkFirst) {
    vel_testing::TempDir dir;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        // The inner scope runs the destructor before the captures are read. getResult is not
        // called here, so both messages show that the queued work was done by the time the
        // destructor returned.
        CircleFinder finder;
        Configure(finder);
        finder.addImage(Discs(kWhite, kDark, CV_8UC1, AsGray));
        finder.addImageFile(dir.File("gone.png"));
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(err, HasSubstr("read " + dir.File("gone.png") + " error"));
    EXPECT_THAT(out, HasSubstr("circle:("));
}

// One region of one frame, straight through the detection.
struct Detection {
    float x = -1, y = -1, radius = -1;
};

// Bypasses the queue and calls find for region 0. The slot goes in as zeros, so a refused frame
// and a detection that reports zeros look alike in the return value; the error log tells them
// apart.
Detection Detect(const cv::Mat& frame, cv::Vec4f region, int padding, int lensType = 4) {
    CircleFinderImpl impl;
    impl.setPaddingMode(padding);
    impl.setLensInfo(kWidth, kHeight, lensType, 4);
    impl.setRandomSeed(1);
    impl.addSearchRegion(region[0], region[1], region[2], region[3]);
    float slot[3] = {0, 0, 0};
    impl.find(frame, slot, 0);
    return {slot[0], slot[1], slot[2]};
}

TEST(Detection, FailuresLeaveTheCornerOrZeros) {
    const cv::Mat uniform(kHeight, kWidth, CV_8UC1, cv::Scalar(120));
    // NaN makes every ordered comparison false, so a test that only looks for values out of range
    // lets it through. The region at 1e12 is another trap: times 1600 it is beyond int, and
    // converting such a float is undefined in C++.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        cv::Mat frame;
        cv::Vec4f region;
        int padding;
        bool logsError;
        Detection expected;
    };
    // Without a circle the region's corner comes back with radius 0: 0.25 x 1600 = 400 and 0.5 x
    // 800 = 400. Refused input gives three zeros instead. The 100 x 100 crop lies wholly in the
    // surround, since its nearest pixel (99, 99) is about 426 from the left centre and the radius
    // is 385.
    const std::vector<Case> cases = {
        {"uniform region", uniform, {0.25f, 0.5f, 0.5f, 0.5f}, 0, false, {400, 400, 0}},
        // Doubled to 1600 x 1600: s = 400 / 1600, R has 400 rows, y goes back by 200 / s.
        {"uniform region, padding mode", uniform, {0.5f, 0, 0.5f, 1}, 1, false, {800, -800, 0}},
        {"too few edge points",
         Discs(kWhite, kDark, CV_8UC1, AsGray)(cv::Rect(0, 0, 100, 100)).clone(),
         {0, 0, 1, 1},
         0,
         false,
         {0, 0, 0}},
        {"region past the right edge", uniform, {0.75f, 0, 0.5f, 1}, 0, true, {0, 0, 0}},
        {"region above the frame", uniform, {0, -0.1f, 0.5f, 1}, 0, true, {0, 0, 0}},
        {"region of no size", uniform, {0, 0, 0, 1}, 0, true, {0, 0, 0}},
        {"region not a number", uniform, {nan, 0, 0.5f, 1}, 0, true, {0, 0, 0}},
        {"region far outside", uniform, {1e12f, 0, 0.5f, 1}, 0, true, {0, 0, 0}},
        {"16-bit frame", cv::Mat(kHeight, kWidth, CV_16UC1, cv::Scalar(9)), {0, 0, 0.5f, 1}, 0, true, {0, 0, 0}},
        {"empty frame", cv::Mat(), {0, 0, 0.5f, 1}, 0, true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        const Detection d = Detect(c.frame, c.region, c.padding);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(d.x, c.expected.x);
        EXPECT_EQ(d.y, c.expected.y);
        EXPECT_EQ(d.radius, c.expected.radius);
        if (c.logsError) {
            EXPECT_THAT(log, HasSubstr(" error"));
        } else {
            // Finding no circle is an ordinary outcome and must stay silent; only refused input is
            // logged.
            EXPECT_EQ(log, "");
        }
    }
}

TEST(Detection, PaddingModeFindsTheLowerHalfOfACircle) {
    // The lower half of the disc frame: centres move up by half the height.
    const cv::Mat gray = Discs(kWhite, kDark, CV_8UC1, AsGray);
    const cv::Mat lower = gray.rowRange(kHeight / 2, kHeight).clone();
    CircleFinderImpl impl;
    impl.setPaddingMode(1);
    impl.setLensInfo(kWidth, kHeight, 4, 4);
    impl.setRandomSeed(1);
    impl.addSearchRegion(0, 0, 0.5f, 1);
    float slot[3] = {0, 0, 0};
    impl.find(lower, slot, 0);
    EXPECT_NEAR(slot[0], kLeft.x, 1.5);
    // 398.5 - 400 = -1.5: the centre lies above the frame, and find must report it as negative
    // without clamping it to the picture.
    EXPECT_NEAR(slot[1], kLeft.y - kHeight / 2, 1.5);
    EXPECT_NEAR(slot[2], kLeftRadius, 2.5);
}

TEST(Detection, LensTypes15And28ReportTheRadiusShort) {
    // Same discs, lens types with their own filters: 0.995 of the fitted radius.
    const cv::Mat gray = Discs(kWhite, kDark, CV_8UC1, AsGray);
    for (int type : {15, 28}) {
        SCOPED_TRACE(type);
        CircleFinderImpl impl;
        impl.setLensInfo(kWidth, kHeight, type, 4);
        impl.setRandomSeed(1);
        impl.addSearchRegion(0.5f, 0, 0.5f, 1);
        float slot[3] = {0, 0, 0};
        impl.find(gray, slot, 0);
        EXPECT_NEAR(slot[0], kRight.x, 1.5);
        // The centre is not scaled, only the radius: 383.5 x 0.995 is about 381.6.
        EXPECT_NEAR(slot[2], kRightRadius * 0.995, 2.5);
    }
}

}  // namespace
