/*
 * Checks the samplers and the parallel remaps against a second, scalar statement of the same rule.
 * Table samplers are compared with refSample, named samplers with their table slot, and remaps
 * with refSample again under each SIMD body the processor offers. Further tests pin down edge
 * values by hand, skipped pixels, resampled maps, row bands and refused calls. The last test
 * compares the bodies with each other byte by byte. Since remap results are compared exactly,
 * refSample has to keep the sampler's order of float operations.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "ForcedSimdBody.h"
#include "LoadedLibraries.h"
#include "knife/SimdDispatch.h"
#include "remap/ParallelRemap.h"
#include "remap/PixelSampler.h"

namespace {

using knife::SimdBody;
using knife::SimdDispatch;

const float kNaN = std::numeric_limits<float>::quiet_NaN();

using ForcedBody = vel_testing::ForcedSimdBody;

// The sampler rule written out once more, step by step, as the reference for every member.
struct RefAxis {
    // The coordinate after clamping or wrapping; the blend weights come from this value and k0.
    float v;
    int k0, k1;
};

// Brings one coordinate onto an axis of n pixels and picks its two neighbours. The result has v in
// [0, n - 1] when clamped and in [0, n) when wrapped, so k0 and k1 are valid indices for any
// input, provided n is at least 1.
RefAxis refAxis(float v, int n, bool wrap) {
    if (!wrap) {
        // Negated so that a NaN, which fails every comparison, also takes the last index; written
        // as v >= n - 1 it would let NaN through to the cast.
        if (!(v < static_cast<float>(n - 1))) v = static_cast<float>(n - 1);
        if (v <= 0) v = 0;
        const int k0 = static_cast<int>(v);
        // On the last index both neighbours are the same pixel, so the blend never reads past the
        // edge.
        return {v, k0, std::min(k0 + 1, n - 1)};
    }
    // With n = 100, -0.5 becomes 99.5 and 250.25 becomes 50.25. Two inputs land on 100 itself:
    // -100, whose remainder is zero, and -1e-7, which is lost when 100 is added in single
    // precision.
    if (v < 0)
        v = fmodf(v, static_cast<float>(n)) + static_cast<float>(n);
    else if (v >= static_cast<float>(n))
        v = fmodf(v, static_cast<float>(n));
    if (!(v >= 0 && v < static_cast<float>(n))) v = 0;  // landed on n, or not finite: index 0
    const int k0 = static_cast<int>(v);
    // The neighbour of the last index is index 0, which joins the two ends of the axis.
    return {v, k0, k0 + 1 < n ? k0 + 1 : 0};
}

// Computes what a sampler should leave in its output. The output comes in by value and is
// returned, so elements at or beyond `channels` keep what the caller passed, just as a sampler
// leaves them untouched.
template <class T, int N>
cv::Vec<T, N> refSample(const cv::Mat& src, cv::Vec2f p, int slot, cv::Vec<T, N> out, int channels) {
    // Decodes the slot number. Slot 6 gives 6 % 4 = 2, so x wraps; 6 % 2 = 0, so y clamps; and 6
    // >= 4, so the point is normalised.
    const bool wrapX = slot % 4 >= 2, wrapY = slot % 2 == 1, normalised = slot >= 4;
    float x = p[0], y = p[1];
    if (normalised) {
        x = x * static_cast<float>(src.cols - 1);
        y = y * static_cast<float>(src.rows - 1);
    }
    const RefAxis ax = refAxis(x, src.cols, wrapX), ay = refAxis(y, src.rows, wrapY);
    const auto px = [&](int r, int c) { return src.at<cv::Vec<T, N>>(r, c); };
    // The first digit is the column neighbour and the second the row neighbour: p10 is right of
    // p00, p01 is below it.
    const cv::Vec<T, N> p00 = px(ay.k0, ax.k0), p10 = px(ay.k0, ax.k1), p01 = px(ay.k1, ax.k0), p11 = px(ay.k1, ax.k1);
    // The parts a and b belong to the left column and upper row. For the point (10.25, 3.75), a =
    // 0.75 and b = 0.25, giving weights 0.1875, 0.0625, 0.5625 and 0.1875, which sum to 1.
    const float a = 1 - ax.v + static_cast<float>(ax.k0), b = 1 - ay.v + static_cast<float>(ay.k0);
    const float w00 = a * b, w10 = b - w00, w01 = a - w00, w11 = 1 - a - b + w00;
    for (int c = 0; c < channels && c < N; ++c) {
        // The additions run in the sampler's order. Another grouping could round differently and
        // fail the byte comparisons, or tip a truncated integer to its neighbour.
        const float s =
            ((w00 * static_cast<float>(p00[c]) + w10 * static_cast<float>(p10[c])) + w01 * static_cast<float>(p01[c])) +
            w11 * static_cast<float>(p11[c]);
        out[c] = static_cast<T>(s);
    }
    return out;
}

// Fills an image from a fixed seed, so that a failure repeats on the next run. The upper bound is
// exclusive for integer types, hence 256, 65536 and 32768; float images include negative values.
template <class T, int N>
cv::Mat randomImage(int rows, int cols, uint64_t seed) {
    cv::Mat m(rows, cols, CV_MAKETYPE(cv::DataType<T>::depth, N));
    cv::RNG rng(seed);
    if (m.depth() == CV_32F)
        rng.fill(m, cv::RNG::UNIFORM, -50.0, 300.0);
    else if (m.depth() == CV_16S)
        rng.fill(m, cv::RNG::UNIFORM, -32768, 32768);
    else
        rng.fill(m, cv::RNG::UNIFORM, 0, m.depth() == CV_16U ? 65536 : 256);
    return m;
}

// Points that exercise every branch of both rules on a 100 x 7 source, pixel and normalised.
std::vector<cv::Vec2f> edgePoints() {
    const float w = 100, h = 7;
    // Holds 19 chosen points. Among them are NaN and infinity on either axis or in either
    // direction, exact negative multiples of the size, a tiny negative that rounds up to the size,
    // and points with just one zero coordinate, which a remap must still sample.
    std::vector<cv::Vec2f> p = {{10.5f, 2.0f},
                                {10.25f, 3.75f},
                                {-3.2f, 1.5f},
                                {w + 7, 2.5f},
                                {kNaN, 1.0f},
                                {2.5f, kNaN},
                                {-0.5f, 0.5f},
                                {250.25f, -2.5f},
                                {-w, -h},
                                {-1e-7f, -1e-7f},
                                {99.5f, 6.5f},
                                {1.0f, 1.0f},
                                {0.5f, 0.5f},
                                {0.0f, 0.5f},
                                {0.5f, 0.0f},
                                {w - 1, h - 1},
                                {std::numeric_limits<float>::infinity(), 3.0f},
                                {-std::numeric_limits<float>::infinity(), -1e30f},
                                {1e30f, 3.3f}};
    // Pixel points reach well beyond both ends of each axis; the second loop stays near 0 .. 1 so
    // that normalised slots get points inside the image too.
    cv::RNG rng(5);
    for (int i = 0; i < 200; ++i) p.push_back({rng.uniform(-1.5f * w, 2.5f * w), rng.uniform(-2.5f * h, 3.5f * h)});
    for (int i = 0; i < 100; ++i) p.push_back({rng.uniform(-0.5f, 1.5f), rng.uniform(-0.5f, 1.5f)});
    return p;
}

using AnyRemap = std::function<void(const cv::Mat&, cv::Mat&, const cv::Mat&, const cv::Mat*, int, int, int)>;

// Tests one pixel type in up to three stages per slot: table against reference, named functions
// against the table, then the remap against the reference. `named` pairs a slot number with the
// function expected to equal it. An empty `remap` ends the slot after the second stage.
template <class T, int N>
void checkFamily(
    const std::string& name, const AnyRemap& remap, bool hasMask,
    const std::vector<std::pair<int, void (*)(const cv::Mat&, const cv::Vec2f&, cv::Vec<T, N>&, int)>>& named) {
    SCOPED_TRACE(name);
    const cv::Mat src = randomImage<T, N>(7, 100, 11);
    const auto table = vel::makeSamplerTable<T, N>();
    const std::vector<cv::Vec2f> points = edgePoints();
    // A known starting value makes an element that was wrongly written or wrongly left alone show
    // up in the comparison.
    cv::Vec<T, N> fill;
    for (int c = 0; c < N; ++c) fill[c] = static_cast<T>(77);

    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        for (const cv::Vec2f& p : points) {
            cv::Vec<T, N> got = fill;
            table[slot](src, p, got, N);
            const cv::Vec<T, N> want = refSample<T, N>(src, p, slot, fill, N);
            // Compares by value, so 0 and -0 count as equal, and accepts NaN on both sides. The
            // unary plus prints 8-bit elements as numbers instead of characters.
            for (int c = 0; c < N; ++c)
                if (!(got[c] == want[c]) &&
                    !(std::isnan(static_cast<double>(got[c])) && std::isnan(static_cast<double>(want[c]))))
                    ADD_FAILURE() << "point " << p << " channel " << c << ": " << +got[c] << " != " << +want[c];
        }
        for (const auto& [namedSlot, function] : named) {
            if (namedSlot != slot) continue;
            for (const cv::Vec2f& p : points) {
                cv::Vec<T, N> got = fill, want = fill;
                function(src, p, got, N);
                table[slot](src, p, want, N);
                EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << p;
            }
        }
        if (!remap) continue;

        // The same points through a remap, one map row per 50 points, with and without a mask.
        const int cols = 50, rows = static_cast<int>(points.size() + cols - 1) / cols;
        // The 31 cells left over stay (0, 0), so they also check that pixels without a source keep
        // their old value.
        cv::Mat map(rows, cols, CV_32FC2, cv::Scalar(0, 0));
        for (size_t i = 0; i < points.size(); ++i)
            map.at<cv::Vec2f>(static_cast<int>(i) / cols, static_cast<int>(i) % cols) = points[i];
        cv::Mat mask(rows, cols, CV_8UC1, cv::Scalar(1));
        // Cell (0, 1) holds the point (10.25, 3.75), which would otherwise be sampled, so only the
        // mask can account for its being skipped.
        mask.at<uint8_t>(0, 1) = 0;
        for (const SimdBody body : SimdDispatch::Available()) {
            SCOPED_TRACE(SimdDispatch::Name(body));
            // Must come before the remap call, because a remap picks its vector body when it
            // starts.
            const ForcedBody forced(body);
            for (const bool masked : {false, true}) {
                if (masked && !hasMask) continue;
                cv::Mat dst(rows, cols, src.type(), cv::Scalar::all(77));
                // Splits the slot back into border code and coordinate code. Eight threads for 7
                // rows give bands of one row, fewer bands than threads.
                remap(src, dst, map, masked ? &mask : nullptr, slot % 4, slot / 4, 8);
                for (int i = 0; i < rows; ++i)
                    for (int j = 0; j < cols; ++j) {
                        const cv::Vec2f p = map.at<cv::Vec2f>(i, j);
                        const bool skip = (p[0] == 0 && p[1] == 0) || (masked && mask.at<uint8_t>(i, j) == 0);
                        const cv::Vec<T, N> want = skip ? fill : refSample<T, N>(src, p, slot, fill, N);
                        const cv::Vec<T, N> got = dst.at<cv::Vec<T, N>>(i, j);
                        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "masked " << masked << " point " << p;
                    }
            }
        }
    }
}

// Adapts an unmasked remap to the common signature and ignores the mask pointer. Pass hasMask =
// false with it, or the masked round would expect a skipped pixel that the remap writes.
template <void (*F)(const cv::Mat&, cv::Mat&, const cv::Mat&, int, int, int)>
AnyRemap plain() {
    return [](const cv::Mat& s, cv::Mat& d, const cv::Mat& m, const cv::Mat*, int b, int c, int t) {
        F(s, d, m, b, c, t);
    };
}

template <void (*F)(const cv::Mat&, cv::Mat&, const cv::Mat&, const cv::Mat&, int, int, int)>
AnyRemap masked() {
    return [](const cv::Mat& s, cv::Mat& d, const cv::Mat& m, const cv::Mat* mask, int b, int c, int t) {
        // Without a mask from the caller, a mask full of 255 stands in, which skips nothing.
        // Together with the mask of ones in checkFamily it shows that any nonzero byte counts as
        // set.
        const cv::Mat all(d.rows, d.cols, CV_8UC1, cv::Scalar(255));
        F(s, d, m, mask ? *mask : all, b, c, t);
    };
}

// The samplers and remaps take the SIMD switch alone of the utility library: no FFmpeg comes with it.
TEST(PixelSamplerFamily, LinksNoFFmpegLibrary) {
    EXPECT_EQ(vel_testing::LoadedFFmpegLibraries(), std::vector<std::string>{});
}

// The number beside each function is its slot: 2 wraps columns in pixels, 4 clamps normalised
// points, 6 wraps columns of normalised points. A new named sampler is covered only once it is
// listed here with its slot.
TEST(PixelSamplerFamily, EveryTableSlotRemapAndNamedMemberFollowsTheRule) {
    checkFamily<uint8_t, 1>("8UC1", plain<vel::remapParallel8U>(), false,
                            {{2, vel::sampleBilinearWrapX8U}, {4, vel::sampleBilinearClamp8U}});
    checkFamily<uint8_t, 3>("8UC3 plain", plain<vel::remapParallel8UC3>(), false,
                            {{2, vel::sampleBilinearWrapX8UC3}, {4, vel::sampleBilinearClamp8UC3}});
    checkFamily<uint8_t, 3>("8UC3 masked", masked<vel::remapParallelMasked8UC3>(), true, {});
    checkFamily<uint16_t, 1>("16UC1", masked<vel::remapParallelMasked16UC1>(), true, {});
    checkFamily<float, 1>(
        "32FC1", plain<vel::remapParallel32FC1>(), false,
        {{0, vel::sampleBilinearClamp32F}, {1, vel::sampleBilinearWrapY32F}, {2, vel::sampleBilinearWrapX32F}});
    checkFamily<float, 2>(
        "32FC2", plain<vel::remapParallel32FC2>(), false,
        {{0, vel::sampleMapClamp}, {1, vel::sampleMapWrapY}, {2, vel::sampleMapWrapX}, {6, vel::sampleMapWrapXNorm}});
    checkFamily<float, 3>("32FC3", plain<vel::remapParallel32FC3>(), false,
                          {{2, vel::sampleBilinearWrapX32FC3}, {6, vel::sampleBilinearWrapXNorm32FC3}});
    // With no remap given for this pixel type, only the table and the named functions are checked.
    checkFamily<uint8_t, 2>("8UC2", nullptr, false,
                            {{2, vel::sampleBilinearWrapX8UC2}, {4, vel::sampleBilinearNormClamp8UC2}});
    checkFamily<int16_t, 1>("16SC1", nullptr, false, {{4, vel::sampleBilinearNormClamp16S}});
}

// The edge values on a float ramp whose value is the column index, so each case reads plainly.
TEST(PixelSamplerFamily, EdgesOfClampWrapAndNormalisedPoints) {
    cv::Mat ramp(3, 100, CV_32FC1);
    for (int c = 0; c < 100; ++c) ramp.col(c).setTo(c);
    const auto table = vel::makeSamplerTable<float, 1>();
    struct Case {
        int slot;
        cv::Vec2f point;
        float value;
    };
    // In slot 2, x = -0.5 wraps to 99.5 and blends columns 99 and 0, so the ramp gives 99 / 2 =
    // 49.5. In slots 4 and 6, x = 1 scales to 99 before the border rule, so even the wrapping slot
    // reads the last column.
    const Case cases[] = {
        {0, {10.5f, 1}, 10.5f},   {0, {-3.2f, 1}, 0},        {0, {107, 1}, 99},     {0, {kNaN, 1}, 99},
        {2, {-0.5f, 1}, 49.5f},   {2, {250.25f, 1}, 50.25f}, {2, {-100, 1}, 0},     {2, {-1e-7f, 1}, 0},
        {2, {kNaN, 1}, 0},        {2, {99.5f, 1}, 49.5f},    {4, {1.0f, 0.5f}, 99}, {6, {1.0f, 0.5f}, 99},
        {4, {0.5f, 0.5f}, 49.5f}, {2, {100.25f, 1}, 0.25f},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a sampler that writes nothing fails.
        cv::Vec<float, 1> out(-1.0f);
        table[c.slot](ramp, c.point, out, 1);
        EXPECT_FLOAT_EQ(out[0], c.value) << "slot " << c.slot << " point " << c.point;
    }
    // Integer pixels truncate: halfway between 10 and 11 stores 10.
    cv::Mat bytes(2, 2, CV_8UC1);
    bytes.setTo(10);
    bytes.col(1).setTo(11);
    cv::Vec<uint8_t, 1> b(uint8_t(0));
    vel::sampleBilinearWrapX8U(bytes, {0.5f, 0}, b, 1);
    EXPECT_EQ(b[0], 10);
    cv::Mat floats;
    bytes.convertTo(floats, CV_32F);
    cv::Vec<float, 1> f(0.0f);
    vel::sampleBilinearWrapX32F(floats, {0.5f, 0}, f, 1);
    EXPECT_EQ(f[0], 10.5f);
    // Normalised (0.5, 0.5) on a 3 x 3 picture reads the centre pixel exactly.
    cv::Mat small = (cv::Mat_<uint8_t>(3, 3) << 1, 2, 3, 4, 200, 6, 7, 8, 9);
    // The point scales to 0.5 · 2 = 1 on both axes, which puts the whole weight on the pixel
    // holding 200.
    vel::sampleBilinearClamp8U(small, {0.5f, 0.5f}, b, 1);
    EXPECT_EQ(b[0], 200);
}

TEST(PixelSamplerFamily, ChannelCountBelowThePixelWritesOnlyTheFirstElements) {
    cv::Mat src(4, 4, CV_8UC3, cv::Scalar(10, 20, 30));
    cv::Vec3b out(1, 2, 3);
    // The same `out` runs through the whole test: each call may change only the channels it was
    // given, so the 3 in the last element must survive to the end.
    vel::sampleBilinearWrapX8UC3(src, {1.5f, 1.5f}, out, 1);
    EXPECT_EQ(out, cv::Vec3b(10, 2, 3));
    vel::sampleBilinearClamp8UC3(src, {0.5f, 0.5f}, out, 2);
    EXPECT_EQ(out, cv::Vec3b(10, 20, 3));
    vel::sampleBilinearClamp8UC3(src, {0.5f, 0.5f}, out, 0);
    EXPECT_EQ(out, cv::Vec3b(10, 20, 3));
    cv::Vec3f f(-1, -1, -1);
    cv::Mat srcF;
    src.convertTo(srcF, CV_32F);
    // Row 3.5 lies beyond the last row and clamps to 3; the third float must stay -1.
    vel::sampleBilinearWrapX32FC3(srcF, {0.25f, 3.5f}, f, 2);
    EXPECT_EQ(f, cv::Vec3f(10, 20, -1));
    // An empty source writes nothing.
    vel::sampleBilinearWrapX8UC3(cv::Mat(), {0, 0}, out, 3);
    EXPECT_EQ(out, cv::Vec3b(10, 20, 3));
}

// Each remap test runs once with every body the processor has forced.
class ParallelRemap : public ::testing::TestWithParam<SimdBody> {
protected:
    // Confirms that the requested body is really in force. A fatal failure here keeps the test
    // body from running, so no result is credited to the wrong body.
    void SetUp() override { ASSERT_EQ(forced_.taken(), GetParam()); }

private:
    // GoogleTest builds a new fixture for each test, so the body is forced before SetUp and the
    // object lives until the test ends.
    const ForcedBody forced_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Bodies, ParallelRemap, ::testing::ValuesIn(SimdDispatch::Available()),
                         [](const auto& info) { return std::string(SimdDispatch::Name(info.param)); });

TEST_P(ParallelRemap, ZeroPointsAreSkippedInEveryConventionButHalfPointsAreSampled) {
    const cv::Mat src = randomImage<uint8_t, 1>(9, 9, 3);
    cv::Mat map(1, 3, CV_32FC2);
    map.at<cv::Vec2f>(0, 0) = {0, 0};
    map.at<cv::Vec2f>(0, 1) = {0, 0.5f};
    // Negative zero equals zero but has its sign bit set, so a skip test on raw bits would wrongly
    // sample this pixel.
    map.at<cv::Vec2f>(0, 2) = {-0.0f, 0.0f};
    for (int slot = 0; slot < 8; ++slot) {
        cv::Mat dst(1, 3, CV_8UC1, cv::Scalar(77));
        // The zero point is skipped in normalised slots as well, although there it would name the
        // top left pixel.
        vel::remapParallel8U(src, dst, map, slot % 4, slot / 4, 8);
        EXPECT_EQ(dst.at<uint8_t>(0, 0), 77) << slot;
        EXPECT_EQ(dst.at<uint8_t>(0, 2), 77) << slot;
        const uint8_t want = refSample<uint8_t, 1>(src, {0, 0.5f}, slot, cv::Vec<uint8_t, 1>(uint8_t(0)), 1)[0];
        EXPECT_EQ(dst.at<uint8_t>(0, 1), want) << slot;
    }
}

// A map of half the destination's size is sampled at (j / 2, i / 2), its columns wrapping, so the
// last destination column blends the map's last and first column.
TEST_P(ParallelRemap, SmallerMapIsResampledWithWrappingColumns) {
    const cv::Mat src = randomImage<float, 1>(40, 60, 9);
    cv::Mat map(5, 8, CV_32FC2);
    cv::RNG rng(2);
    // The lower bound of 0.5 keeps the random entries away from the point that means "no source".
    rng.fill(map, cv::RNG::UNIFORM, 0.5, 38.0);
    // These two entries lie at the ends of row 2 and differ widely, so wrapping shows: destination
    // column 15 reads map column 7.5 and gets (1 + 55) / 2 = 28, where clamping would give 1.
    map.at<cv::Vec2f>(2, 7) = {1.0f, 50.0f};
    map.at<cv::Vec2f>(2, 0) = {55.0f, 3.0f};
    cv::Mat dst(10, 16, CV_32FC1, cv::Scalar(0));
    vel::remapParallel32FC1(src, dst, map, 0, 0, 8);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 16; ++j) {
            // Two samplings follow each other: the map always by slot 2, whatever codes the call
            // passes, then the source by slot 0. Destination row 9 reads map row 4.5, which clamps
            // to 4.
            const cv::Vec2f p = refSample<float, 2>(map, {j * 0.5f, i * 0.5f}, 2, cv::Vec2f(0, 0), 2);
            const float want = refSample<float, 1>(src, p, 0, cv::Vec<float, 1>(0.0f), 1)[0];
            ASSERT_EQ(dst.at<float>(i, j), want) << i << "," << j;
        }
    const cv::Vec2f edge = refSample<float, 2>(map, {7.5f, 2.0f}, 2, cv::Vec2f(0, 0), 2);
    EXPECT_FLOAT_EQ(edge[0], 28.0f);  // half of column 7 (1.0) and half of column 0 (55.0)
}

// Every row and column is written once whatever the thread count, also across the column
// tiles of wide rows.
TEST_P(ParallelRemap, RowBandsCoverEveryRowForAnyThreadCount) {
    const cv::Mat src = randomImage<uint8_t, 3>(30, 40, 4);
    for (const int cols : {17, 1100}) {
        // The counts give uneven and empty bands: 10 rows on 8 threads make bands of 2, so five
        // bands do all the work, and on 3 threads the bands hold 4, 4 and 2 rows.
        for (const int rows : {10, 5, 0, 1, 33}) {
            cv::Mat map(std::max(rows, 1), cols, CV_32FC2);  // a map is never empty
            cv::RNG(rows).fill(map, cv::RNG::UNIFORM, 0.0, 29.0);
            // Reference and result start from the same value, so a row that a band misses keeps
            // its ones and differs.
            cv::Mat reference(rows, cols, CV_8UC3, cv::Scalar::all(1));
            vel::remapParallel8UC3(src, reference, map, 3, 0, 1);
            // 64 exceeds every row count here, and 0 has to behave as one band.
            for (const int threads : {8, 3, 64, 0}) {
                cv::Mat dst(rows, cols, CV_8UC3, cv::Scalar::all(1));
                vel::remapParallel8UC3(src, dst, map, 3, 0, threads);
                EXPECT_EQ(cv::norm(dst, reference, cv::NORM_INF), 0) << rows << " rows, " << threads << " threads";
            }
            // Agreement between thread counts alone would not reveal an error they share, so the
            // one-band result is checked against the rule too.
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < cols; ++j) {
                    const cv::Vec3b want =
                        refSample<uint8_t, 3>(src, map.at<cv::Vec2f>(i, j), 3, cv::Vec3b(1, 1, 1), 3);
                    ASSERT_EQ(reference.at<cv::Vec3b>(i, j), want) << i << "," << j;
                }
        }
    }
}

// Sources too small for a four-element read anywhere are read element by element.
TEST_P(ParallelRemap, OnePixelSourcesStayInsideTheirBuffer) {
    const cv::Mat bytes(1, 1, CV_8UC3, cv::Scalar(7, 8, 9));
    const cv::Mat floats(1, 1, CV_32FC3, cv::Scalar(0.5, 1.5, 2.5));
    // On a single pixel all four neighbours are that pixel. Wrapped, the weights 0.1875, 0.0625,
    // 0.5625 and 0.1875 sum to exactly 1, so even the truncated bytes come back unchanged.
    const cv::Mat map(2, 3, CV_32FC2, cv::Scalar(0.25, 0.75));
    for (int slot = 0; slot < 8; ++slot) {
        cv::Mat b(2, 3, CV_8UC3, cv::Scalar::all(0)), f(2, 3, CV_32FC3, cv::Scalar::all(0));
        vel::remapParallel8UC3(bytes, b, map, slot % 4, slot / 4, 4);
        vel::remapParallel32FC3(floats, f, map, slot % 4, slot / 4, 4);
        EXPECT_EQ(b.at<cv::Vec3b>(1, 2), cv::Vec3b(7, 8, 9)) << slot;
        EXPECT_EQ(f.at<cv::Vec3f>(1, 2), cv::Vec3f(0.5f, 1.5f, 2.5f)) << slot;
    }
}

TEST_P(ParallelRemap, RefusedCallsLeaveTheDestinationAlone) {
    const cv::Mat src8 = randomImage<uint8_t, 1>(8, 8, 1);
    const cv::Mat map(4, 4, CV_32FC2, cv::Scalar(2.5, 3.5));
    struct Case {
        const char* what;
        std::function<void(cv::Mat&)> call;
        int dstType;
    };
    // Each case spoils one argument and keeps the others valid, so a refusal can be traced to that
    // argument.
    const Case cases[] = {
        {"three-channel source", [&](cv::Mat& d) { vel::remapParallel8U(cv::Mat(8, 8, CV_8UC3), d, map, 0, 0, 2); },
         CV_8UC1},
        {"float destination", [&](cv::Mat& d) { vel::remapParallel8U(src8, d, map, 0, 0, 2); }, CV_32FC1},
        {"empty map", [&](cv::Mat& d) { vel::remapParallel8U(src8, d, cv::Mat(), 0, 0, 2); }, CV_8UC1},
        {"one-channel map", [&](cv::Mat& d) { vel::remapParallel8U(src8, d, cv::Mat(4, 4, CV_32FC1), 0, 0, 2); },
         CV_8UC1},
        {"border code 4", [&](cv::Mat& d) { vel::remapParallel8U(src8, d, map, 4, 0, 2); }, CV_8UC1},
        {"coordinate code -1", [&](cv::Mat& d) { vel::remapParallel8U(src8, d, map, 0, -1, 2); }, CV_8UC1},
        {"empty source", [&](cv::Mat& d) { vel::remapParallel8U(cv::Mat(0, 0, CV_8UC1), d, map, 0, 0, 2); }, CV_8UC1},
        {"small mask",
         [&](cv::Mat& d) {
             // The source value 9 differs from the destination's 5, so a call that went ahead
             // would be noticed.
             vel::remapParallelMasked16UC1(cv::Mat(8, 8, CV_16UC1, cv::Scalar(9)), d, map,
                                           cv::Mat(3, 4, CV_8UC1, cv::Scalar(1)), 0, 0, 2);
         },
         CV_16UC1},
    };
    for (const Case& c : cases) {
        cv::Mat dst(4, 4, c.dstType, cv::Scalar::all(5));
        c.call(dst);
        EXPECT_EQ(cv::countNonZero(dst.reshape(1) != 5), 0) << c.what;
    }
}

// Every body writes the portable body's bytes for every pixel type and slot: on sources with a
// row step beyond their pixels, with rows longer than a column tile, with points anywhere (outside
// the image, not finite, the "no source" point) and with a map smaller than the destination.
TEST(ParallelRemapBodies, EveryBodyWritesThePortableBodysBytes) {
    using Plain = void (*)(const cv::Mat&, cv::Mat&, const cv::Mat&, int, int, int);
    using Masked = void (*)(const cv::Mat&, cv::Mat&, const cv::Mat&, const cv::Mat&, int, int, int);
    // Each entry sets either `plain` or `masked` and leaves the other null; `run` below chooses by
    // that.
    const struct {
        const char* name;
        int type;
        Plain plain;
        Masked masked;
    } remaps[] = {
        {"8UC1", CV_8UC1, vel::remapParallel8U, nullptr},
        {"8UC3", CV_8UC3, vel::remapParallel8UC3, nullptr},
        {"32FC1", CV_32FC1, vel::remapParallel32FC1, nullptr},
        {"32FC2", CV_32FC2, vel::remapParallel32FC2, nullptr},
        {"32FC3", CV_32FC3, vel::remapParallel32FC3, nullptr},
        {"masked 8UC3", CV_8UC3, nullptr, vel::remapParallelMasked8UC3},
        {"masked 16UC1", CV_16UC1, nullptr, vel::remapParallelMasked16UC1},
    };
    const int rows = 23, cols = 700;
    cv::RNG rng(17);
    cv::Mat map(rows, cols, CV_32FC2);
    rng.fill(map, cv::RNG::UNIFORM, -80.0, 380.0);
    const std::vector<cv::Vec2f> edges = edgePoints();
    // Row and column steps repeat together only after 2300 points, so all 319 edge points get a
    // cell of their own. The columns used are multiples of 7, so the zero point at (3, 3)
    // overwrites none of them.
    for (size_t k = 0; k < edges.size(); ++k) map.at<cv::Vec2f>(int(k % rows), int(k * 7 % cols)) = edges[k];
    map.at<cv::Vec2f>(3, 3) = {0, 0};
    cv::Mat normalised(rows, cols, CV_32FC2);
    rng.fill(normalised, cv::RNG::UNIFORM, -0.3, 1.3);
    // Gives 11 x 233 entries for 23 x 700 pixels, so neither axis has a whole-number ratio.
    cv::Mat small(rows / 2, cols / 3, CV_32FC2);
    rng.fill(small, cv::RNG::UNIFORM, -5.0, 300.0);
    cv::Mat mask(rows, cols, CV_8UC1);
    // The bound 3 is exclusive: bytes are 0, 1 or 2, which mixes skipped and written pixels within
    // a row.
    rng.fill(mask, cv::RNG::UNIFORM, 0, 3);
    const std::vector<SimdBody> bodies = SimdDispatch::Available();
    int compared = 0;

    for (const auto& r : remaps) {
        SCOPED_TRACE(r.name);
        cv::Mat whole(64, 301, r.type);
        if (CV_MAT_DEPTH(r.type) == CV_32F)
            rng.fill(whole, cv::RNG::UNIFORM, -50.0, 300.0);
        else
            rng.fill(whole, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(r.type) == CV_16U ? 65536 : 256);
        // The second source is a view of 250 columns inside rows of 301, so a body that took rows
        // to be contiguous would read the wrong pixels.
        const cv::Mat sources[] = {whole, whole(cv::Rect(5, 3, 250, 41))};
        cv::Mat start(rows, cols, r.type);
        rng.fill(start, cv::RNG::UNIFORM, 0, 200);
        for (const cv::Mat& src : sources)
            for (const cv::Mat* m : {&map, &normalised, &small})
                for (int slot = 0; slot < 8; ++slot) {
                    const auto run = [&](SimdBody body) {
                        const ForcedBody forced(body);
                        // Every run gets its own copy of the same start image, because skipped
                        // pixels keep its bytes and those are compared as well.
                        cv::Mat dst = start.clone();
                        if (r.plain)
                            r.plain(src, dst, *m, slot % 4, slot / 4, 4);
                        else
                            r.masked(src, dst, *m, mask, slot % 4, slot / 4, 4);
                        return dst;
                    };
                    const cv::Mat portable = run(SimdBody::kPortable);
                    // Starts at 1, taking the first listed body to be the portable one that serves
                    // as reference.
                    for (size_t b = 1; b < bodies.size(); ++b) {
                        const cv::Mat got = run(bodies[b]);
                        size_t differing = 0;
                        // Compares raw bytes, so even a different sign of zero counts, and counts
                        // rows so that one failure gives one message.
                        for (int i = 0; i < rows; ++i)
                            differing += std::memcmp(got.ptr(i), portable.ptr(i), got.cols * got.elemSize()) != 0;
                        EXPECT_EQ(differing, 0u) << SimdDispatch::Name(bodies[b]) << " differs from portable in "
                                                 << differing << " rows, slot " << slot << ", source " << src.cols
                                                 << "x" << src.rows << ", map " << m->cols;
                        ++compared;
                    }
                }
    }
    // Guards against loops that quietly skip work: 7 remaps, 2 sources, 3 maps and 8 slots make
    // 336 comparisons for each body after the first, and none when only one body is available.
    EXPECT_EQ(compared, 7 * 2 * 3 * 8 * int(bodies.size() - 1));
}

}  // namespace
