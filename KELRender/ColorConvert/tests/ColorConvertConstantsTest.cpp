/*
 * Multiplies sample colours by the YUV-to-RGB matrices and compares the results with expected RGB,
 * then checks the corner order and texture coordinates of the quad strip. Chroma is given centred
 * on zero, so a grey has 0 in both chroma parts. Expected values may lie outside 0 to 1, because
 * the matrices do not clamp.
 */
#include <gtest/gtest.h>

#include "ColorConvert/ColorConvertConstants.h"

namespace {

struct Conversion {
    glm::vec3 yCbCr;
    glm::vec3 rgb;
};

TEST(ColorConvertConstantsTest, Bt601FullRangeMapsGreysAndChroma) {
    // Cb 0.5 adds 1.772 * 0.5 = 0.886 to blue, Cr 0.5 adds 1.402 * 0.5 = 0.701 to red; green loses
    // 0.172 and 0.357.
    const Conversion cases[] = {
        {{1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
        {{0.5f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
        {{0.0f, 0.5f, 0.0f}, {0.0f, -0.172f, 0.886f}},
        {{0.0f, 0.0f, 0.5f}, {0.701f, -0.357f, 0.0f}},
    };
    for (const Conversion& c : cases) {
        const glm::vec4 rgb = kelrender::kYuvToRgbBt601Full * glm::vec4(c.yCbCr, 1.0f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], c.rgb[i], 1e-6f) << "component " << i;
        EXPECT_FLOAT_EQ(rgb.w, 1.0f);
    }
}

TEST(ColorConvertConstantsTest, MatricesTakeTheRangeAndTheColourSpace) {
    struct Case {
        int32_t colorSpace;
        bool videoRange;
        glm::vec3 yCbCr;  // chroma already centred on zero
        glm::vec3 rgb;
    };
    const float lo = 16.0f / 255.0f;
    const float hi = 235.0f / 255.0f;
    const float cr = 112.0f / 255.0f;  // the largest video-range chroma swing
    // Video range stretches chroma by 255 / 224, so cr becomes 0.5. Red is then 1.402 * 0.5 =
    // 0.701 in space 2 and 1.575 * 0.5 = 0.7875 in space 1.
    const Case cases[] = {
        {1, true, {lo, 0, 0}, {0, 0, 0}},
        {2, true, {hi, 0, 0}, {1, 1, 1}},
        {1, false, {0, 0, 0}, {0, 0, 0}},
        {2, false, {1, 0, 0}, {1, 1, 1}},
        {2, true, {lo, 0, cr}, {0.701f, -0.357f, 0}},
        {1, true, {lo, 0, cr}, {0.7875f, -0.2345f, 0}},
        {1, false, {0.5f, 0.5f, 0}, {0.5f, 0.4065f, 1.429f}},
    };
    for (const Case& c : cases) {
        const glm::vec4 rgb = kelrender::YuvToRgbMatrix(c.colorSpace, c.videoRange) * glm::vec4(c.yCbCr, 1.0f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(rgb[i], c.rgb[i], 1e-5f)
                << "space " << c.colorSpace << " video " << c.videoRange << " component " << i;
        }
        EXPECT_FLOAT_EQ(rgb.w, 1.0f);
    }
}

TEST(ColorConvertConstantsTest, QuadStripCoversTheViewportWithTextureOriginBottomLeft) {
    const auto& v = kelrender::kQuadStripVertices;
    // Each vertex is four floats, x, y, u, v, so vertex 2 starts at v[8].
    for (int i = 0; i < 4; ++i) {
        // Texture coordinates follow the position: u = (x + 1) / 2, v = (y + 1) / 2.
        EXPECT_EQ(v[4 * i + 2], (v[4 * i] + 1.0f) / 2.0f) << "vertex " << i;
        EXPECT_EQ(v[4 * i + 3], (v[4 * i + 1] + 1.0f) / 2.0f) << "vertex " << i;
    }
    // Strip order: bottom-left, top-left, bottom-right, top-right.
    EXPECT_EQ(glm::vec2(v[0], v[1]), glm::vec2(-1, -1));
    EXPECT_EQ(glm::vec2(v[4], v[5]), glm::vec2(-1, 1));
    EXPECT_EQ(glm::vec2(v[8], v[9]), glm::vec2(1, -1));
    EXPECT_EQ(glm::vec2(v[12], v[13]), glm::vec2(1, 1));
}

}  // namespace
