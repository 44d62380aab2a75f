// Cube-map and pyramid remap tables against the equirectangular panorama.
#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "calibration/Geometry.h"
#include "calibration/LensRotation.h"
#include "calibration_driver/RemapTables.h"

namespace vel {
namespace {

const float kPi = 3.14159265f;

const float* at(const std::unique_ptr<float[]>& table, int w, int row, int col) {
    return table.get() + (static_cast<size_t>(row) * w + col) * 2;
}

// u, v of the direction in the normalised equirectangular convention.
void equirectOf(float x, float y, float z, float& u, float& v) {
    const float l = std::sqrt(x * x + y * y + z * z);
    u = std::atan2(-y, x) / (2 * kPi);
    if (u < 0) u += 1;
    v = std::acos(z / l) / kPi;
}

TEST(RemapTables, KnownPixels) {
    float u = 0, v = 0;
    // +Y face's top-left corner looks along (−1, 1, 1).
    const auto cube = buildCubeFromEquirectMap(800, 400, 300, 200, nullptr, 1);
    equirectOf(-1, 1, 1, u, v);
    EXPECT_NEAR(at(cube, 300, 0, 0)[0], u, 1e-5);
    EXPECT_NEAR(at(cube, 300, 0, 0)[1], v, 1e-5);
    // −X face's centre looks along −X.
    EXPECT_NEAR(at(cube, 300, 150, 150)[0], 0.5f, 1e-5);
    EXPECT_NEAR(at(cube, 300, 150, 150)[1], 0.5f, 1e-5);

    const auto pyramid = buildPyramidFromEquirectMap(800, 400, 200, 200, nullptr, 1);
    EXPECT_NEAR(at(pyramid, 200, 0, 0)[0], 0.0f, 1e-6);  // the apex, +X
    EXPECT_NEAR(at(pyramid, 200, 0, 0)[1], 0.5f, 1e-6);
    EXPECT_NEAR(at(pyramid, 200, 100, 100)[0], 0.5f, 0.01);  // the base's middle, −X
    EXPECT_NEAR(at(pyramid, 200, 100, 100)[1], 0.5f, 0.01);
}

TEST(RemapTables, NormalisationFlagsAndUnusedColumns) {
    // 301 wide: faces of 100 pixels, the last column unused.
    const auto cubeNorm = buildCubeFromEquirectMap(800, 400, 301, 200, nullptr, 1);
    const auto cubePix = buildCubeFromEquirectMap(800, 400, 301, 200, nullptr, 2);
    for (int row = 0; row < 200; ++row) {
        EXPECT_EQ(at(cubePix, 301, row, 300)[0], 0.0f);
        EXPECT_EQ(at(cubePix, 301, row, 300)[1], 0.0f);
    }
    EXPECT_NEAR(at(cubePix, 301, 10, 20)[0], at(cubeNorm, 301, 10, 20)[0] * 799, 1e-3);
    EXPECT_NEAR(at(cubePix, 301, 10, 20)[1], at(cubeNorm, 301, 10, 20)[1] * 399, 1e-3);

    const auto eqNorm = buildEquirectFromCubeMap(300, 200, 400, 200, nullptr, 2);
    const auto eqPix = buildEquirectFromCubeMap(300, 200, 400, 200, nullptr, 0);
    for (int row = 0; row < 200; row += 7)
        for (int col = 0; col < 400; col += 11) {
            EXPECT_LE(at(eqNorm, 400, row, col)[0], 1.0f);
            EXPECT_LE(at(eqNorm, 400, row, col)[1], 1.0f);
            EXPECT_NEAR(at(eqPix, 400, row, col)[0], at(eqNorm, 400, row, col)[0] * 299, 1e-3);
        }
}

TEST(RemapTables, ShortTablesWriteOnlyTheirRows) {
    // Fewer rows than the layouts need: the builders stay inside the table.
    const auto cube = buildCubeFromEquirectMap(800, 400, 300, 150, nullptr, 0);
    EXPECT_GT(at(cube, 300, 149, 10)[1], 0.0f);
    const auto pyramid = buildPyramidFromEquirectMap(800, 400, 200, 120, nullptr, 0);
    EXPECT_GT(at(pyramid, 200, 119, 100)[1], 0.0f);
    const auto none = buildPyramidFromEquirectMap(800, 400, 200, 0, nullptr, 0);
    EXPECT_NE(none, nullptr);
}

struct Layout {
    const char* name;
    int w, h;
    std::unique_ptr<float[]> (*forward)(int, int, int, int, const float*, int);
    std::unique_ptr<float[]> (*inverse)(int, int, int, int, const float*, int);
    // Pixels near a face edge or a pole are left out. (Both cube tables scale by the size less
    // one, so the error grows toward the far corner to about 1.4 px.)
    bool (*inside)(int row, int col, int w);
};

bool cubeInside(int row, int col, int w) {
    const int n = w / 3;
    const int a = col % n, b = row % n;
    return a >= 5 && a < n - 5 && b >= 5 && b < n - 5;
}

bool pyramidBase(int row, int col, int w) {
    const float y = 2.0f * col / (w - 1) - 1, z = 1 - 2.0f * row / (w - 1);
    return std::fabs(y) + std::fabs(z) < 0.95f;
}

// Each layout table composed with its inverse gives every pixel back, with and without a turn
// (the inverse takes the transposed turn).
TEST(RemapTables, LayoutTablesComposedWithTheirInversesAreTheIdentity) {
    const Layout layouts[] = {
        {"cube", 300, 200, buildCubeFromEquirectMap, buildEquirectFromCubeMap, cubeInside},
        {"pyramid", 200, 200, buildPyramidFromEquirectMap, buildEquirectFromPyramidMap, pyramidBase},
    };
    const int ew = 2048, eh = 1024;
    const cv::Matx33f turn = lensRotationMatrix(20, -30, 40);
    const cv::Matx33f back = turn.t();
    for (const Layout& l : layouts)
        for (const bool turned : {false, true}) {
            SCOPED_TRACE(::testing::Message() << l.name << (turned ? " turned" : ""));
            const auto forward = l.forward(ew, eh, l.w, l.h, turned ? turn.val : nullptr, 0);
            const auto inverse = l.inverse(l.w, l.h, ew, eh, turned ? back.val : nullptr, 0);
            std::unique_ptr<float[]> round(new float[static_cast<size_t>(l.w) * l.h * 2]);
            composeMapWrap(forward.get(), inverse.get(), round.get(), l.w, l.h, ew, eh);
            double worst = 0;
            int counted = 0;
            for (int row = 0; row < l.h; ++row)
                for (int col = 0; col < l.w; ++col) {
                    if (!l.inside(row, col, l.w)) continue;
                    // Poles: the equirectangular rows near them are squeezed.
                    const float y = at(forward, l.w, row, col)[1];
                    if (y < eh / 20 || y > eh - 1 - eh / 20) continue;
                    const float* p = at(round, l.w, row, col);
                    const double e = std::hypot(p[0] - col, p[1] - row);
                    worst = std::max(worst, e);
                    ++counted;
                }
            EXPECT_GT(counted, l.w * l.h / 3);
            EXPECT_LT(worst, 1.5);
        }
}

}  // namespace
}  // namespace vel
