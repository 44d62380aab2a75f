/*
 * Checks how a lens offset text becomes a fisheye model and how that model prints, compares and
 * projects. A table of texts goes through parsing, with the captured stderr output and the biggest
 * heap request measured around the call, and valid texts are then printed back and compared. The
 * remaining tests take a parsed example, alter single values and look at equality, printing or
 * projected positions. The replaced global new and delete serve the entire test program, so the
 * allocation mark is meaningful only between a reset and the read that follows it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "CameraModel/FisheyeModel.h"

// The largest single allocation since the last reset, so that a test can show that a number read
// from a file sized nothing.
namespace {
std::atomic<size_t> g_largestAllocation{0};
}  // namespace

void* operator new(size_t size) {
    // A failed exchange reloads seen with the current mark, so the loop ends once this size is
    // stored or another thread has recorded one at least as large.
    size_t seen = g_largestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    // malloc(0) may return null, which would look like exhausted memory here; new must give a
    // non-null pointer even for size 0, so one byte is requested.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The replacement new above takes its memory from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call this sized form instead of the plain one, so both must hand the memory
// back to free.
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using kelrender::FisheyeImageModel;
using kelrender::FisheyeModel;

// The fields are the lens count, then radius, centre x, centre y, yaw, pitch and roll per lens,
// then width, height and the code. Numbers carry three decimals, as the printer writes them, so
// the text can be compared with its own reprint.
const std::string kExample =
    "2_740.000_760.000_760.000_0.000_0.000_0.000_740.000_2280.000_760.000_180.000_0.000_0.000_3040_1520_1028";

// One row of the parsing table. Rows with valid set to false fill the following three fields with
// 0, 0 and an empty string, which the loop does not compare.
struct OffsetCase {
    const char* what;
    std::string text;
    bool valid;
    size_t lenses;          // valid texts
    int lensCode;           // valid texts
    std::string reprinted;  // valid texts: ToOffsetString of the parsed model
    std::string warning;    // what stderr holds; empty: nothing at all
};

// Gives count fields of value 1, each with its leading separator. Six fields make one lens, so
// Numbers(12) fills two.
std::string Numbers(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += "_1";
    return s;
}

TEST(OffsetTextTest, ParsesAndPrintsTheCasesOfTheFormat) {
    const std::string zeros6 = "_0.000_0.000_0.000_0.000_0.000_0.000";
    // The refusals fall into two groups. Texts that do not read, or whose count is below 1, leave
    // stderr empty; texts that read but do not match a lens group name the low byte of the code in
    // a warning. The largest count ends early and so takes code 1028, or 0x0404, which is why its
    // warning names lens type 4.
    const std::vector<OffsetCase> cases = {
        {"example round trip", kExample, true, 2, 1028, kExample, ""},
        {"missing numbers read as 0 and the code as 1028", "2_740_760_760", true, 2, 1028,
         "2_740.000_760.000_760.000_0.000_0.000_0.000" + zeros6 + "_0_0_1028", ""},
        {"a code with a fraction is truncated", "1_740_760_760_0_0_0_1520_1520_1028.5", true, 1, 1028,
         "1_740.000_760.000_760.000_0.000_0.000_0.000_1520_1520_1028", ""},
        {"white space before numbers and separators", "1 _ 740_760 _760_0_0_0_1520_1520_ 1028", true, 1, 1028,
         "1_740.000_760.000_760.000_0.000_0.000_0.000_1520_1520_1028", ""},
        {"anything behind the code is ignored", "1_740_760_760_0_0_0_1520_1520_1028_9,junk", true, 1, 1028,
         "1_740.000_760.000_760.000_0.000_0.000_0.000_1520_1520_1028", ""},
        {"another separator after the height ends the text", "1_740_760_760_0_0_0_1520_1520,1025", true, 1, 1028,
         "1_740.000_760.000_760.000_0.000_0.000_0.000_1520_1520_1028", ""},
        {"a code of 0 means 1028", "1_1_2_3_4_5_6_7_8_0", true, 1, 1028,
         "1_1.000_2.000_3.000_4.000_5.000_6.000_7_8_1028", ""},
        {"another camera's code", "2" + Numbers(12) + "_3840_1920_2323", true, 2, 2323,
         "2" + std::string("_1.000_1.000_1.000_1.000_1.000_1.000_1.000_1.000_1.000_1.000_1.000_1.000") +
             "_3840_1920_2323",
         ""},
        {"a comma as second separator", "2_740,760_760", false, 0, 0, "", ""},
        {"another separator before the height", "1_740_760_760_0_0_0_1520,1520_1028", false, 0, 0, "", ""},
        {"a number that is not one", "2_740_abc_760", false, 0, 0, "", ""},
        {"no count", "abc", false, 0, 0, "", ""},
        {"a count beyond int", "99999999999_740", false, 0, 0, "", ""},
        {"a size beyond int", "1_740_760_760_0_0_0_1e20_1520_1028", false, 0, 0, "", ""},
        {"count 0", "0_740_760_760_0_0_0_1520_1520_1028", false, 0, 0, "", ""},
        {"count -1", "-1_740_760_760_0_0_0_1520_1520_1028", false, 0, 0, "", ""},
        {"three lenses of a two-lens group", "3" + Numbers(18) + "_3040_1520_1028", false, 0, 0, "",
         "Unknown lens type 4"},
        {"a code without a lens group", "2" + Numbers(14) + "_1", false, 0, 0, "", "Unknown lens type 1"},
        {"the largest count", "2147483647_740_760_760", false, 0, 0, "", "Unknown lens type 4"},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.what);
        FisheyeModel model;
        // The reset has to come right before the parse, since building the table and earlier rows
        // also allocate.
        g_largestAllocation = 0;
        testing::internal::CaptureStderr();
        const bool parsed = model.ParseOffset(c.text);
        const std::string warnings = testing::internal::GetCapturedStderr();
        // A count of 2147483647 used as a size would ask for gigabytes, far past this 64 KiB
        // bound, which still leaves room for strings and the stderr capture.
        EXPECT_LT(g_largestAllocation.load(), 64u * 1024u);
        // A wrong verdict ends the whole test, because the checks further down read lens data that
        // a refused text does not provide.
        ASSERT_EQ(parsed, c.valid);
        if (c.warning.empty()) {
            EXPECT_EQ(warnings, "");
        } else {
            EXPECT_NE(warnings.find(" W "), std::string::npos) << warnings;
            EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
        }
        EXPECT_EQ(FisheyeModel::CreateFromOffset(c.text) != nullptr, c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(model.lenses.size(), c.lenses);
        EXPECT_EQ(model.LensCode(), c.lensCode);
        EXPECT_EQ(model.ToOffsetString(), c.reprinted);
    }
}

TEST(OffsetTextTest, ExampleFillsBothLensesFromTheTextAndTheLensGroup) {
    const auto model = FisheyeModel::CreateFromOffset(kExample);
    ASSERT_NE(model, nullptr);
    // The code 1028 is 0x0404: the low byte gives the lens id 4 and the high byte the camera type
    // 4.
    EXPECT_EQ(model->lensId, 4);
    EXPECT_EQ(model->cameraType, 4);
    EXPECT_EQ(model->seamBlendAngle, 30);
    EXPECT_FALSE(model->mirror);
    EXPECT_FALSE(model->blendTaper);
    ASSERT_EQ(model->lenses.size(), 2u);
    const FisheyeImageModel& lens1 = model->lenses[1];
    EXPECT_EQ(lens1.lensId, 4);
    // The polynomial and the field of view are not in the text; they come from the lens group that
    // the code selects, while radius, centre, yaw and picture size are read from the text.
    EXPECT_FLOAT_EQ(lens1.c1, 0.0183f);
    EXPECT_FLOAT_EQ(lens1.fov, 236.0f);
    EXPECT_FLOAT_EQ(lens1.radius, 740.0f);
    EXPECT_FLOAT_EQ(lens1.centerX, 2280.0f);
    EXPECT_FLOAT_EQ(lens1.centerY, 760.0f);
    EXPECT_FLOAT_EQ(lens1.yaw, 180.0f);
    EXPECT_EQ(lens1.width, 3040);
    EXPECT_EQ(lens1.height, 1520);

    // The ARC's lens group brings its mirror flag and blend settings.
    const auto arc = FisheyeModel::CreateFromOffset("2" + Numbers(12) + "_3040_1520_1293");
    ASSERT_NE(arc, nullptr);
    EXPECT_TRUE(arc->mirror);
    EXPECT_TRUE(arc->blendTaper);
    EXPECT_EQ(arc->seamBlendAngle, 20);
    // 1293 is 0x050D, so the low byte gives lens id 13. The bytes differ here, unlike in 1028, so
    // swapping them would show.
    EXPECT_EQ(arc->lenses[0].lensId, 13);
}

// The yaw 179.9996 must print as 180.000, which cutting off digits would turn into 179.999, and
// the roll must keep its sign and be padded to -0.250.
TEST(OffsetTextTest, PrintingRoundsToThreeDecimals) {
    FisheyeModel model = *FisheyeModel::CreateFromOffset(kExample);
    model.lenses[1].yaw = 179.9996f;
    model.lenses[0].roll = -0.25f;
    EXPECT_EQ(
        model.ToOffsetString(),
        "2_740.000_760.000_760.000_0.000_0.000_-0.250_740.000_2280.000_760.000_180.000_0.000_0.000_3040_1520_1028");
}

TEST(OffsetTextTest, ModelWithoutLensesPrintsNothing) {
    EXPECT_EQ(FisheyeModel().ToOffsetString(), "");
    // A valid code does not help: without lenses there is nothing to print, not even the code.
    EXPECT_EQ(FisheyeModel({}, 30, 1028).ToOffsetString(), "");
    EXPECT_EQ(FisheyeModel::CreateFromOffset(""), nullptr);
}

TEST(FisheyeModelTest, ConstructorsSplitTheLensCode) {
    const FisheyeModel plain;
    EXPECT_TRUE(plain.lenses.empty());
    EXPECT_EQ(plain.LensCode(), 0);
    // 0x0D05 splits into low byte 5 for the lens and high byte 13 for the camera. Leaving the code
    // out gives 0.
    const FisheyeModel withCode({}, 25, 0x0D05);
    EXPECT_EQ(withCode.lensId, 5);
    EXPECT_EQ(withCode.cameraType, 13);
    EXPECT_EQ(withCode.seamBlendAngle, 25);
    const FisheyeModel withoutCode({}, 25);
    EXPECT_EQ(withoutCode.LensCode(), 0);
}

TEST(FisheyeModelTest, EqualityComparesCalibrationWithinAMillionth) {
    const FisheyeModel a = *FisheyeModel::CreateFromOffset(kExample);
    FisheyeModel b = a;
    EXPECT_EQ(a, b);
    // 5e-7 lies under the tolerance of one millionth, while the 1e-5 set further down lies above
    // it.
    b.lenses[0].roll = 5e-7f;
    b.lenses[0].c1 = 1.0f;  // the polynomial is not compared
    b.lenses[0].fov = 10.0f;
    b.cameraType = 9;  // nor the code
    b.seamBlendAngle = 1;
    EXPECT_EQ(a, b);
    b.lenses[0].roll = 1e-5f;
    EXPECT_NE(a, b);
    // Starting again from a copy leaves one difference per check, so an inequality can have only
    // that cause.
    b = a;
    b.lenses[1].lensId = 5;
    EXPECT_NE(a, b);
    b = a;
    b.lenses[1].height = 1521;
    EXPECT_NE(a, b);
    b = a;
    b.lenses.pop_back();
    EXPECT_NE(a, b);
}

TEST(FisheyeModelTest, ProjectPutsTheAxisAndTheEdgeWhereThePolynomialSays) {
    const FisheyeModel model =
        *FisheyeModel::CreateFromOffset("2_740_760_760_0_0_0_740_2280_760_0_0_0_3040_1520_1028");  // c0 = 0.0007
    const FisheyeImageModel& lens = model.lenses[0];
    // The polynomial takes the angle from the axis in degrees. Its value at half the field of view
    // is the divisor that makes the circle edge fall exactly at the lens radius.
    const double edgePoly = [&] {
        const double t = lens.fov * 0.5;
        return (((double(lens.c4) * t + lens.c3) * t + lens.c2) * t + lens.c1) * t + lens.c0;
    }();
    float u = 0, v = 0;
    model.ProjectLens0({0, 0, 1}, u, v);
    // On the axis the polynomial leaves just c0, so the point sits slightly beside the centre,
    // shifted along x. Multiplying u by the picture width turns the normalized result back into
    // pixels.
    EXPECT_NEAR(u * 3040.0, 760.0 + 740.0 * lens.c0 / edgePoly, 1e-3);
    EXPECT_NEAR(v * 1520.0, 760.0, 1e-3);
    EXPECT_FLOAT_EQ(lens.RadiusAt(lens.fov * 0.5f), 740.0f);

    // Past half the field of view (118 degrees here) the direction lands on the circle edge.
    model.ProjectLens1({0, 0.3f, -1.0f}, u, v);
    EXPECT_NEAR(u * 3040.0, 2280.0, 1e-3);
    // The direction is about 163 degrees off the axis and has no x part, so it is held at the edge
    // straight along y: 760 + 740 = 1500.
    EXPECT_NEAR(v * 1520.0, 760.0 + 740.0, 1e-3);

    // With c0 at 0 the polynomial is 0 on the axis, so the point meets the centre exactly, at 760
    // / 3040 = 0.25. The copy leaves the model's own lens unchanged.
    FisheyeImageModel axisCentred = lens;
    axisCentred.c0 = 0.0f;
    axisCentred.Project({0, 0, 1}, u, v);
    EXPECT_FLOAT_EQ(u, 760.0f / 3040.0f);
    EXPECT_FLOAT_EQ(v, 0.5f);
}

TEST(FisheyeModelTest, MissingLensIsOutOfRange) {
    const FisheyeModel one = *FisheyeModel::CreateFromOffset("1_740_760_760_0_0_0_1520_1520_1028");
    float u = 0, v = 0;
    EXPECT_NO_THROW(one.ProjectLens0({0, 0, 1}, u, v));
    // Written as try and catch because the message is pinned as well as the type; EXPECT_THROW
    // checks the type alone.
    try {
        one.ProjectLens1({0, 0, 1}, u, v);
        FAIL() << "lens 1 of a one-lens model";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    EXPECT_THROW(FisheyeModel().ProjectLens(0, {0, 0, 1}, u, v), std::out_of_range);
}

}  // namespace
