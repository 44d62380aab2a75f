// Offset texts come from camera files and settings: every text must parse, write and convert
// without reading or writing past its data, and conversions must hand back what they cannot use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/LensOffset.h"
#include "calibration/OffsetConversion.h"

namespace {

// The text is a std::string because one row holds a zero byte in its middle, which a plain
// character pointer would cut off there. The two expected values also steer the conversion test:
// lens count and zero height together decide which codes must hand the text back.
struct Hostile {
    const char* name;
    std::string text;
    int lenses;       // lens count after parsing
    bool zeroHeight;  // lens 0's height reads as 0
};

// Sixteen tokens: the lens count, six values for each of two lenses, then one width, height and
// type shared by both. Several rows are made by cutting or replacing parts of this text.
const std::string kGood = "2_750_760_760_0_0_0_750_2280_760_0_0_0_3040_1520_1028";

// The expected count is the number written in the text if there are enough tokens to make it
// plausible, otherwise 0. So "2_" still gives two lenses with every value missing, and "3_1_2"
// gives three, but "2147483647_1" gives none.
std::vector<Hostile> Table() {
    return {
        {"empty", "", 0, true},
        {"only a count", "2", 0, true},
        {"count and separator", "2_", 2, true},
        {"negative count", "-1" + kGood.substr(1), 0, true},
        {"most negative count", "-2147483648" + kGood.substr(1), 0, true},
        {"count beyond the tokens", "2147483647_1", 0, true},
        {"count of a million digits", std::string(1 << 20, '9') + "_1", 0, true},
        {"short two-lens text", "2_750_760_760", 2, true},
        {"two-lens text without its type", kGood.substr(0, kGood.rfind('_')), 2, false},
        {"non-numeric tokens", "2_abc_def_ghi_jkl_mno_pqr_stu_vwx_yz_a_b_c_wide_high_type", 2, true},
        {"huge exponent", "2_1e400_760_-1e400_0_0_0_750_2280_760_0_0_0_3040_1520_1028", 2, false},
        {"not a number", "2_nan_nan_nan_nan_nan_nan_nan_nan_nan_nan_nan_nan_3040_nan_1028", 2, true},
        {"infinite height", "2_750_760_760_0_0_0_750_2280_760_0_0_0_3040_inf_1028", 2, true},
        {"extreme sizes", "2_750_760_760_0_0_0_750_2280_760_0_0_0_2147483647_-2147483648_-2147483648", 2, false},
        {"overflowing integers",
         "2_1_1_1_1_1_1_1_1_1_1_1_1_99999999999999999999_-99999999999999999999_"
         "99999999999999999999",
         2, false},
        {"1 MB of underscores", std::string(1 << 20, '_'), 0, true},
        {"a thousand empty lenses", "1000" + std::string(1000, '_'), 1000, true},
        {"three lenses, too few tokens", "3_1_2", 3, true},
        {"one lens, twelve values", "1_1_2_3_4_5_6_7_8_9_10_11_12_13", 1, false},
        {"space and signs", " +2_ -750_+760_ 760_0_0_0_750_2280_760_0_0_0_\t3040_ 1520_ 1028", 2, false},
        {"embedded zero byte", std::string("2_750\0_760_760_0_0_0_750_2280_760_0_0_0_3040_1520_1028", 53), 2, false},
        {"hexadecimal and other separators", "2_0x10_1,5_2e_-_+_._750_2280_760_0_0_0_3040_1520_1028", 2, false},
    };
}

// Codes 0, 1, 8 to 11 and 16 to 19 need a usable height; with a height of 0 the test expects them
// to return their input.
bool DividesByHeight(unsigned code) { return code <= 1 || (code >= 8 && code <= 11) || (code >= 16 && code <= 19); }

// Starting from -1 makes an output that was never written differ from every count in the table.
int LensesOf(const std::string& text) {
    vel::LensOffset offset;
    offset.setOffset(text);
    int n = -1;
    offset.getLensCount(n);
    return n;
}

TEST(HostileOffsetTextTest, ParsingAndWritingStayInsideTheData) {
    for (const Hostile& h : Table()) {
        SCOPED_TRACE(h.name);
        vel::LensOffset offset;
        offset.setOffset(h.text);
        int n = -1;
        offset.getLensCount(n);
        // A wrong count ends the whole test here, because the checks below use n to size and index
        // the arrays.
        ASSERT_EQ(h.lenses, n);
        std::vector<int> widths, heights;
        offset.getImageSizes(widths, heights);
        EXPECT_EQ(static_cast<size_t>(n), heights.size());
        // Ties the array size to the length of the text, so a huge number in the count position
        // cannot ask for a huge allocation.
        EXPECT_LE(heights.size(), h.text.size());
        // With no lenses there is no heights[0] to look at.
        if (n > 0) {
            EXPECT_EQ(h.zeroHeight, heights[0] == 0);
        }
        std::vector<float> x, y, r;
        offset.getScaledLensCircles(x, y, r);
        EXPECT_EQ(static_cast<size_t>(n), r.size());
        // Two widths but only one height: lens 1 has an incomplete size, and rows with more lenses
        // have none at all for the rest.
        offset.setScaleFromSizes({1920, 7}, {960});
        offset.getScaledLensCircles(x, y, r);

        std::string written;
        offset.toString(written);
        // Only the count has to survive writing and parsing again, since damaged values may come
        // back as others. The message is cut to 80 characters because some texts are about a
        // megabyte long.
        EXPECT_EQ(n, LensesOf(written)) << written.substr(0, 80);
        offset.toStringSelected(written, {1, 0});
        offset.setLensCount(n + 2);  // arrays shorter than N
        offset.toString(written);
        offset.getScaledLensCircles(x, y, r);
        float a = 0, b = 0, c = 0;
        // Index n + 1 is the last one the raised count allows, yet it lies past the values that
        // were parsed. For an empty text that is index 1 of 2 with nothing stored.
        offset.getLensRotation(a, b, c, n + 1);
        cv::Mat matrix;
        offset.getCameraMatrix(matrix, n + 1);
        offset.getRelativeRotation(matrix, n + 1);
    }
}

TEST(HostileOffsetTextTest, ConversionsReturnWhatTheyCannotConvert) {
    for (const Hostile& h : Table()) {
        SCOPED_TRACE(h.name);
        // Codes 0 to 21 are expected to convert; 22 and 23 lie just past them and must return the
        // text as it is.
        for (unsigned code = 0; code <= 23; ++code) {
            // A refused conversion must still overwrite the output with the input, so leftover
            // content would show up.
            std::string out = "stale";
            vel::convertOffset(h.text, out, code);
            if (h.lenses != 2 || code > 21 || (h.zeroHeight && DividesByHeight(code)))
                EXPECT_EQ(h.text, out) << code;
            else
                EXPECT_EQ(2, LensesOf(out)) << code;
            // Input and output are the same string here, so a conversion that clears its output
            // before it has read its input would give a different result.
            std::string same = h.text;
            vel::convertOffset(same, same, code);
            EXPECT_EQ(out, same) << code;
        }
        // These four must give two lenses even when the height reads as 0, so unlike the coded
        // conversions they have no zero-height exception.
        for (auto convert : {vel::offsetToHalfHeight, vel::offsetToDoubleHeight, vel::offsetSideBySideToStacked,
                             vel::offsetStackedToSideBySide}) {
            std::string out = "stale";
            convert(h.text, out);
            if (h.lenses != 2)
                EXPECT_EQ(h.text, out);
            else
                EXPECT_EQ(2, LensesOf(out));
        }
    }
}

}  // namespace
