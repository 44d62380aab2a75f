// The three refinements started near the truth of generated 3840 x 1920 pictures come back to it.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "SeamFootage.h"
#include "marker_stitcher/DirectStitcher.h"
#include "marker_stitcher/MarkerStitcher.h"

namespace vel {
namespace {

class StitchRecovery : public ::testing::Test {
protected:
    static void SetUpTestSuite() { footage_ = new seam_footage::Footage(seam_footage::Make(3840, 1920, 3)); }
    static void TearDownTestSuite() { delete footage_; }

    static void expectNear(const LensOffset& found, const LensOffset& truth) {
        std::vector<float> fx, fy, fr, tx, ty, tr, fa[3], ta[3];
        found.getScaledLensCircles(fx, fy, fr);
        truth.getScaledLensCircles(tx, ty, tr);
        found.getLensRotations(fa[0], fa[1], fa[2]);
        truth.getLensRotations(ta[0], ta[1], ta[2]);
        for (int lens = 0; lens < 2; ++lens) {
            SCOPED_TRACE(::testing::Message() << "lens " << lens);
            EXPECT_NEAR(fx[lens], tx[lens], 0.5);
            EXPECT_NEAR(fy[lens], ty[lens], 0.5);
            EXPECT_NEAR(fr[lens], tr[lens], 0.5);
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(fa[k][1], ta[k][1], 0.2) << "lens 1 angle " << k;
            EXPECT_EQ(fa[k][0], ta[k][0]) << "lens 0 angle " << k;
        }
    }

    struct Start {
        float dx0, dy0, dx1, dy1;
        float angles[3];
    };
    static constexpr Start kStarts[] = {{2.5f, -3.0f, -2.0f, 3.0f, {0.4f, -0.5f, 0.3f}},
                                        {-3.0f, 1.5f, 3.0f, -2.5f, {-0.5f, 0.35f, -0.45f}}};

    static seam_footage::Footage* footage_;
};

seam_footage::Footage* StitchRecovery::footage_ = nullptr;
constexpr StitchRecovery::Start StitchRecovery::kStarts[];

TEST_F(StitchRecovery, MarkerStitcherFindsTheTruthWithEitherOptimiser) {
    const LensOffset truth = seam_footage::TruthOffset(*footage_, 1.0);
    for (const int leastSquares : {1, 0}) {
        for (const Start& s : kStarts) {
            SCOPED_TRACE(::testing::Message() << (leastSquares ? "least squares" : "Gauss-Newton") << " from "
                                              << s.dx0 << ", " << s.dy0);
            const LensOffset start = seam_footage::MovedOffset(truth, s.dx0, s.dy0, s.dx1, s.dy1, s.angles);
            MarkerStitcher stitcher;
            stitcher.run(start);
            stitcher.setLeastSquaresEnabled(leastSquares);
            stitcher.setImages(footage_->frames);
            EXPECT_TRUE(stitcher.checkMatchCoverage());
            LensOffset found;
            EXPECT_TRUE(stitcher.optimize(found));
            expectNear(found, truth);
            EXPECT_LT(seam_footage::SeamCost(found, *footage_), seam_footage::SeamCost(start, *footage_));
        }
    }
}

TEST_F(StitchRecovery, DirectStitchFindsTheTruth) {
    const double s = (footage_->lensWidth - 1.0) / footage_->lensWidth;
    const LensOffset truth = seam_footage::TruthOffset(*footage_, s);
    for (const Start& st : kStarts) {
        SCOPED_TRACE(::testing::Message() << "from " << st.dx0 << ", " << st.dy0);
        const LensOffset start = seam_footage::MovedOffset(truth, st.dx0, st.dy0, st.dx1, st.dy1, st.angles);
        LensOffset found(start);
        std::vector<std::vector<cv::Mat>> frames;
        for (const auto& f : footage_->frames) frames.push_back({f[0].clone(), f[1].clone()});
        directStitch(found, frames);
        expectNear(found, truth);
        EXPECT_LT(seam_footage::SeamCost(found, *footage_), seam_footage::SeamCost(start, *footage_));
    }
}

}  // namespace
}  // namespace vel
