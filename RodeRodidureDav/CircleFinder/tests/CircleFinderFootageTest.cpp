// The lens circles of generator frames, found through the whole finder.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CircleFinder/CircleFinder.h"
#include "CircleFinder/CircleFinderImpl.h"
#include "LensFrames.h"

namespace {

using vel_testing::LensFrame;

struct Found {
    std::vector<float> x, y, radius;
};

// The application's use: both halves of the frame, left lens first. In padding mode the lens
// information describes the picture the frame is the lower half of.
Found FindCircles(const LensFrame& frame, int lensCode, int padding, uint32_t seed, int frames = 1) {
    vel::CircleFinder finder;
    finder.setPaddingMode(padding);
    finder.setLensInfo(frame.rgb.cols, padding == 1 ? frame.rgb.rows * 2 : frame.rgb.rows, lensCode, 4);
    finder.setRandomSeed(seed);
    finder.addSearchRegion(0, 0, 0.5f, 1);
    finder.addSearchRegion(0.5f, 0, 0.5f, 1);
    for (int i = 0; i < frames; ++i) finder.addImageData(frame.rgb.data, frame.rgb.cols, frame.rgb.rows, 2);
    Found found;
    EXPECT_EQ(finder.getResult(found.x, found.y, found.radius), 0);
    return found;
}

// `fullSize`: the rim was read again in the whole frame, which holds circles to a fraction of a
// pixel; otherwise the search's scale of 400 pixels bounds them.
void ExpectCircles(const LensFrame& frame, const Found& found, double radiusFactor, bool fullSize = false) {
    ASSERT_EQ(found.radius.size(), 2u);
    // The lenses whose rim is read from its inner edge (radius reported short) land a little further off.
    const double centre = fullSize ? 0.2 : radiusFactor == 1.0 ? 2.0 : 2.5;
    const double radius = fullSize ? 0.2 : 3.0;
    for (size_t lens = 0; lens < 2; ++lens) {
        const vel_testing::TrueCircle& truth = frame.circles[lens];
        EXPECT_NEAR(found.x[lens], truth.x, centre) << "lens " << lens;
        EXPECT_NEAR(found.y[lens], truth.y, centre) << "lens " << lens;
        EXPECT_NEAR(found.radius[lens], truth.radius * radiusFactor, radius) << "lens " << lens;
    }
}

struct LensCase {
    int lensId;
    double leftRadius;  // 0: the generator's
    bool padded;        // also searched as the lower half in padding mode
};

class CircleFinderOnFootage : public ::testing::TestWithParam<LensCase> {};

TEST_P(CircleFinderOnFootage, FindsBothCircles) {
    const LensCase c = GetParam();
    const auto camera = vel_testing::CameraWithLens(c.lensId);
    const LensFrame full =
        vel_testing::RenderLensFrame(camera, vel_testing::OffsetFor(camera, 3840, 1920, c.leftRadius));
    // The finder reports these lenses' radius 0.5 % short on purpose.
    const double radiusFactor = c.lensId == 15 || c.lensId == 28 ? 0.995 : 1.0;
    {
        SCOPED_TRACE("full frame");
        ExpectCircles(full, FindCircles(full, camera.LensCode(), 0, 7), radiusFactor, radiusFactor == 1.0);
    }
    if (c.padded) {
        SCOPED_TRACE("padding mode, lower half");
        const LensFrame half = vel_testing::LowerHalf(full);
        ExpectCircles(half, FindCircles(half, camera.LensCode(), 1, 7), radiusFactor);
    }
}

INSTANTIATE_TEST_SUITE_P(LensFamilies, CircleFinderOnFootage,
                         ::testing::Values(LensCase{4, 0, true}, LensCase{16, 0, true}, LensCase{19, 0, true},
                                           LensCase{2, 0, true}, LensCase{11, 0, true}, LensCase{13, 0, true},
                                           LensCase{32, 0, true}, LensCase{15, 0, true},
                                           // Not in padding mode: its plain edge filter leaves some
                                           // 1400 edges of picture detail inside the rim beside 400
                                           // on it; the refinement keeps them with small weights,
                                           // which pull the half circle's centre 4 to 10 px down and
                                           // its radius as much short.
                                           LensCase{23, 0, false},
                                           // Small enough for the left region's radius window.
                                           LensCase{28, 800, true}),
                         [](const ::testing::TestParamInfo<LensCase>& info) {
                             return "Lens" + std::to_string(info.param.lensId);
                         });

// The long-run edge filter keeps the rim alike in all four quadrants, so that lens type 28 is
// found whatever picture detail lies inside its rim.
TEST(CircleFinderOnFootage, Lens28FoundWhateverTheSceneTurn) {
    const auto camera = vel_testing::CameraWithLens(28);
    const auto offset = vel_testing::OffsetFor(camera, 3840, 1920, 800);
    for (const auto& [x, y] : {std::pair<double, double>{0, 0}, {10, 80}, {-12, 260}}) {
        SCOPED_TRACE("turned " + std::to_string(x) + ", " + std::to_string(y));
        const LensFrame frame =
            vel_testing::RenderLensFrame(camera, offset, vel_testing::RotX(x) * vel_testing::RotY(y));
        ExpectCircles(frame, FindCircles(frame, camera.LensCode(), 0, 7), 0.995);
    }
}

// Lens type 3 looks for a radius of 2.8 to 4 times the lens range, far outside its ring in a
// half-frame region: nothing is accepted there, and the corner comes back with radius 0.
TEST(CircleFinderOnFootage, Lens3AcceptsNoCircleInHalfFrameRegions) {
    const auto camera = vel_testing::CameraWithLens(3);
    const LensFrame frame = vel_testing::RenderLensFrame(camera, vel_testing::OffsetFor(camera, 3840, 1920));
    const Found found = FindCircles(frame, camera.LensCode(), 0, 7);
    ASSERT_EQ(found.radius.size(), 2u);
    EXPECT_EQ(found.radius, (std::vector<float>{0, 0}));
    EXPECT_EQ(found.x, (std::vector<float>{0, 1920}));
    EXPECT_EQ(found.y, (std::vector<float>{0, 0}));

    vel::CircleFinderImpl impl;
    impl.setLensInfo(3840, 1920, camera.LensCode(), 4);
    const auto ring = impl.ringFor(400, 400, true, 0.0f);
    EXPECT_EQ(ring.h, 200);
    EXPECT_FLOAT_EQ(ring.p, 0.4f);
    EXPECT_FLOAT_EQ(ring.q, 1.0f);
    EXPECT_FLOAT_EQ(ring.minRadius, 816.0f * 2.8f);
    EXPECT_FLOAT_EQ(ring.maxRadius, 1008.0f * 4.0f);
    // The ring reaches out to 200 px of the 400 px region, that is 960 frame pixels.
    EXPECT_GT(ring.minRadius, 960.0f * 2);
}

// The edge pass of lens type 15 gives the same result whatever the thread timing, so a seed makes
// the whole search repeatable.
TEST(CircleFinderOnFootage, SameSeedGivesSameCircles) {
    const auto camera = vel_testing::CameraWithLens(15);
    const LensFrame frame = vel_testing::RenderLensFrame(camera, vel_testing::OffsetFor(camera, 3840, 1920));
    const Found first = FindCircles(frame, camera.LensCode(), 0, 1234, 3);
    const Found second = FindCircles(frame, camera.LensCode(), 0, 1234, 3);
    EXPECT_EQ(first.x, second.x);
    EXPECT_EQ(first.y, second.y);
    EXPECT_EQ(first.radius, second.radius);
    ASSERT_EQ(first.radius.size(), 2u);
    EXPECT_GT(first.radius[0], 0);
    EXPECT_GT(first.radius[1], 0);
}

}  // namespace
