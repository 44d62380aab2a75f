#include "knife/LensFileName.h"

#include <gtest/gtest.h>

namespace {

TEST(LensFileNameTest, TheNextToLastPartNamesTheLens) {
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

}  // namespace
