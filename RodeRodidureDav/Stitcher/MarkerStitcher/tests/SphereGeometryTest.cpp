/*
 * Checks the geometry between sphere directions, views, panoramas and fisheye pixels, and the
 * remapping and band sampling built on it. Rotations and planes are tested on small worked
 * examples, then the point mappings by going there and back and by reaching one pixel along two
 * routes. The map builders are compared with each other and with their projection written out, and
 * the remap with its bilinear formula. The band tests sample a 400 x 400 lens image and compare
 * sizes, mirroring, thread counts and the matching maps. Outputs are mostly filled with a marker
 * value first, so that a cell left unwritten differs from one set to 0.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "calibration/Geometry.h"
#include "calibration/LensModel.h"
#include "calibration/LensOffset.h"
#include "marker_stitcher/BandSampler.h"
#include "marker_stitcher/PointMappings.h"
#include "marker_stitcher/SphereGeometry.h"
#include "remap/PixelSampler.h"

namespace vel {
namespace {

// The lens type sits in the low byte and a second code in the next one, which makes 1028 as a
// single number.
constexpr int kLensType = 4 | (4 << 8);  // 236-degree lens

void expectMatrixNear(const float* got, const std::array<float, 9>& want, float tolerance) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[static_cast<size_t>(i)], tolerance) << "entry " << i;
}

TEST(SphereGeometry, RotationsTurnAboutTheirAxesModulo360) {
    Mat3f z90 = kIdentity3f;
    rotateMatZd(90, z90.data());
    // Row-major, so a quarter turn about Z takes the x axis to the y axis.
    expectMatrixNear(z90.data(), {0, -1, 0, 1, 0, 0, 0, 0, 1}, 1e-7f);
    for (auto rotate : {rotateMatXd, rotateMatYd, rotateMatZd}) {
        Mat3f a = kIdentity3f, b = kIdentity3f, c = kIdentity3f, d = kIdentity3f;
        // 450 is 90 plus a full turn, and −90 is the same turn as 270.
        rotate(450, a.data());
        rotate(90, b.data());
        rotate(-90, c.data());
        rotate(270, d.data());
        expectMatrixNear(a.data(), b, 1e-6f);
        expectMatrixNear(c.data(), d, 1e-6f);
    }
    // Right-multiplied in turn, and the same turn as the float-converting calibration helpers.
    Mat3f m = kIdentity3f;
    float single[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rotateMatYd(33, m.data());
    rotateMatZd(-12, m.data());
    rotateMatXd(200, m.data());
    rotateMatY(33, single);
    rotateMatZ(-12, single);
    rotateMatX(200, single);
    expectMatrixNear(
        m.data(), {single[0], single[1], single[2], single[3], single[4], single[5], single[6], single[7], single[8]},
        1e-6f);
    // Each call multiplies on the right, so the turns are undone last first: X, then Z, then Y. In
    // any other order the product would not be the identity.
    Mat3f undo = m;
    rotateMatXd(-200, undo.data());
    rotateMatZd(12, undo.data());
    rotateMatYd(-33, undo.data());
    expectMatrixNear(undo.data(), kIdentity3f, 1e-6f);
}

TEST(SphereGeometry, PlaneExamples) {
    const float p0[3] = {0, 0, 0}, p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0};
    float plane[4];
    // The plane is stored as a, b, c, d with ax + by + cz + d = 0. These three points lie in z = 0
    // and, in this order, give the normal (0, 0, 1).
    planeFromPoints(p0, p1, p2, plane);
    EXPECT_EQ(std::vector<float>(plane, plane + 4), std::vector<float>({0, 0, 1, 0}));
    // The plane z = 2. The ray through (1, 1, 1) reaches it when scaled by 2.
    const float lifted[4] = {0, 0, 1, -2};
    float x = 1, y = 1, z = 1;
    scaleOntoPlane(x, y, z, lifted);
    EXPECT_EQ(cv::Vec3f(x, y, z), cv::Vec3f(2, 2, 2));
    // At y = 2 and z = 1 the plane reads 2x − 2 + 3 − 4 = 0, so x = 1.5.
    const float slanted[4] = {2, -1, 3, -4};
    float sx = 0;
    planeSolveX(sx, 2, 1, slanted);
    EXPECT_FLOAT_EQ(sx, 1.5f);
    EXPECT_FLOAT_EQ(planeValue(sx, 2, 1, slanted), 0);
    EXPECT_FLOAT_EQ(planeValue(1, 1, 1, slanted), 0);
    // A plane that contains the ray gives no finite point.
    const float containing[4] = {0, 0, 1, -2};
    float rx = 1, ry = 0, rz = 0;
    // The ray (1, 0, 0) has no z component, so the factor that would lift it to z = 2 divides by
    // 0.
    scaleOntoPlane(rx, ry, rz, containing);
    EXPECT_FALSE(std::isfinite(rx));
}

// One lens with uneven centre, angles and view, so that a swapped axis or a wrong sign cannot
// cancel out.
struct Rig {
    MarkerLensParams lens;
    MarkerLensRotation angles{1.5f, -2.0f, 0.75f};
    Mat3f view = kIdentity3f;
    Rig() {
        // The field of view is derived from the lens type, so the two fields agree; change them
        // together.
        lens.fov = static_cast<float>(getLensFov(kLensType));
        lens.centreX = 962.5f;
        lens.centreY = 958.0f;
        lens.radius = 940.0f;
        lens.width = 1920;
        lens.height = 1920;
        lens.lensType = kLensType;
        lens.panoramaWidth = 4096;
        lens.panoramaHeight = 2048;
        rotateMatZd(35, view.data());
        rotateMatYd(10, view.data());
    }
};

TEST(PointMappings, RoundTripsStayWithinAHundredthOfAPixel) {
    const Rig rig;
    std::vector<cv::Point2f> viewPoints;
    // A grid over the whole view, shifted by a quarter and a half pixel so that the points do not
    // fall on whole pixels.
    for (float y = 0; y <= 320; y += 20)
        for (float x = 0; x <= 240; x += 16) viewPoints.push_back({x + 0.25f, y + 0.5f});
    // Runs everything for the first lens (0) and for the second (180), whose half turn is passed
    // as e.
    for (const float e : {0.0f, 180.0f}) {
        // The second lens's views carry the half turn back, as the marker stitcher lays them out.
        Mat3f view = kIdentity3f;
        rotateMatZd(e, view.data());
        multiplyMat3(view.data(), rig.view.data());
        std::vector<cv::Point2f> fisheye, back;
        mapViewToFisheye(fisheye, viewPoints, rig.lens, rig.angles, view, 240, 320, 30, e);
        // Has to be given the same lens, angles, view and e as the call above, since it is its
        // inverse only for equal parameters.
        mapFisheyeToView(back, fisheye, rig.lens, rig.angles, view, 240, 320, 30, e);
        ASSERT_EQ(back.size(), viewPoints.size());
        for (size_t i = 0; i < back.size(); ++i)
            EXPECT_LT(cv::norm(back[i] - viewPoints[i]), 0.01) << viewPoints[i] << " e " << e;
        // The view map samples the same mapping on the pixel grid.
        const std::unique_ptr<float[]> map = buildViewToFisheyeMap(rig.lens, rig.angles, 240, 320, 30, view, e);
        std::vector<cv::Point2f> grid = {{0, 0}, {120, 160}, {239, 319}, {17, 250}}, onGrid;
        mapViewToFisheye(onGrid, grid, rig.lens, rig.angles, view, 240, 320, 30, e);
        for (size_t i = 0; i < grid.size(); ++i) {
            // The map holds two floats per pixel, x then y, row by row in rows of 240. Pixel (17,
            // 250) starts at (250 * 240 + 17) * 2 = 120034.
            const float* cell = map.get() + (static_cast<size_t>(grid[i].y) * 240 + static_cast<size_t>(grid[i].x)) * 2;
            EXPECT_LT(cv::norm(cv::Point2f(cell[0], cell[1]) - onGrid[i]), 0.02) << grid[i];
        }
        // The view centre looks along the view's −X axis.
        std::vector<cv::Point2f> centre;
        // (120, 160) is half of the 240 x 320 view.
        mapViewToFisheye(centre, {{120, 160}}, rig.lens, rig.angles, view, 240, 320, 30, e);
        // The first column of the row-major view matrix, negated.
        const cv::Vec3f axis(-view[0], -view[3], -view[6]);
        std::vector<cv::Point2f> alongAxis;
        mapDirectionsToFisheye(alongAxis, {axis}, rig.lens, rig.angles, e);
        EXPECT_LT(cv::norm(centre[0] - alongAxis[0]), 0.01);
        // View points to lens-frame directions, then into the fisheye image, is the view mapping.
        std::vector<cv::Vec3f> dirs;
        std::vector<cv::Point2f> viewAgain;
        mapViewToDirections(dirs, viewPoints, rig.angles, view, 240, 320, 30, e);
        // The directions have to be unit vectors; one sample stands for the list.
        EXPECT_NEAR(cv::norm(dirs[5]), 1.0, 1e-6);
        std::vector<cv::Point2f> viaDirections;
        // They are already in the lens frame: through a lens whose own turn is the identity.
        mapDirectionsToFisheye(viaDirections, dirs, rig.lens, {0, -90, 0}, 0);
        for (size_t i = 0; i < dirs.size(); ++i) EXPECT_LT(cv::norm(viaDirections[i] - fisheye[i]), 0.01);
    }

    std::vector<cv::Point2f> fisheyePoints;
    // Rings from 25 to 850 pixels around the circle centre, nine points on each, all inside the
    // radius of 940.
    for (float r = 25; r < 900; r += 75)
        for (float a = 0; a < 6.28f; a += 0.7f)
            fisheyePoints.push_back({rig.lens.centreX + r * std::cos(a), rig.lens.centreY + r * std::sin(a)});
    std::vector<cv::Vec3f> sphere;
    std::vector<cv::Point2f> again, panorama, fromPanorama;
    // The opposite round trip: from the image to the sphere and back, with the lens's own angles
    // in both calls.
    mapFisheyeToSphere(sphere, fisheyePoints, rig.lens, rig.angles, 0);
    mapDirectionsToFisheye(again, sphere, rig.lens, rig.angles, 0);
    for (size_t i = 0; i < again.size(); ++i)
        EXPECT_LT(cv::norm(again[i] - fisheyePoints[i]), 0.01) << fisheyePoints[i];
    EXPECT_NEAR(cv::norm(sphere[3]), 1.0, 1e-5);
    // The circle centre is the lens axis, for a lens whose polynomial starts at 0 (type 4's c0
    // puts the axis 12 pixels off the centre).
    MarkerLensParams zeroStart = rig.lens;
    zeroStart.lensType = 3;
    zeroStart.fov = static_cast<float>(getLensFov(3));
    std::vector<cv::Vec3f> axis;
    // With all angles zero, the image's circle centre must come out as −X.
    mapFisheyeToSphere(axis, {{rig.lens.centreX, rig.lens.centreY}}, zeroStart, {0, 0, 0}, 0);
    EXPECT_LT(cv::norm(axis[0] - cv::Vec3f(-1, 0, 0)), 0.01);

    mapFisheyeToPanorama(panorama, fisheyePoints, rig.lens, rig.angles);
    MarkerLensParams small = rig.lens;
    // The way back is given half the panorama size used on the way out, and still has to return
    // the starting points. The two mappings read these fields at different scales, so keep the
    // halving when changing the sizes.
    small.panoramaWidth = 2048;
    small.panoramaHeight = 1024;
    mapPanoramaToFisheye(fromPanorama, panorama, small, rig.angles);
    for (size_t i = 0; i < fromPanorama.size(); ++i)
        EXPECT_LT(cv::norm(fromPanorama[i] - fisheyePoints[i]), 0.05) << fisheyePoints[i];

    std::vector<cv::Point2f> none;
    // An empty list has to be accepted and must give an empty result.
    mapViewToFisheye(none, {}, rig.lens, rig.angles, rig.view, 240, 320, 30, 0);
    EXPECT_TRUE(none.empty());
}

// The edges of a 2:1 grid with u = 1: rows 0 and H − 1 are the poles, column W − 1 repeats column 0.
TEST(SphereGeometry, SphereMapReachesThePolesAndTheFullTurn) {
    const int gw = 64, gh = 32;
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rotateMatYd(90, m);  // both poles on the lens's side edge
    // Filled with −1, which differs from the (0, 0) of an unseen cell.
    std::vector<float> map(static_cast<size_t>(gw) * gh * 2, -1.0f);
    // Circle centre (500, 490) and radius 480 in a 1000 x 1000 image. The window starts at (0, 0)
    // and spans the whole grid; the final 1 selects u.
    buildSphereToFisheyeMap(map.data(), 500, 490, 480, 1000, 1000, 1000, 1000, gw, gh, kLensType, m, 0, 0, 0, 0, 0, 0,
                            1);
    const auto at = [&](int row, int col) {
        return cv::Vec2f(map[(static_cast<size_t>(row) * gw + col) * 2],
                         map[(static_cast<size_t>(row) * gw + col) * 2 + 1]);
    };
    for (int col = 0; col < gw; ++col) {
        // At a pole every column stands for the same direction, so a whole row has to hold one
        // position.
        EXPECT_LT(cv::norm(at(0, col) - at(0, 0)), 1e-5) << col;
        EXPECT_LT(cv::norm(at(gh - 1, col) - at(gh - 1, 0)), 1e-5) << col;
    }
    // (0, 0) marks a direction the lens does not see; both poles have to be seen and to lie apart.
    EXPECT_NE(at(0, 0), cv::Vec2f(0, 0));
    EXPECT_NE(at(0, 0), at(gh - 1, 0));
    for (int row = 0; row < gh; ++row) EXPECT_LT(cv::norm(at(row, gw - 1) - at(row, 0)), 1e-5) << row;
    // Scaled and multiplied by the full size, every position stays below the last column and row.
    for (size_t i = 0; i < map.size(); i += 2) {
        // Bilinear sampling also reads the next column and row. A position below 999 has index 998
        // at most, so that neighbour is still inside the image.
        EXPECT_LT(map[i] * 1000, 999.0f);
        EXPECT_LT(map[i + 1] * 1000, 999.0f);
    }
    // A window is the same cells as the whole grid.
    std::vector<float> window(static_cast<size_t>(5) * 3 * 2);
    // Starts at column 10, row 20 and covers 5 x 3 cells, so the window's row 1, column 2 is the
    // grid's row 21, column 12.
    buildSphereToFisheyeMap(window.data(), 500, 490, 480, 1000, 1000, 1000, 1000, gw, gh, kLensType, m, 10, 20, 5, 3, 0,
                            0, 1);
    EXPECT_EQ(cv::Vec2f(window[(1 * 5 + 2) * 2], window[(1 * 5 + 2) * 2 + 1]), at(21, 12));
    // The direction map is the same projection, normalised by the image size.
    cv::Mat directions(gh, gw, CV_32FC3), directionMap(gh, gw, CV_32FC2, cv::Scalar(7, 7));
    for (int row = 0; row < gh; ++row)
        for (int col = 0; col < gw; ++col) {
            // The grid's own formula: lambda runs from 0 in row 0 to pi in row 31, mu backwards
            // from 2 pi in column 0 to 0 in column 63. Dividing by H − 1 and W − 1 is what puts
            // the poles and the full turn on the edges.
            const double lambda = row * CV_PI / (gh - 1), mu = 2 * CV_PI - col * 2 * CV_PI / (gw - 1);
            directions.at<cv::Vec3f>(row, col) =
                cv::Vec3f(static_cast<float>(std::cos(mu) * std::sin(lambda)),
                          static_cast<float>(std::sin(mu) * std::sin(lambda)), static_cast<float>(std::cos(lambda)));
        }
    buildDirectionToFisheyeMap(directionMap, directions, 500, 490, 480, kLensType, 1000, 1000, gw, gh,
                               cv::Mat(3, 3, CV_32FC1, m));
    for (int row = 0; row < gh; ++row)
        for (int col = 0; col < gw; ++col) {
            const cv::Vec2f s = at(row, col), d = directionMap.at<cv::Vec2f>(row, col);
            // Cells the lens does not see hold no position to compare.
            if (s == cv::Vec2f(0, 0)) continue;
            // The maps are normalised differently: this one by 1000, the sphere map by 999. Pixel
            // 499.5 is 0.4995 here and 0.5 there.
            EXPECT_NEAR(d[0] * 1000, s[0] * 999, 0.02) << row << "," << col;
            EXPECT_NEAR(d[1] * 1000, s[1] * 999, 0.02) << row << "," << col;
        }
}

TEST(SphereGeometry, DirectionMapClampsIntoTheImageAndMarksUnseenDirections) {
    cv::Mat directions(1, 3, CV_32FC3), map(1, 3, CV_32FC2, cv::Scalar(5, 5));
    directions.at<cv::Vec3f>(0, 0) = {0, 0, -1};        // behind the lens
    directions.at<cv::Vec3f>(0, 1) = {0.99f, 0, 0.1f};  // far right: past the image edge
    directions.at<cv::Vec3f>(0, 2) = {-0.99f, -0.1f, 0.1f};
    const cv::Mat identity = cv::Mat::eye(3, 3, CV_32FC1);
    // A circle of radius 200 in an image of only 100 x 100, so directions that the lens covers can
    // still land outside the picture.
    buildDirectionToFisheyeMap(map, directions, 50, 50, 200, kLensType, 100, 100, 3, 1, identity);
    // This direction is 180 degrees from the axis, beyond the 118 a 236-degree lens reaches.
    EXPECT_EQ(map.at<cv::Vec2f>(0, 0), cv::Vec2f(0, 0));
    // Clamped to the last column, 99 of 100, while the left side clamps to 0.
    EXPECT_FLOAT_EQ(map.at<cv::Vec2f>(0, 1)[0], 0.99f);
    EXPECT_FLOAT_EQ(map.at<cv::Vec2f>(0, 2)[0], 0.0f);
    // Such a map scales to the last column and row; the remap holds its neighbours inside.
    std::vector<uint8_t> src(100 * 100 * 3);
    // The product wraps at 256, so neighbouring pixels differ and a wrong neighbour shows in the
    // result.
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> dst(3 * 3, 1);
    // 0.99 scales to column 99, whose right neighbour would be column 100. The remap has to use 99
    // twice instead.
    processInEightBands(src.data(), dst.data(), map.ptr<float>(), 100, 100, 3, 1, 3, 1);
    const float y = map.at<cv::Vec2f>(0, 1)[1] * 100;
    const int iy = static_cast<int>(y);
    // The weight of the upper row. Both horizontal neighbours are the same pixel, so only the
    // vertical blend remains.
    const float b = 1 - y + iy;
    for (int c = 0; c < 3; ++c) {
        const float want = src[(iy * 100 + 99) * 3 + c] * b + src[((iy + 1) * 100 + 99) * 3 + c] * (1 - b);
        EXPECT_NEAR(dst[3 + c], want, 1.0) << c;
    }
    // Wrong matrices write nothing.
    cv::Mat untouched(1, 3, CV_32FC2, cv::Scalar(5, 5));
    // The first call has directions with two channels instead of three, the second a 2 x 2
    // rotation. The marker value 5 has to survive both.
    buildDirectionToFisheyeMap(untouched, cv::Mat(1, 3, CV_32FC2), 50, 50, 200, kLensType, 100, 100, 3, 1, identity);
    buildDirectionToFisheyeMap(untouched, directions, 50, 50, 200, kLensType, 100, 100, 3, 1,
                               cv::Mat::eye(2, 2, CV_32F));
    EXPECT_EQ(untouched.at<cv::Vec2f>(0, 1), cv::Vec2f(5, 5));
}

// The remap against its formula, for a destination of 7 rows (one band does all) and of 320.
TEST(SphereGeometry, EightBandRemapMatchesTheFormulaForAnyRowCount) {
    const int ws = 40, hs = 30, ch = 3;
    std::vector<uint8_t> src(static_cast<size_t>(ws) * hs * ch);
    // The fixed seed makes a failing pixel repeatable.
    cv::RNG rng(3);
    for (uint8_t& v : src) v = static_cast<uint8_t>(rng.uniform(0, 256));
    for (const int rows : {7, 320}) {
        for (const int normalised : {0, 1}) {
            const int cols = 23;
            std::vector<float> map(static_cast<size_t>(rows) * cols * 2);
            for (size_t i = 0; i < map.size(); i += 2) {
                // The range goes below 0 to cover unseen positions and ends at 38.999, so the
                // right neighbour is column 39 at most, the last one.
                map[i] = rng.uniform(-2.0f, ws - 1.001f);
                map[i + 1] = rng.uniform(-2.0f, hs - 1.001f);
                // Normalised maps hold fractions of the image size, and the remap multiplies them
                // back.
                if (normalised) {
                    map[i] /= ws;
                    map[i + 1] /= hs;
                }
            }
            // Position (0, 0) counts as a real one for the remap, unlike in the map builders,
            // where it marks an unseen cell.
            map[0] = map[1] = 0;
            std::vector<uint8_t> dst(static_cast<size_t>(rows) * cols * ch, 99);
            processInEightBands(src.data(), dst.data(), map.data(), ws, hs, cols, rows, ch, normalised);
            for (int i = 0; i < rows * cols; ++i) {
                const float px = map[i * 2] * (normalised ? ws : 1), py = map[i * 2 + 1] * (normalised ? hs : 1);
                for (int c = 0; c < ch; ++c) {
                    uint8_t want = 0;
                    // A negative coordinate gives a black pixel instead of a clamped one.
                    if (px >= 0 && py >= 0) {
                        const int ix = static_cast<int>(px), iy = static_cast<int>(py);
                        // The weights of the left column and the upper row. With fractions 0.25
                        // and 0.5, a is 0.75 and b is 0.5, so the four weights are 0.375, 0.125,
                        // 0.375 and 0.125, which add up to 1. The 0.5 added before truncation
                        // rounds to the nearest level.
                        const float a = 1 - px + ix, b = 1 - py + iy;
                        const auto s = [&](int x, int y) { return src[(static_cast<size_t>(y) * ws + x) * ch + c]; };
                        want = static_cast<uint8_t>(std::trunc(s(ix, iy) * (a * b) + s(ix + 1, iy) * (b - a * b) +
                                                               s(ix, iy + 1) * (a - a * b) +
                                                               s(ix + 1, iy + 1) * (1 - a - b + a * b) + 0.5f));
                    }
                    // The comparison is exact, so regrouping the float terms above could tip a
                    // value lying close to a rounding limit.
                    ASSERT_EQ(dst[static_cast<size_t>(i) * ch + c], want) << rows << " rows, pixel " << i;
                }
            }
            EXPECT_EQ(dst[0], src[0]);  // (0, 0) copies the top-left pixel
        }
    }
}

// Two equal lenses without rotation, circle 190 around (200, 200) in 400 x 400. The code goes
// above the type byte 4: 0 gives 4, and 5 gives 1284.
LensOffset twoLensOffset(int code) {
    LensOffset offset;
    offset.setOffset("2_190_200_200_0_0_0_190_200_200_0_0_0_400_400_" + std::to_string((code << 8) | 4));
    return offset;
}

TEST(LatitudeBand, BandSizesFollowWidthAndLatitude) {
    // No channel of this colour is 0, so a zero in the band can only mean an unseen pixel.
    const cv::Mat src(400, 400, CV_8UC3, cv::Scalar(40, 80, 120));
    std::vector<float> table;
    buildRadiusTable(table, 0.0036f, 4);
    struct Case {
        int width;
        float latitude;
        int rows;
    };
    // The band runs from the latitude to its mirror at 180 minus it, at the scale of the width
    // over 360 degrees. For 1200 and 84.5 that is 11 * 1200 / 360 = 36.67, truncated to 36 rows.
    for (const Case c : {Case{1200, 84.5f, 36}, Case{1200, 80, 66}, Case{2000, 83, 77}}) {
        for (int lens = 0; lens < 2; ++lens) {
            // Starts with the wrong size and type, so the renderer has to allocate the band
            // itself.
            cv::Mat band(3, 3, CV_8UC1, cv::Scalar(9));
            renderLatitudeBand(twoLensOffset(0), src, band, lens, table, 0.0036f, c.width, c.latitude);
            EXPECT_EQ(band.size(), cv::Size(c.width, c.rows));
            EXPECT_EQ(band.type(), CV_8UC3);
            // The seam band lies well inside a 236-degree lens: every pixel is seen.
            EXPECT_EQ(cv::countNonZero(band.reshape(1) == 0), 0) << c.width << " " << c.latitude << " lens " << lens;
        }
    }
}

TEST(BandSampler, MirrorsLensZeroForOffsetCodeFiveOnly) {
    cv::Mat src(400, 400, CV_8UC1);
    // Dark on the left and bright on the right, so that mirroring visibly changes the picture.
    for (int x = 0; x < 400; ++x) src.col(x).setTo(x < 200 ? 30 : 220);
    cv::Mat flipped;
    cv::flip(src, flipped, 1);
    std::vector<float> table;
    buildRadiusTable(table, 0.0036f, 4);
    const auto band = [&](const cv::Mat& image, int lens, int code) {
        cv::Mat out;
        renderLatitudeBand(twoLensOffset(code), image, out, lens, table, 0.0036f, 1200, 80);
        return out;
    };
    const cv::Mat mirrored = band(src, 0, 5);
    // Shows first that the code changes something; otherwise the comparison with the flipped
    // picture could pass for a band that mirroring leaves alone.
    EXPECT_GT(cv::norm(mirrored, band(src, 0, 0), cv::NORM_L1), 0);
    cv::Mat difference;
    // Mirroring inside the sampler has to equal flipping the source first. At 1200 x 66 pixels the
    // limit of one percent allows fewer than 792 larger differences.
    cv::absdiff(mirrored, band(flipped, 0, 0), difference);
    // Truncation may fall either side by one level; larger differences only along the step.
    EXPECT_LT(cv::countNonZero(difference > 1), static_cast<int>(difference.total() / 100));
    // Lens 1 ignores code 5 and lens 0 ignores code 4, both down to the last bit.
    EXPECT_EQ(cv::norm(band(src, 1, 5), band(src, 1, 0), cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(band(src, 0, 4), band(src, 0, 0), cv::NORM_INF), 0);
}

TEST(BandSampler, WindowEdgesThreadsAndUnsupportedInput) {
    std::vector<float> table;
    buildRadiusTable(table, 0.0036f, 4);
    const cv::Mat src(400, 400, CV_8UC3, cv::Scalar(10, 20, 30));
    BandSampler sampler;
    sampler.setOffset(twoLensOffset(0));
    LensOffset reread;
    // The sampler's text has to be readable as an offset again and keep lens 1's circle.
    reread.setOffset(sampler.offsetText());
    float cx = 0, cy = 0, r = 0;
    reread.getScaledLensCircle(cx, cy, r, 1);
    EXPECT_EQ(cv::Vec3f(cx, cy, r), cv::Vec3f(200, 200, 190));
    // Limits given in reverse order are sorted, so 60 becomes the minimum.
    sampler.setLatitudeRange(100, 60);
    EXPECT_EQ(sampler.latitudeMin(), 60);
    sampler.setLongitudeRange(0, 0);
    cv::Mat reference(5, 90, CV_8UC3);
    // One thread gives the reference, and every other count has to match it exactly, because the
    // split into rows must not affect a pixel.
    sampler.setThreadCount(1);
    sampler.sampleBand(src, reference, 1, table, 0.0036f);
    EXPECT_EQ(sampler.longitudeMax(), 360);  // (0, 0) reads as the full turn
    // 64 is more than the five rows, and 0 has to work as well. The fill of 3 would show a row
    // that no thread reached.
    for (const int threads : {2, 8, 64, 0}) {
        cv::Mat band(5, 90, CV_8UC3, cv::Scalar::all(3));
        sampler.setThreadCount(threads);
        sampler.sampleBand(src, band, 1, table, 0.0036f);
        EXPECT_EQ(cv::norm(band, reference, cv::NORM_INF), 0) << threads;
    }
    // The lens's flat colour inside the circle, 0 beyond half the field of view plus 10 degrees.
    EXPECT_LE(cv::norm(cv::Vec3d(reference.at<cv::Vec3b>(2, 45)) - cv::Vec3d(10, 20, 30), cv::NORM_INF), 1);
    sampler.setLatitudeRange(0, 10);
    // The negated identity turns the pole direction around. Latitudes 0 to 10 then lie at least
    // 170 degrees from the axis, past the 128 where drawing stops.
    sampler.setRotation(cv::Mat::eye(3, 3, CV_64F) * -1.0);  // turned away: the pole lies behind the lens
    cv::Mat behind(3, 30, CV_8UC3, cv::Scalar::all(3));
    sampler.sampleBand(src, behind, 0, table, 0.0036f);
    EXPECT_EQ(cv::countNonZero(behind.reshape(1)), 0);

    // A table that stops short leaves the far pixels at 0 instead of reading past it.
    std::vector<float> shortTable(table.begin(), table.begin() + 10000);  // up to 36 degrees
    // An empty matrix takes back the turn set above; without this the pole would stay behind the
    // lens and the first check below would fail.
    sampler.setRotation(cv::Mat());
    sampler.setLatitudeRange(0, 90);
    cv::Mat partial(20, 40, CV_8UC3, cv::Scalar::all(3));
    sampler.sampleBand(src, partial, 0, shortTable, 0.0036f);
    EXPECT_LE(cv::norm(cv::Vec3d(partial.at<cv::Vec3b>(0, 0)) - cv::Vec3d(10, 20, 30), cv::NORM_INF), 1);
    // Row 10 of 20 over 90 degrees lies at about 45, beyond the 36 the short table covers.
    EXPECT_EQ(partial.at<cv::Vec3b>(10, 0), cv::Vec3b(0, 0, 0));

    // A zero or negative step reaches no entry beyond the first: only the pole row (on the lens
    // axis) may be drawn.
    for (const float step : {0.0f, -0.0036f}) {
        cv::Mat none(20, 40, CV_8UC3, cv::Scalar::all(3));
        // The table itself is complete here; only the step is unusable, and it must not lead to an
        // index outside the table.
        sampler.sampleBand(src, none, 0, table, step);
        EXPECT_EQ(cv::countNonZero(none.rowRange(1, 20).reshape(1)), 0) << step;
    }

    // Sources other than 8-bit with 1 or 3 channels leave the band at 0.
    for (const int type : {CV_8UC4, CV_16UC1, CV_32FC3}) {
        // Four channels, 16 bits and floats in turn. The band has the source's type and a fill of
        // 3, so zeros show that it was cleared and not just skipped.
        cv::Mat odd(400, 400, type, cv::Scalar::all(50)), out(4, 8, type, cv::Scalar::all(3));
        sampler.sampleBand(odd, out, 0, table, 0.0036f);
        EXPECT_EQ(cv::countNonZero(out.reshape(1)), 0) << type;
    }
}

}  // namespace
}  // namespace vel

namespace vel {
namespace {

// The map builders describe the same window as the band: sampling the lens through the band
// map gives the band (up to the table's nearest-entry radius and truncation).
TEST(BandSampler, BandMapAndPolarMapPointIntoTheLens) {
    // A smooth pattern between 20 and 180 that changes by at most about 4 levels per pixel, so a
    // small difference in position stays within one grey level.
    cv::Mat src(400, 400, CV_8UC1);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            src.at<uint8_t>(y, x) = static_cast<uint8_t>(100 + 80 * std::sin(x * 0.05) * std::cos(y * 0.04));
    std::vector<float> table;
    buildRadiusTable(table, 0.0036f, 4);
    BandSampler sampler;
    sampler.setOffset(twoLensOffset(0));
    sampler.setLatitudeRange(60, 120);
    sampler.setLongitudeRange(0, 360);
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rotateMatY(90, m);
    // The header only points at the local array; the clone gives the sampler a matrix with its own
    // memory.
    sampler.setRotation(cv::Mat(3, 3, CV_32FC1, m).clone());
    for (int lens = 0; lens < 2; ++lens) {
        cv::Mat band(30, 180, CV_8UC1), map(30, 180, CV_32FC2, cv::Scalar(9, 9));
        // Band and map are built from the same sampler state, so their cells correspond one to
        // one.
        sampler.sampleBand(src, band, lens, table, 0.0036f);
        sampler.buildBandMap(map, lens);
        int seen = 0, close = 0;
        for (int i = 0; i < map.rows; ++i)
            for (int j = 0; j < map.cols; ++j) {
                const cv::Vec2f p = map.at<cv::Vec2f>(i, j);
                // An unseen cell has no source position and must not be sampled.
                if (p == cv::Vec2f(0, 0)) continue;
                cv::Vec<uint8_t, 1> v(uint8_t(0));
                sampleBilinearClamp8U(src, p, v, 1);
                ++seen;
                // One level of tolerance covers the truncation and the table's nearest entry.
                close += std::abs(v[0] - band.at<uint8_t>(i, j)) <= 1;
            }
        // More than half of the 5400 cells have to be seen, or the 99 percent below could be
        // reached by a handful of cells.
        EXPECT_GT(seen, static_cast<int>(map.total() / 2)) << lens;
        EXPECT_GE(close, seen * 99 / 100) << lens;
    }

    // Polar view: the centre looks along the lens axis, the corners lie beyond the outer angle.
    sampler.setRotation(cv::Mat());
    sampler.setLatitudeRange(0, 0);
    for (int lens = 0; lens < 2; ++lens) {
        // An odd size makes pixel (50, 50) the exact centre of the view.
        cv::Mat polar(101, 101, CV_32FC2, cv::Scalar(9, 9));
        sampler.buildPolarMap(polar, lens);
        // The offset's centre 200 is pixel index 199.5.
        const float axisShift = lensPolynomialF(0, 4) * 190 / lensPolynomialF(118, 4);
        // The lens polynomial is not 0 on the axis, so the axis lands beside the circle centre.
        // The shift is that value scaled so that 118 degrees, half the field of view, falls on
        // radius 190. It applies to x only, so y stays at 199.5.
        EXPECT_NEAR(polar.at<cv::Vec2f>(50, 50)[0], (199.5f + axisShift) / 400, 1e-4) << lens;
        EXPECT_NEAR(polar.at<cv::Vec2f>(50, 50)[1], 199.5f / 400, 1e-4) << lens;
        EXPECT_EQ(polar.at<cv::Vec2f>(0, 0), cv::Vec2f(0, 0)) << lens;
        // Forty pixels right of the centre is still inside the lens, unlike the corner.
        EXPECT_NE(polar.at<cv::Vec2f>(50, 90), cv::Vec2f(0, 0)) << lens;
    }
}

}  // namespace
}  // namespace vel
