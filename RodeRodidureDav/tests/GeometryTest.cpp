/*
 * Checks the rotation, sampling, remapping and fisheye projection functions against values worked
 * out by hand, against each other and against OpenCV. Small one-row images with known pixels pin
 * down wrapping, clamping, rounding and channel counts. Larger smooth pictures then compare the
 * parallel remap with cv::remap and with the per-pixel sampler, which ties the fast path to the
 * functions tested before it. The fisheye functions are tested as a pair, by projecting rays to
 * pixels and back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "calibration/Geometry.h"
#include "calibration/LensModel.h"

namespace {

using Mat3 = std::array<float, 9>;

// Nine floats, row by row, the layout that the rotateMat functions change in place.
Mat3 Identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

void ExpectMatNear(const Mat3& expected, const Mat3& actual, float tolerance = 1e-6f) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

// Runs an in-place rotation on its own copy of m, so a start matrix can be reused and calls can be
// nested in an expectation.
template <class Rotate>
Mat3 Rotated(Rotate rotate, float angle, Mat3 m = Identity()) {
    rotate(angle, m.data());
    return m;
}

TEST(GeometryTest, RotationIdentities) {
    const Mat3 start = Rotated(vel::rotateMatX, 33);
    // A full turn must give back the start matrix, here a rotated one so that more than the
    // identity is covered. The next two checks do the same for angles that differ by 360 degrees.
    ExpectMatNear(start, Rotated(vel::rotateMatZ, 360, start));
    ExpectMatNear(Rotated(vel::rotateMatZ, 270), Rotated(vel::rotateMatZ, -90));
    ExpectMatNear(Rotated(vel::rotateMatZ, -90), Rotated(vel::rotateMatZ, -450));
    // The three quarter turns fix the sign convention, which the periodicity checks would not
    // notice. About Y, for example, the z axis (0, 0, 1) goes to (1, 0, 0).
    ExpectMatNear({0, 0, 1, 0, 1, 0, -1, 0, 0}, Rotated(vel::rotateMatY, 90));
    ExpectMatNear({1, 0, 0, 0, 0, -1, 0, 1, 0}, Rotated(vel::rotateMatX, 90));
    ExpectMatNear({0, -1, 0, 1, 0, 0, 0, 0, 1}, Rotated(vel::rotateMatZ, 90));
    // Rotations compose to the right: Y(a), Z(b), X(c) applied in turn give Ry(a)·Rz(b)·Rx(c).
    Mat3 m = Identity();
    vel::rotateMatY(20, m.data());
    vel::rotateMatZ(-35, m.data());
    vel::rotateMatX(50, m.data());
    // Matx33f reads the nine floats row by row as well, so the product can be compared element by
    // element. The three angles differ, so a wrong multiplication order would show.
    const cv::Matx33f expected = cv::Matx33f(Rotated(vel::rotateMatY, 20).data()) *
                                 cv::Matx33f(Rotated(vel::rotateMatZ, -35).data()) *
                                 cv::Matx33f(Rotated(vel::rotateMatX, 50).data());
    ExpectMatNear(Mat3{expected(0, 0), expected(0, 1), expected(0, 2), expected(1, 0), expected(1, 1), expected(1, 2),
                       expected(2, 0), expected(2, 1), expected(2, 2)},
                  m);
}

// A one-row, four-column image with distinct values per channel: pixel i holds 10·(i + 1) + k.
std::vector<float> Row(int channels) {
    std::vector<float> image;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < channels; ++k) image.push_back(10.0f * (i + 1) + k);
    return image;
}

TEST(GeometryTest, WrapAroundSampling) {
    const std::vector<float> image = Row(1);  // 10 20 30 40, one row
    const float w = 4;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, y, expected;
    };
    // A position between two columns mixes them by distance: -0.25 lies a quarter of the way from
    // column 0 back to column 3, giving 0.25 * 40 + 0.75 * 10 = 17.5. In a one-row image both row
    // neighbours are row 0, so y has no influence.
    const Case cases[] = {
        {w - 0.5f, 0, 0.5f * 40 + 0.5f * 10},  // last column and column 0 equally
        {-0.25f, 0, 0.25f * 40 + 0.75f * 10},  // between column w - 1 and column 0
        {-w, 0, 10},                           // wraps to column 0
        {w, 0, 10},
        {2 * w + 1, 3, 20},  // whole turns and any row of a one-row image
        {-1e-9f, 0, 10},     // a tiny negative rounds up to w, which is column 0
        {1.5f, -0.5f, 25},
        {nan, 0, 10},  // not finite: index 0
        {inf, 0, 10},
        {2, -inf, 30},
    };
    for (const Case& c : cases) {
        // Preset to a value no case expects, so a sampler that writes nothing fails.
        float out = -1;
        vel::sampleBilinearWrap(image.data(), c.x, c.y, &out, 4, 1, 1);
        EXPECT_FLOAT_EQ(c.expected, out) << c.x << ", " << c.y;
    }
    // Both axes wrap: below the last row is row 0.
    const float square[4] = {0, 0, 100, 0};  // 2 x 2, pixel (0, 1) is 100
    // Row 1.5 lies halfway between row 1 and, by wrapping, row 0: 0.5 * 100 + 0.5 * 0 = 50.
    float out = -1;
    vel::sampleBilinearWrap(square, 0, 1.5f, &out, 2, 2, 1);
    EXPECT_FLOAT_EQ(50, out);
}

TEST(GeometryTest, EightBitSamplersWriteTheirChannelCounts) {
    std::vector<uint8_t> image;
    // The largest value is 42, so the cast to a byte loses nothing.
    for (float v : Row(3)) image.push_back(static_cast<uint8_t>(v));
    float values[4] = {-1, -1, -1, -1};
    // Halfway between pixels 0 and 1: channel 0 is (10 + 20) / 2 = 15 and channel 2 is (12 + 22) /
    // 2 = 17. The fourth float is there to catch a write past the image's three channels.
    vel::sampleBilinearWrapU8N(image.data(), 0.5f, 0, values, 4, 1, 3, 4);
    EXPECT_FLOAT_EQ(15, values[0]);
    EXPECT_FLOAT_EQ(17, values[2]);
    EXPECT_EQ(-1, values[3]);  // count 4 on three channels writes three
    vel::sampleBilinearWrapU8N(image.data(), 0.5f, 0, values, 4, 1, 3, 1);
    EXPECT_FLOAT_EQ(-1 + 0.0f, values[3]);
    uint8_t bytes[3] = {0, 0, 0};
    // Channel 0 is 0.25 * 10 + 0.75 * 20 = 17.5 and channel 2 is 19.5. The byte version drops the
    // fraction, unlike the parallel remap below, which rounds to nearest.
    vel::sampleBilinearWrapU8ToU8(image.data(), 0.75f, 0, bytes, 4, 1, 3, 3);
    EXPECT_EQ(17, bytes[0]);  // 17.5 truncated
    EXPECT_EQ(19, bytes[2]);
    // Column 3.5 lies between the last pixel and, by wrapping, the first: (40 + 10) / 2 = 25.
    vel::sampleBilinearWrapU8(image.data(), 3.5f, 0, values, 4, 1, 3);
    EXPECT_FLOAT_EQ(25, values[0]);
    // A two-channel table of normalised positions in front of the image.
    const float map[4] = {1.0f, 0.0f, 0.5f, 0.0f};  // 2 x 1 table
    vel::sampleViaMapU8(image.data(), map, 1, 0, values, 4, 1, 2, 1, 3, 1);
    EXPECT_FLOAT_EQ(25, values[0]);  // 0.5 · (w - 1) = 1.5
    // The table itself is interpolated first: halfway between 1.0 and 0.5 is 0.75. With the last
    // argument 0 this is already a pixel position, so the result is 0.25 * 10 + 0.75 * 20.
    vel::sampleViaMapU8N(image.data(), map, 0.5f, 0, values, 4, 1, 2, 1, 3, 2, 0);
    EXPECT_FLOAT_EQ(17.5f, values[0]);  // the table gives 0.75, not normalised: 10 and 20 weighted
    // Table entry 0 holds 1.0, which with normalised positions means 1.0 * (4 - 1) = column 3, the
    // pixel that starts with 40.
    vel::sampleViaMapU8ToU8(image.data(), map, 0, 0, bytes, 4, 1, 2, 1, 3, 1, 1);
    EXPECT_EQ(40, bytes[0]);
}

TEST(GeometryTest, MaxOfFourNeighboursClampsToTheImage) {
    cv::Mat image = (cv::Mat_<uint8_t>(2, 3) << 1, 9, 3, 4, 5, 6);
    uint8_t out = 0;
    // The four neighbours are 1, 9, 4 and 5. The result is their maximum, not a weighted mean.
    vel::sampleMax4U8(image, {0.5f, 0.5f}, &out);
    EXPECT_EQ(9, out);
    vel::sampleMax4U8(image, {10, 10}, &out);
    EXPECT_EQ(6, out);  // beyond the last column and row: the last byte
    // Column -5 is clamped to 0 instead of wrapping, so the neighbours in the last row are 4 and
    // 5.
    vel::sampleMax4U8(image, {-5, 1}, &out);
    EXPECT_EQ(5, out);
    vel::sampleMax4U8(image, {std::nanf(""), 1}, &out);
    EXPECT_EQ(5, out);  // columns 0 and 1 of the last row
    // An empty image must leave the output alone, hence a value that no pixel has.
    out = 77;
    vel::sampleMax4U8(cv::Mat(), {0, 0}, &out);
    EXPECT_EQ(77, out);
}

// A table mapping every pixel to its own position.
std::vector<float> IdentityMap(int w, int h) {
    std::vector<float> map;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            map.push_back(static_cast<float>(x));
            map.push_back(static_cast<float>(y));
        }
    return map;
}

TEST(GeometryTest, ComposingWithTheIdentityCopiesTheSecondMap) {
    const int w = 5, h = 3;
    std::vector<float> b(w * h * 2);
    // An uneven pattern, so that entries taken from a wrong place would differ.
    for (size_t i = 0; i < b.size(); ++i) b[i] = 0.37f * static_cast<float>(i * i % 17);
    const std::unique_ptr<float[]> out = vel::composeMapWrapNew(IdentityMap(w, h).data(), b.data(), w, h, w, h);
    // A comparison of bytes is possible because the identity yields whole positions, where one
    // neighbour has weight 1 and the others 0.
    EXPECT_EQ(0, std::memcmp(b.data(), out.get(), b.size() * sizeof(float)));
    std::vector<float> untouched(4, -1);
    // With a height of 0 there is nothing to compose, and the output must stay as it was.
    vel::composeMapWrap(IdentityMap(w, h).data(), b.data(), untouched.data(), w, 0, w, h);
    EXPECT_EQ(-1, untouched[0]);
}

TEST(GeometryTest, FloatRemapSamplesEveryTablePosition) {
    const std::vector<float> image = Row(1);
    // Three x, y pairs: 0.5 mixes 10 and 20, -1 wraps to the last column, and 3.5 mixes the last
    // and first columns.
    const float map[6] = {0.5f, 0, -1, 0, 3.5f, 0};
    const std::unique_ptr<float[]> out = vel::remapWrapF32New(image.data(), map, 4, 1, 3, 1);
    EXPECT_FLOAT_EQ(15, out[0]);
    EXPECT_FLOAT_EQ(40, out[1]);
    EXPECT_FLOAT_EQ(25, out[2]);
}

TEST(GeometryTest, SixBandsWithTheRemainderInTheLast) {
    vel::detail::RowBand bands[6];
    // Five rows over six bands give a height of 5 / 6 = 0, so the first five bands are empty and
    // the last takes all rows. This is the cut of BandRounding::Down.
    vel::detail::remapBands(5, bands);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bands[i].first, bands[i].last) << i;
    EXPECT_EQ(0, bands[5].first);
    EXPECT_EQ(5, bands[5].last);
    // 20 / 6 = 3 rows per band; the last band starts at 5 * 3 = 15 and takes five rows.
    vel::detail::remapBands(20, bands);
    EXPECT_EQ(3, bands[1].first);
    EXPECT_EQ(6, bands[1].last);
    EXPECT_EQ(15, bands[5].first);
    EXPECT_EQ(20, bands[5].last);
}

// A smooth three-channel picture, so bilinear results differ only by interpolation precision.
cv::Mat SmoothImage(int w, int h) {
    cv::Mat image(h, w, CV_8UC3);
    // The waves fit a whole number of times into the width and height, so the picture stays smooth
    // across the wrapped edges. Amplitudes of at most 120 around 127 keep the values within a
    // byte.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uint8_t>(127 + 120 * std::sin(x * 2 * M_PI / w)),
                          static_cast<uint8_t>(127 + 120 * std::cos(y * 2 * M_PI / h)),
                          static_cast<uint8_t>(127 + 100 * std::sin(2 * M_PI * (2.0 * x / w + 1.0 * y / h))));
    return image;
}

// A turned and shifted table whose positions run past every edge.
cv::Mat TurnedMap(int w, int h, int mapW, int mapH) {
    cv::Mat map(mapH, mapW, CV_32FC2);
    // With a 320 x 160 picture and 300 columns, x starts at -96 and y falls to -76.85 at the end
    // of the first row, so negative positions have to wrap.
    for (int y = 0; y < mapH; ++y)
        for (int x = 0; x < mapW; ++x)
            map.at<cv::Vec2f>(y, x) = cv::Vec2f(static_cast<float>(0.9 * x + 0.2 * y - w * 0.3),
                                                static_cast<float>(-0.15 * x + 1.1 * y - h * 0.2));
    return map;
}

TEST(GeometryTest, ParallelRemapAgreesWithOpenCvWrapRemap) {
    const int w = 320, h = 160;
    const cv::Mat image = SmoothImage(w, h);
    // Five rows are fewer than the six bands, and 181 leaves a remainder: five bands of 30 rows
    // and one of 31.
    for (int mapH : {5, 181}) {
        SCOPED_TRACE(mapH);
        const int mapW = 300;
        const cv::Mat map = TurnedMap(w, h, mapW, mapH);
        cv::Mat expected;
        cv::remap(image, expected, map, cv::Mat(), cv::INTER_LINEAR, cv::BORDER_WRAP);
        cv::Mat ours(mapH, mapW, CV_8UC3, cv::Scalar::all(9));
        vel::remapWrapU8Parallel(image.data, map.ptr<float>(), ours.data, w, h, mapW, mapH, 3, 0);
        double worst = 0;
        // OpenCV evaluates abs(a - b) as one absolute difference. Storing the byte difference in a
        // Mat first would cut negative values to 0 and hide half of the errors. reshape(1) is
        // needed because minMaxLoc wants a single channel.
        cv::minMaxLoc(cv::abs(ours.reshape(1) - expected.reshape(1)), nullptr, &worst);
        EXPECT_LE(worst, 2.0);
        const std::unique_ptr<uint8_t[]> fresh =
            vel::remapWrapU8ParallelNew(image.data, map.ptr<float>(), w, h, mapW, mapH, 3, 0);
        EXPECT_EQ(0, std::memcmp(ours.data, fresh.get(), ours.total() * 3));
        // Each output byte is the per-pixel sampler's value rounded to nearest.
        int differing = 0;
        // This check is exact, with no tolerance as against OpenCV: adding 0.5 before the cast
        // rounds to nearest.
        for (int y = 0; y < mapH; ++y)
            for (int x = 0; x < mapW; ++x) {
                float v[3];
                vel::sampleViaMapU8(image.data, map.ptr<float>(), static_cast<float>(x), static_cast<float>(y), v, w, h,
                                    mapW, mapH, 3, 0);
                for (int k = 0; k < 3; ++k)
                    differing += static_cast<uint8_t>(v[k] + 0.5f) != ours.at<cv::Vec3b>(y, x)[k];
            }
        EXPECT_EQ(0, differing);
        // The same table in fractions of (w - 1, h - 1).
        cv::Mat fractions;
        // The scalar scales each channel by its own factor, x by 1 / 319 and y by 1 / 159.
        cv::multiply(map, cv::Scalar(1.0 / (w - 1), 1.0 / (h - 1)), fractions);
        const std::unique_ptr<uint8_t[]> normalised =
            vel::remapWrapU8ParallelNew(image.data, fractions.ptr<float>(), w, h, mapW, mapH, 3, 1);
        // This Mat only wraps the memory owned by normalised, which therefore has to outlive it.
        cv::Mat fromFractions(mapH, mapW, CV_8UC3, normalised.get());
        cv::minMaxLoc(cv::abs(fromFractions.reshape(1) - expected.reshape(1)), nullptr, &worst);
        EXPECT_LE(worst, 2.0);
    }
}

TEST(GeometryTest, ParallelRemapReadsIndexZeroForNonFinitePositions) {
    const cv::Mat image = SmoothImage(16, 8);
    // Three pairs: NaN reads column 0 of row 3, and infinity reads row 0 of column 2. The last
    // pair is finite but huge; the call has to cope with it, though its output is not compared.
    std::vector<float> map = {std::nanf(""), 3, 2, std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    const std::unique_ptr<uint8_t[]> out = vel::remapWrapU8ParallelNew(image.data, map.data(), 16, 8, 3, 1, 3, 0);
    EXPECT_EQ(image.at<cv::Vec3b>(3, 0)[0], out[0]);
    EXPECT_EQ(image.at<cv::Vec3b>(0, 2)[1], out[4]);
    // A two-channel image read and written with the smaller of the two counts.
    const std::unique_ptr<uint8_t[]> narrow =
        vel::remapWrapU8ParallelNNew(image.data, IdentityMap(4, 2).data(), 16, 8, 4, 2, 3, 4, 0);
    // The counts passed are 3 and 4, so three channels are written per pixel. Pixel 1 then starts
    // at byte 3 in both buffers; with a stride of four it would start at byte 4.
    EXPECT_EQ(image.data[3], narrow[3]);
}

TEST(GeometryTest, FisheyeRayAndPixelRoundTrip) {
    const cv::Mat identity = cv::Mat::eye(3, 3, CV_32F);
    // 1028 is 4 << 8 | 4, so a value with more than the low byte set is covered too.
    for (int lensType : {4, 13, 12, 1028}) {
        const float fov = static_cast<float>(vel::getLensFov(lensType));
        // From 1 degree: rows with a negative constant term have no angle for the axis itself.
        for (float theta = 1; theta < fov * 0.5f; theta += 7.3f)
            for (float phi : {0.0f, 1.0f, 2.5f, -2.0f}) {
                const float t = theta * static_cast<float>(M_PI) / 180;
                const cv::Point3f ray(std::sin(t) * std::cos(phi), std::sin(t) * std::sin(phi), std::cos(t));
                // The ray is scaled by 3 to show that its length does not matter; the way back
                // must give the unit ray.
                const cv::Point2f pixel = vel::fisheyeRayToPixel(ray * 3, 760, 755, 750, fov, lensType);
                const cv::Point3f back = vel::fisheyePixelToRay(pixel, 760, 755, 750, identity, fov, lensType);
                EXPECT_NEAR(0, cv::norm(back - ray), 1e-4) << lensType << " " << theta << " " << phi;
            }
        // The circle's edge is half the field of view.
        const cv::Point2f edge = vel::fisheyeRayToPixel({std::sin(fov * 0.5f * static_cast<float>(M_PI) / 180), 0,
                                                         std::cos(fov * 0.5f * static_cast<float>(M_PI) / 180)},
                                                        760, 755, 750, fov, lensType);
        // Azimuth 0 points along x, so the ray at half the field of view must land at centre plus
        // radius, 760 + 750 = 1510.
        EXPECT_NEAR(760 + 750, edge.x, 1e-2) << lensType;
    }
    // Beyond the circle there is no angle: -1 degree is used.
    const cv::Point3f outside = vel::fisheyePixelToRay({760 + 5000, 755}, 760, 755, 750, identity, 210, 13);
    const float minusOne = -static_cast<float>(M_PI) / 180;
    // The point is 5000 pixels from the centre of a circle of radius 750. The ray for -1 degree
    // has x = sin(-1 degree), about -0.0175, and z close to 1.
    EXPECT_NEAR(std::sin(minusOne), outside.x, 1e-6);
    EXPECT_NEAR(std::cos(minusOne), outside.z, 1e-6);
    // The rotation turns the ray.
    cv::Mat turn = cv::Mat::eye(3, 3, CV_32F);
    vel::rotateMatY(90, turn.ptr<float>());
    // The centre pixel gives the axis (0, 0, 1), which the quarter turn about Y takes to (1, 0,
    // 0).
    const cv::Point3f centre = vel::fisheyePixelToRay({760, 755}, 760, 755, 750, turn, 170, 3);  // P(0) = 0
    EXPECT_NEAR(1, centre.x, 1e-5);
    EXPECT_NEAR(0, centre.z, 1e-5);
}

}  // namespace
