// The automatic calibration driver on generated side-by-side frames.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "CircleFinder/CircleFinder.h"
#include "SeamFootage.h"
#include "calibration/Geometry.h"
#include "calibration/LensModel.h"
#include "calibration/LensRotation.h"
#include "calibration/NominalRotations.h"
#include "calibration_driver/AutoStitcher.h"

namespace vel {
namespace {

using vel_testing::Footage;

// Joins the two lens pictures of each footage frame side by side, lens 0 on the left. This is the
// frame layout that the driver and the circle finder get in these tests.
std::vector<cv::Mat> wholeFrames(const Footage& footage) {
    std::vector<cv::Mat> frames;
    for (const auto& f : footage.frames) {
        // This must be a new Mat on each pass. push_back shares pixels instead of copying them,
        // and hconcat reuses a buffer of the right size, so a single Mat outside the loop would
        // leave every entry showing the last frame.
        cv::Mat whole;
        cv::hconcat(f[0], f[1], whole);
        frames.push_back(whole);
    }
    return frames;
}

// A per-lens offset as the full-frame text the driver starts from.
std::string fullFrameText(LensOffset offset, int lensWidth) {
    // The offset came in by value, so the changes below stay out of the caller's object.
    std::vector<float> cx, cy, r;
    std::vector<int> w, h;
    offset.getScaledLensCircles(cx, cy, r);
    offset.getImageSizes(w, h);
    // Lens 1's centre is counted from the left edge of its own picture. In the joined frame that
    // picture starts at lensWidth, so with 1920 a centre of 960 becomes 2880; lens 0 needs no
    // shift.
    cx[1] += static_cast<float>(lensWidth);
    offset.setLensCircles(cx, cy, r);
    // Both lenses now refer to the joined image, so both widths double while the heights stay.
    // This has to go together with the shifted circle, or centre and image size would describe
    // different images.
    offset.setImageSizes({2 * lensWidth, 2 * lensWidth}, h);
    std::string text;
    offset.toString(text);
    return text;
}

// Mean distance in pixels between where two per-lens offsets put the directions within 8 degrees
// of the seam, in both lens images, with lens 0's orientation as the common reference.
double seamError(const LensOffset& a, const LensOffset& b) {
    // The lens type and field of view come from lens 0 of a and serve both lenses of both offsets,
    // so the two offsets must have the same lens type.
    int type = 0;
    a.getLensType(type, 0);
    const float fov = static_cast<float>(getLensFov(type));
    // The transpose of a rotation is its inverse, so this cancels lens 0's orientation and leaves
    // lens 1's orientation as seen from lens 0.
    auto relative = [](const LensOffset& o) {
        return lensRotationMatrix(o, 1) * turnedAboutZ(lensRotationMatrix(o, 0), 180).t();
    };
    const cv::Matx33f ta = relative(a), tb = relative(b);
    double sum = 0;
    int count = 0;
    // Five polar angles (82, 86, 90, 94 and 98 degrees) times 72 azimuths 5 degrees apart times
    // two lenses put 720 distances into the mean.
    for (int k = 0; k < 5; ++k) {
        const float theta = (82.0f + 4.0f * static_cast<float>(k)) * 3.14159265f / 180;
        for (int j = 0; j < 72; ++j) {
            const float phi = static_cast<float>(j) * 5 * 3.14159265f / 180;
            const cv::Vec3f v(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
            for (int lens = 0; lens < 2; ++lens) {
                float ax, ay, ar, bx, by, br;
                a.getScaledLensCircle(ax, ay, ar, lens);
                b.getScaledLensCircle(bx, by, br, lens);
                // The direction is given in lens 0's frame, so lens 0 takes it as it is and adds
                // circle differences alone. For lens 1 each offset applies its own relative
                // rotation, which brings angle errors into the distance as well.
                const cv::Vec3f va = lens == 0 ? v : ta * v, vb = lens == 0 ? v : tb * v;
                const cv::Point2f pa = fisheyeRayToPixel({va[0], va[1], va[2]}, ax, ay, ar, fov, type);
                const cv::Point2f pb = fisheyeRayToPixel({vb[0], vb[1], vb[2]}, bx, by, br, fov, type);
                sum += std::hypot(pa.x - pb.x, pa.y - pb.y);
                ++count;
            }
        }
    }
    return sum / count;
}

// Compares the circles of both lenses to half a pixel but the angles of lens 1 alone, since lens 0
// is the reference. Angles are compared as plain numbers: 179.9 against -179.9 would count as
// 359.8 apart.
void expectNearTruth(const LensOffset& found, const LensOffset& truth) {
    for (int lens = 0; lens < 2; ++lens) {
        float fx, fy, fr, tx, ty, tr;
        found.getScaledLensCircle(fx, fy, fr, lens);
        truth.getScaledLensCircle(tx, ty, tr, lens);
        EXPECT_NEAR(fx, tx, 0.5) << "lens " << lens;
        EXPECT_NEAR(fy, ty, 0.5) << "lens " << lens;
        EXPECT_NEAR(fr, tr, 0.5) << "lens " << lens;
    }
    float f[3], t[3];
    found.getLensRotation(f[0], f[1], f[2], 1);
    truth.getLensRotation(t[0], t[1], t[2], 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[k], t[k], 0.2) << "lens 1 angle " << k;
}

// Order in which the labels appear in the output; npos for those missing.
std::vector<size_t> positions(const std::string& out, const std::vector<std::string>& labels) {
    // The result keeps the order of the labels, so callers can test the printing order by
    // comparing neighbouring entries.
    std::vector<size_t> p;
    for (const auto& l : labels) p.push_back(out.find(l));
    return p;
}

struct Start {
    float dx0, dy0, dx1, dy1;
    float angles[3];
};
// The two starts have opposite signs in every component, so the truth is approached from both
// sides. Each shift is at least 1.5 and each angle at least 0.3, above the tolerances of 0.5 and
// 0.2 in expectNearTruth.
const Start kStarts[] = {{2.5f, -3.0f, -2.0f, 3.0f, {0.4f, -0.5f, 0.3f}},
                         {-3.0f, 1.5f, 3.0f, -2.5f, {-0.5f, 0.35f, -0.45f}}};

// Under a sanitizer every calibration costs minutes: the first case of each table only.
#ifdef VEL_SANITIZED
constexpr size_t kCasesRun = 1;
#else
// Larger than the tables it is used with, so std::min yields the table's own size: min(2, 99) runs
// both cases.
constexpr size_t kCasesRun = 99;
#endif

// Starts the driver from a disturbed offset and expects calibration to bring it back to the offset
// of the footage. No mode is set, so this covers the mode a new driver starts in.
TEST(AutoStitcher, MarkerModeFindsTheTruthFromAnOffset) {
    const float zero[2][3] = {};
    const std::vector<const char*> cameras = {"Velmora 4K", "Velmora Arc2"};
    for (size_t i = 0; i < std::min(cameras.size(), kCasesRun); ++i) {
        const char* camera = cameras[i];
        SCOPED_TRACE(camera);
        const Footage footage = std::string(camera) == "Velmora 4K" ? vel_testing::Shared()
                                                                    : vel_testing::Make(camera, 3840, 1920, 3, zero);
        const std::vector<cv::Mat> frames = wholeFrames(footage);
        const LensOffset truth = vel_testing::TruthOffset(footage, 1.0);
        for (size_t k = 0; k < std::min(std::size(kStarts), kCasesRun); ++k) {
            const Start& s = kStarts[k];
            SCOPED_TRACE(::testing::Message() << "from " << s.dx0 << ", " << s.dy0);
            const LensOffset start = vel_testing::MovedOffset(truth, s.dx0, s.dy0, s.dx1, s.dy1, s.angles);
            // A new driver for each start keeps the result of the previous calibration out of this
            // one.
            AutoStitcher driver;
            driver.initFromOffset(fullFrameText(start, footage.lensWidth), 3840, 1920);
            ::testing::internal::CaptureStdout();
            driver.autoStitch(frames);
            // GoogleTest allows one stdout capture at a time, so each capture has to be ended here
            // before the next pass begins another.
            const std::string out = ::testing::internal::GetCapturedStdout();
            EXPECT_NE(out.find("optimizer time:"), std::string::npos) << out;
            expectNearTruth(driver.offset(), truth);
            float a[3], b[3];
            driver.offset().getLensRotation(a[0], a[1], a[2], 0);
            start.getLensRotation(b[0], b[1], b[2], 0);
            // Compared exactly: lens 0's angles must come through the text and the calibration
            // unchanged.
            for (int k = 0; k < 3; ++k) EXPECT_EQ(a[k], b[k]);
            EXPECT_LT(seamError(driver.offset(), truth), seamError(start, truth));
        }
    }
}

// One camera setup. The lens type and code go to both the finder and the driver; the code also
// selects the nominal rotations, and 5 marks a lens 0 that is stored mirrored.
struct ShellCase {
    const char* camera;
    int lensType;
    int code;
    int shiftLens0;  // pixels lens 0's picture is moved right in the file
};

// The shell's calibration: circles of the first frame, marker stitch, full-frame text.
TEST(AutoStitcher, ShellPathOnFootageTurnedFromItsNominalRig) {
    const ShellCase cases[] = {{"Velmora 4K", 4, 4, 0}, {"Velmora ARC", 13, 5, 6}};
    for (size_t i = 0; i < std::min(std::size(cases), kCasesRun); ++i) {
        const ShellCase& c = cases[i];
        SCOPED_TRACE(c.camera);
        std::vector<float> roll, pitch, yaw;
        getNominalRotations(roll, pitch, yaw, c.code);
        // Nominal rotations as roll, pitch, yaw per lens, used to make the frames. The driver is
        // later given circles, lens type and code, but no angles.
        const float nominal[2][3] = {{roll[0], pitch[0], yaw[0]}, {roll[1], pitch[1], yaw[1]}};
        const Footage footage = vel_testing::Make(c.camera, 3840, 1920, 3, nominal);
        std::vector<cv::Mat> frames = wholeFrames(footage);
        for (cv::Mat& f : frames) {
            // A view into the frame, not a copy. The shift goes through a separate zeroed image
            // because source and target columns overlap: with a shift of 6, columns 0 to 1913 land
            // in 6 to 1919 and the first six turn black.
            cv::Mat half = f(cv::Rect(0, 0, 1920, 1920));
            cv::Mat moved = cv::Mat::zeros(half.size(), half.type());
            half(cv::Rect(0, 0, 1920 - c.shiftLens0, 1920))
                .copyTo(moved(cv::Rect(c.shiftLens0, 0, 1920 - c.shiftLens0, 1920)));
            // copyTo keeps the destination's buffer when size and type match, so the pixels land
            // in the frame itself.
            moved.copyTo(half);
        }
        // The stored lens 0 is mirrored: moving it right moves the lens itself left.
        LensOffset truth = vel_testing::TruthOffset(footage, 1.0);
        std::vector<float> tx, ty, tr;
        truth.getScaledLensCircles(tx, ty, tr);
        tx[0] += c.code == 5 ? -static_cast<float>(c.shiftLens0) : static_cast<float>(c.shiftLens0);
        truth.setLensCircles(tx, ty, tr);

        CircleFinder finder;
        finder.setPaddingMode(0);
        finder.setLensInfo(3840, 1920, c.lensType, c.code);
        // The regions are fractions of the frame, the left half and then the right half. Their
        // order matters because entry 0 of the result is read as lens 0 below.
        finder.addSearchRegion(0, 0, 0.5f, 1);
        finder.addSearchRegion(0.5f, 0, 0.5f, 1);
        finder.addImage(frames[0]);
        std::vector<float> x, y, r;
        // An ASSERT, because the circles are read by index below. A failure leaves the whole test,
        // including the remaining cases.
        ASSERT_EQ(finder.getResult(x, y, r), 0);
        AutoStitcher driver;
        driver.setMode(0);
        driver.initFromCircles(x, y, r, 3840, 1920, c.lensType, c.code);
        // A copy, taken before autoStitch changes the driver's offset, so that the seam error
        // before and after can be compared.
        const LensOffset start = driver.offset();
        ::testing::internal::CaptureStdout();
        driver.autoStitch(frames);
        std::string text;
        // Called while stdout is still captured, because it prints the "offset:" line that the
        // order check looks for.
        EXPECT_EQ(toFullFrameOffset(driver.offset(), text), 0);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const auto p = positions(out, {"optimizer time:", "markerStitcher time:", "offset:" + text + "\n"});
        EXPECT_NE(p[0], std::string::npos) << out;
        EXPECT_LT(p[0], p[1]) << out;
        EXPECT_LT(p[1], p[2]) << out;
        EXPECT_LT(seamError(driver.offset(), truth), seamError(start, truth));
        LensOffset exported;
        exported.setOffset(text);
        float cx = 0, cy = 0, radius = 0;
        exported.getScaledLensCircle(cx, cy, radius, 0);
        // Lens 0's centre in the driver's convention: mirrored inside its half for code 5.
        const float found = c.code == 5 ? 1919 - x[0] : x[0];
        // The finder's centre is mirrored as a pixel index, 1919 - x, while the driver uses 1920 -
        // x: for 950 that is 969 against 970. The tolerance of 1.5 has to cover this pixel as well
        // as what calibration moves.
        EXPECT_NEAR(cx, found, 1.5f);
        EXPECT_NEAR(cx, tx[0], 1.0f);
    }
}

// Circles as a finder would give them for a 3840 x 1920 frame.
const std::vector<float> kX = {960, 2880}, kY = {960, 958}, kR = {940, 941};

TEST(AutoStitcher, ModesPrintTheirStitchersOnly) {
    const Footage& footage = vel_testing::Shared();
    const std::vector<cv::Mat> frames = wholeFrames(footage);
    // Both entries are headers on one shared buffer of uniform grey, a picture without any detail
    // to match.
    const std::vector<cv::Mat> flat(2, cv::Mat(1920, 3840, CV_8UC3, cv::Scalar::all(120)));
    struct Case {
        int mode;
        const std::vector<cv::Mat>* frames;
        std::vector<std::string> printed, absent;
    };
    // On the flat frames mode 2 must report the marker stitcher without the optimizer and then the
    // direct stitcher. Mode 3 must print no timing at all.
    const Case cases[] = {
        {1, &frames, {"directStitcher time:"}, {"optimizer time:", "markerStitcher time:"}},
        {2, &flat, {"markerStitcher time:", "directStitcher time:"}, {"optimizer time:"}},
        {3, &frames, {}, {"time:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode);
        AutoStitcher driver;
        driver.setMode(c.mode);
        driver.initFromCircles(kX, kY, kR, 3840, 1920, 4, 4);
        ::testing::internal::CaptureStdout();
        driver.autoStitch(*c.frames);
        const std::string out = ::testing::internal::GetCapturedStdout();
        const auto p = positions(out, c.printed);
        for (size_t i = 0; i < p.size(); ++i) {
            // Checked before the order, because npos is the largest size_t and a missing label
            // would otherwise pass as coming after its predecessor.
            EXPECT_NE(p[i], std::string::npos) << out;
            if (i > 0) {
                EXPECT_LT(p[i - 1], p[i]) << out;
            }
        }
        for (const auto& l : c.absent) EXPECT_EQ(out.find(l), std::string::npos) << out;
        // Mode 3 keeps the offset made from the circles, so the text can be spelled out: radius,
        // centre and three angles per lens, then the frame size and 4 << 8 | 4 = 1028. Lens 1's
        // centre is back at 2880.
        if (c.mode == 3) {
            std::string text;
            ::testing::internal::CaptureStdout();
            toFullFrameOffset(driver.offset(), text);
            ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(text,
                      "2_940.000_960.000_960.000_0.000_0.000_90.000_941.000_2880.000_958.000_0.000_0.000_90.000_3840_"
                      "1920_1028");
        }
    }
}

TEST(AutoStitcher, OddWidthsMirroringAndFailedCircleSearches) {
    AutoStitcher odd;
    // The odd width 3041 is halved by integer division to 1520, so lens 1's centre becomes 2280 -
    // 1520 = 760. The export doubles the half again and writes 3040.
    odd.initFromCircles({760, 2280}, {760, 761}, {740, 741}, 3041, 1520, 4, 4);
    std::vector<int> w, h;
    odd.offset().getImageSizes(w, h);
    EXPECT_EQ(w, (std::vector<int>{1520, 1520}));
    float cx = 0, cy = 0, r = 0;
    odd.offset().getScaledLensCircle(cx, cy, r, 1);
    EXPECT_EQ(cx, 760.0f);
    std::string text;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(toFullFrameOffset(odd.offset(), text), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "offset:" + text + "\n");
    EXPECT_NE(text.find("_2280.000_"), std::string::npos) << text;
    EXPECT_NE(text.find("_3040_1520_"), std::string::npos) << text;

    AutoStitcher mirrored;
    mirrored.initFromCircles({950, 2880}, {960, 958}, {940, 941}, 3840, 1920, 13, 5);
    mirrored.offset().getScaledLensCircle(cx, cy, r, 0);
    // Mirrored in continuous coordinates: x -> half - x.
    EXPECT_EQ(cx, 970.0f);

    // A black frame: the finder's circles, whatever they are, leave nothing to calibrate.
    const cv::Mat black(960, 1920, CV_8UC3, cv::Scalar::all(0));
    CircleFinder finder;
    finder.setLensInfo(1920, 960, 4, 4);
    finder.addSearchRegion(0, 0, 0.5f, 1);
    finder.addSearchRegion(0.5f, 0, 0.5f, 1);
    finder.addImage(black);
    std::vector<float> x, y, radius;
    // The return value is not needed: whatever was found becomes the first case below, which is
    // skipped if it holds two positive radii.
    finder.getResult(x, y, radius);
    struct Case {
        const char* what;
        std::vector<float> x, y, r;
    };
    const Case cases[] = {{"black frame", x, y, radius},
                          {"one circle", {960}, {960}, {940}},
                          {"zero radius", kX, kY, {940, 0}},
                          {"negative radius", kX, kY, {-3, 940}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.r.size() == 2 && c.r[0] > 0 && c.r[1] > 0) continue;  // the finder did find two circles
        AutoStitcher driver;
        driver.initFromCircles(c.x, c.y, c.r, 1920, 960, 4, 4);
        ::testing::internal::CaptureStdout();
        driver.autoStitch({black, black});
        // Preset so that the last check shows a failed export emptying the string, not just
        // leaving it alone.
        std::string out = "stale";
        EXPECT_EQ(toFullFrameOffset(driver.offset(), out), -1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(out, "");
    }
}

TEST(AutoStitcher, LensTypesThirteenAndThirtyTwoAreReAnchoredOnLensOne) {
    struct Case {
        int lensType, code;
        bool anchored;
    };
    // Type 13 is re-anchored with codes 11 and 4 but not with 5, so the outcome depends on type
    // and code together.
    const Case cases[] = {{13, 11, true}, {32, 4, true}, {13, 4, true}, {32, 11, true}, {4, 4, false}, {13, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "lens type " << c.lensType << ", code " << c.code);
        // The last field holds the code above the low byte and the lens type in it: code 11 and
        // type 13 give 11 * 256 + 13 = 2829.
        std::ostringstream in;
        in << "2_940_960_960_1.5_-2_93_941_2880_958_-1_2.5_-88_3840_1920_" << (c.code << 8 | c.lensType);
        AutoStitcher driver;
        // autoStitch is not called here, so any difference between the input and the exported text
        // comes from initialisation and export alone.
        driver.setMode(3);
        driver.initFromOffset(in.str(), 3840, 1920);
        std::string text;
        ::testing::internal::CaptureStdout();
        toFullFrameOffset(driver.offset(), text);
        ::testing::internal::GetCapturedStdout();
        LensOffset before, after;
        before.setOffset(in.str());
        after.setOffset(text);
        auto relative = [](const LensOffset& o) {
            return lensRotationMatrix(o, 1) * turnedAboutZ(lensRotationMatrix(o, 0), 180).t();
        };
        // Re-anchoring may turn the pair but must keep how the lenses stand to each other. The
        // tolerance leaves room for angles written with three decimals.
        EXPECT_LE(cv::norm(relative(after) - relative(before), cv::NORM_INF), 2e-4);
        std::vector<float> roll, pitch, yaw;
        getNominalRotations(roll, pitch, yaw, c.code);
        const double fromNominal =
            cv::norm(lensRotationMatrix(after, 1) - lensRotationMatrix(roll[1], pitch[1], yaw[1]), cv::NORM_INF);
        // An anchored lens 1 must have its nominal rotation. Otherwise at least one matrix element
        // has to stay more than 1e-2 away from it.
        if (c.anchored)
            EXPECT_LE(fromNominal, 1e-4);
        else
            EXPECT_GT(fromNominal, 1e-2);
    }
}

TEST(AutoStitcher, FixedBlocksSetTheFlags) {
    AutoStitcher driver;
    EXPECT_EQ(driver.fixedParameters(), 0);
    driver.setFixedBlocks(true, false, false);
    EXPECT_EQ(driver.fixedParameters(), 0x11);
    // Each call sets the mask anew: the bits of 0x11 from the first call must be gone, leaving
    // 0x6c.
    driver.setFixedBlocks(false, true, true);
    EXPECT_EQ(driver.fixedParameters(), 0x24 | 0x48);
    // The raw setter replaces the mask too. Bit 0x2 belongs to none of the three blocks, so it can
    // be set this way but not through setFixedBlocks.
    driver.setFixedParameters(0x2);
    EXPECT_EQ(driver.fixedParameters(), 0x2);
}

}  // namespace
}  // namespace vel
