/*
 * Checks how knife::LensFileName reads a lens from a file name split at underscores and how it
 * finds the other file of a pair. The part before the last must be exactly 00 for lens 0 or 10 for
 * lens 1, and the partner's name differs in that part alone. Whether the partner exists is asked
 * of a predicate, so the tests need no files.
 */
#include "knife/LensFileName.h"

#include <gtest/gtest.h>

namespace {

TEST(LensFileNameTest, TheNextToLastPartNamesTheLens) {
    // A name of no lens gives -1 and an empty partner. "_00_x" is one of them, although 00 is next
    // to last, because it has too few parts.
    const struct {
        const char* name;
        int lens;
        const char* other;
    } cases[] = {
        {"VID_20190101_120000_00_001.velv", 0, "VID_20190101_120000_10_001.velv"},
        {"VID_20190101_120000_10_001.velv", 1, "VID_20190101_120000_00_001.velv"},
        {"IMG_1_2_00_3.JPG", 0, "IMG_1_2_10_3.JPG"},  // any extension
        {"a_b_c_d_e_f_10_g", 1, "a_b_c_d_e_f_00_g"},  // more parts: still the next-to-last
        {"____00_", 0, "____10_"},                    // empty parts count
        {"A_B_C_D.velv", -1, ""},                     // four parts
        {"_00_x", -1, ""},
        {"VID_1_2_05_1.velv", -1, ""},
        {"VID_1_2_010_1.velv", -1, ""},  // exactly "00" or "10"
        {"VID_1_2_0_1.velv", -1, ""},
        {"VID_1_2__1.velv", -1, ""},
        {"VID_1_2_xyz_1.velv", -1, ""},
        {"VID_1_2_00_", 0, "VID_1_2_10_"},
        {"", -1, ""},
    };
    for (const auto& c : cases) {
        const knife::LensFileName name = knife::LensFileName::Of(c.name);
        EXPECT_EQ(name.lens, c.lens) << c.name;
        EXPECT_EQ(name.otherLens, c.other) << c.name;
    }
}

TEST(LensFileNameTest, EitherFileOfAPairGivesBothLensZeroFirst) {
    const std::string first = "/a_1/VID_1_2_00_1.velv";
    const std::string second = "/a_1/VID_1_2_10_1.velv";
    const auto both = [](const std::string&) { return true; };
    const auto none = [](const std::string&) { return false; };
    const std::vector<std::string> pair{first, second};
    EXPECT_EQ(knife::LensFileName::RecordingFiles(first, both), pair);
    EXPECT_EQ(knife::LensFileName::RecordingFiles(second, both), pair);
    // Without the twin, and for a name of no lens, the file stays alone.
    EXPECT_EQ(knife::LensFileName::RecordingFiles(second, none), std::vector<std::string>{second});
    // Split as a whole, this path would have 00 as its next-to-last part. The directory must be
    // left out, and "clip.velv" alone names no lens.
    EXPECT_EQ(knife::LensFileName::RecordingFiles("/x_0_0_00_/clip.velv", both),
              std::vector<std::string>{"/x_0_0_00_/clip.velv"});
    // No predicate here: the partner's path is derived from the name, whether or not such a file
    // exists.
    EXPECT_EQ(knife::LensFileName::OtherLensPath("IMG_1_2_10_3.velp"), "IMG_1_2_00_3.velp");
    EXPECT_EQ(knife::LensFileName::OtherLensPath("/x_0_0_00_/clip.velv"), "");
}

}  // namespace
