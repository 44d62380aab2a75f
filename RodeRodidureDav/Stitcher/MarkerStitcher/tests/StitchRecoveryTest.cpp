// The stitchers on generated 3840 x 1920 "Velmora 4K" pictures cut as the calibration cuts them.
#include <cmath>
#include <iterator>
#include <vector>

#include <Eigen/Core>
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "SeamFootage.h"
#include "footage/CameraTable.h"
#include "footage/LensRig.h"
#include "marker_stitcher/DirectStitcher.h"
#include "marker_stitcher/MarkerStitcher.h"

namespace vel {
namespace {

using vel_testing::Footage;

// Both lenses' circles may be off by px, but only lens 1's angles get a tolerance. Lens 0 is the
// reference, so its angles have to come back exactly as the truth has them.
void expectNear(const LensOffset& found, const LensOffset& truth, double px, double degrees) {
    std::vector<float> fx, fy, fr, tx, ty, tr, fa[3], ta[3];
    found.getScaledLensCircles(fx, fy, fr);
    truth.getScaledLensCircles(tx, ty, tr);
    found.getLensRotations(fa[0], fa[1], fa[2]);
    truth.getLensRotations(ta[0], ta[1], ta[2]);
    for (int lens = 0; lens < 2; ++lens) {
        SCOPED_TRACE(::testing::Message() << "lens " << lens);
        EXPECT_NEAR(fx[lens], tx[lens], px);
        EXPECT_NEAR(fy[lens], ty[lens], px);
        EXPECT_NEAR(fr[lens], tr[lens], px);
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(fa[k][1], ta[k][1], degrees) << "lens 1 angle " << k;
        EXPECT_EQ(fa[k][0], ta[k][0]) << "lens 0 angle " << k;
    }
}

// Starting points: both centres moved by up to 3 px, lens 1's angles by up to 0.5 degrees.
struct Start {
    float dx0, dy0, dx1, dy1;
    float angles[3];
};
const Start kStarts[] = {{2.5f, -3.0f, -2.0f, 3.0f, {0.4f, -0.5f, 0.3f}},
                         {-3.0f, 1.5f, 3.0f, -2.5f, {-0.5f, 0.35f, -0.45f}}};

// Copying a cv::Mat shares its pixels, so each image is cloned. directStitch then works on its own
// frames, and the footage used by the other tests stays as it was.
std::vector<std::vector<cv::Mat>> copyFrames(const Footage& footage) {
    std::vector<std::vector<cv::Mat>> frames;
    for (const auto& f : footage.frames) frames.push_back({f[0].clone(), f[1].clone()});
    return frames;
}

// Solves from a moved copy of the truth and expects to land within 0.5 px and 0.2 degrees of it.
// The starts lie up to 3 px and 0.5 degrees away, so handing the start back would fail.
TEST(StitchRecovery, MarkerStitcherFindsTheTruthWithEitherOptimiser) {
    const Footage& footage = vel_testing::Shared();
    const LensOffset truth = vel_testing::TruthOffset(footage, 1.0);
#ifdef VEL_SANITIZED
    // Each solve takes minutes under a sanitizer: one start per optimiser.
    const std::vector<Start> starts(kStarts, kStarts + 1);
#else
    const std::vector<Start> starts(std::begin(kStarts), std::end(kStarts));
#endif
    for (const int leastSquares : {1, 0}) {
        for (const Start& s : starts) {
            SCOPED_TRACE(::testing::Message()
                         << (leastSquares ? "least squares" : "Gauss-Newton") << " from " << s.dx0 << ", " << s.dy0);
            const LensOffset start = vel_testing::MovedOffset(truth, s.dx0, s.dy0, s.dx1, s.dy1, s.angles);
            MarkerStitcher stitcher;
            // The order matters: run gives the starting offset, setImages gathers the matched
            // points, and only then can the coverage be checked and optimize solve for the offset.
            stitcher.run(start);
            stitcher.setLeastSquaresEnabled(leastSquares);
            stitcher.setImages(footage.frames);
            EXPECT_TRUE(stitcher.checkMatchCoverage());
            LensOffset found;
            EXPECT_TRUE(stitcher.optimize(found));
            expectNear(found, truth, 0.5, 0.2);
            EXPECT_LT(vel_testing::SeamCost(found, footage), vel_testing::SeamCost(start, footage));
        }
    }
}

// The band differences, blurred over about two degrees, pin a circle down to a few pixels only:
// moving a centre is nearly the same as turning the lens, and opposite radius changes move both
// bands alike. The seam still matches better than where it started.
TEST(StitchRecovery, DirectStitchBringsTheSeamTogether) {
    const Footage& footage = vel_testing::Shared();
    // For a lens 1920 px wide this is 1919/1920, about 0.99948, while the marker stitcher's truth
    // is taken at a scale of 1.
    const double s = (footage.lensWidth - 1.0) / footage.lensWidth;
    const LensOffset truth = vel_testing::TruthOffset(footage, s);
    for (const Start& st : kStarts) {
        SCOPED_TRACE(::testing::Message() << "from " << st.dx0 << ", " << st.dy0);
        const LensOffset start = vel_testing::MovedOffset(truth, st.dx0, st.dy0, st.dx1, st.dy1, st.angles);
        // directStitch reads its start from this object and leaves its result there, so start
        // itself is kept for the cost comparison.
        LensOffset found(start);
        directStitch(found, copyFrames(footage));
        // The starts are themselves within about 3 px and 0.5 degrees, so this bound catches a
        // solve that drifts away. The seam cost below is what demands progress.
        expectNear(found, truth, 3.0, 0.6);
        EXPECT_LT(vel_testing::SeamCost(found, footage), vel_testing::SeamCost(start, footage));
    }
}

// Matches with the true offset, then turns both points of each pair into directions with the
// generator's lenses. The stitcher's own geometry is not used for the check, so an error in it
// cannot cancel out.
TEST(MarkerStitcherFootage, MatchedPointsShowTheSameSceneDirectionAndAccumulate) {
    const Footage& footage = vel_testing::Shared();
    const LensOffset truth = vel_testing::TruthOffset(footage, 1.0);
    MarkerStitcher stitcher;
    stitcher.run(truth);
    stitcher.setImages({footage.frames[0]});
    std::vector<size_t> first;
    // Only the sizes are kept, because the next setImages call adds to these same lists.
    for (const auto& list : stitcher.lensAPoints()) first.push_back(list.size());
    stitcher.setImages({footage.frames[1], footage.frames[2]});

    // The generator's own lenses say where each point looks; its pixel i spans [i, i + 1).
    const vel_testing::CameraSpec& camera = vel_testing::CameraByName("Velmora 4K");
    vel_testing::LensOffset pose;
    pose.width = 2 * footage.lensWidth;
    pose.height = footage.lensHeight;
    pose.lensCode = footage.lensCode;
    // The generator holds both lenses in one side-by-side picture, so lens 1's centre moves right
    // by one lens width. The angles go in with index 2 first and index 0 last.
    for (int k = 0; k < 2; ++k)
        pose.lenses[static_cast<size_t>(k)] = {footage.radius[k],    footage.centreX[k] + k * footage.lensWidth,
                                               footage.centreY[k],   footage.angles[k][2],
                                               footage.angles[k][1], footage.angles[k][0]};
    const vel_testing::LensRig rig(camera, pose);
    size_t total = 0, close = 0;
    for (size_t v = 0; v < stitcher.views().size(); ++v) {
        const auto& a = stitcher.lensAPoints()[v];
        const auto& b = stitcher.lensBPoints()[v];
        // This has to stop the test, since the loop below indexes b by a's size.
        ASSERT_EQ(a.size(), b.size());
        EXPECT_GE(a.size(), first[v]) << "view " << v;
        const int lensA = stitcher.views()[v].lensA, lensB = stitcher.views()[v].lensB;
        for (size_t i = 0; i < a.size(); ++i) {
            Eigen::Vector3d da, db;
            // Matched points are pixel indices within one lens image; half a pixel takes them to
            // the pixel's centre. With a lens width of 1920, x = 10 in lens 1 becomes 1930.5.
            ASSERT_TRUE(rig.Lens(lensA).Unproject(a[i].x + 0.5 + lensA * footage.lensWidth, a[i].y + 0.5, &da));
            ASSERT_TRUE(rig.Lens(lensB).Unproject(b[i].x + 0.5 + lensB * footage.lensWidth, b[i].y + 0.5, &db));
            ++total;
            // Rounding can push the dot product of two equal directions just past 1, where acos
            // gives NaN. Without the clamp such a perfect pair would not count as close.
            if (std::acos(std::min(1.0, da.dot(db))) * 180 / 3.14159265358979 < 0.2) ++close;
        }
    }
    size_t firstTotal = 0;
    for (size_t n : first) firstTotal += n;
    EXPECT_GT(firstTotal, 100u);
    EXPECT_GT(total, firstTotal);
    // Up to 5 percent of the pairs may be mismatches. The division is in integers, so 1001 pairs
    // need 950 close ones.
    EXPECT_GE(close, total * 95 / 100);
}

TEST(MarkerStitcherFootage, FailingWorkersAndFramesThatDoNotFitLogAnError) {
    const Footage& footage = vel_testing::Shared();
    const LensOffset truth = vel_testing::TruthOffset(footage, 1.0);
    const cv::Mat small(100, 100, CV_8UC3, cv::Scalar::all(90));
    // The size is right here, so only the 16-bit depth can be the reason for turning the frame
    // down.
    const cv::Mat wide(footage.lensHeight, footage.lensWidth, CV_16UC3, cv::Scalar::all(90));
    struct Case {
        const char* what;
        std::vector<cv::Mat> frame;
    };
    const Case cases[] = {
        {"too small", {footage.frames[0][0], small}}, {"16-bit", {wide, wide}}, {"one image", {footage.frames[0][0]}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MarkerStitcher stitcher;
        stitcher.run(truth);
        const std::string log = vel_testing::CaptureAll([&] { stitcher.setImages({c.frame}); });
        // A frame that does not fit must give exactly one error and add no points, rather than
        // throw.
        EXPECT_EQ(vel_testing::CountOf(log, "error"), 1u) << log;
        for (const auto& list : stitcher.lensAPoints()) EXPECT_TRUE(list.empty());
    }

    MarkerStitcher stitcher;
    stitcher.run(truth);
    // The probe is static and so reaches every MarkerStitcher. It is cleared right after the call,
    // or the two stitchers further down would fail in view 3 as well.
    MarkerStitcher::setWorkerProbe([](int view) {
        if (view == 3) throw std::runtime_error("worker failed");
    });
    const std::string log = vel_testing::CaptureAll([&] { stitcher.setImages(footage.frames); });
    MarkerStitcher::setWorkerProbe(nullptr);
    EXPECT_EQ(vel_testing::CountOf(log, "error"), 1u) << log;
    // The first frame's other workers finished; the later frames were not started.
    EXPECT_TRUE(stitcher.lensAPoints()[3].empty());
    size_t kept = 0;
    for (const auto& list : stitcher.lensAPoints()) kept += list.size();
    EXPECT_GT(kept, 0u);

    // A cropped, non-continuous frame is matched like the whole one.
    cv::Mat bigger0(footage.lensHeight + 4, footage.lensWidth + 4, CV_8UC3, cv::Scalar::all(0));
    // Without the clone both images would share one buffer, and the second copy below would
    // overwrite the first.
    cv::Mat bigger1 = bigger0.clone();
    cv::Mat roi0 = bigger0(cv::Rect(2, 2, footage.lensWidth, footage.lensHeight));
    cv::Mat roi1 = bigger1(cv::Rect(2, 2, footage.lensWidth, footage.lensHeight));
    // copyTo writes into the larger image only while size and type match. Otherwise it would
    // allocate a new, continuous image, which the assertion below would catch.
    footage.frames[0][0].copyTo(roi0);
    footage.frames[0][1].copyTo(roi1);
    ASSERT_FALSE(roi0.isContinuous());
    MarkerStitcher whole, cropped;
    whole.run(truth);
    cropped.run(truth);
    whole.setImages({footage.frames[0]});
    cropped.setImages({{roi0, roi1}});
    // The points must be equal exactly, not nearly: the row stride may not influence the matching
    // at all.
    EXPECT_EQ(whole.lensAPoints(), cropped.lensAPoints());
}

}  // namespace
}  // namespace vel
