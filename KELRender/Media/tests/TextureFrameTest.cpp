/*
 * Pins down two kinds of RGB frame that need no graphics context: the empty placeholder and the
 * frame that wraps an existing engine texture.
 */
#include "Media/TextureFrame.h"

#include <gtest/gtest.h>

namespace kelrender {
namespace {

TEST(TextureFrame, EmptyFrameIsAZeroSizedRgbaFrameWithoutTexture) {
    const std::shared_ptr<RgbTextureFrame> empty = CreateEmptyTextureFrame();
    ASSERT_TRUE(empty);
    EXPECT_EQ(0, empty->GetWidth());
    EXPECT_EQ(0, empty->GetHeight());
    EXPECT_EQ(TextureFrame::RGBA, empty->GetFormat());
    EXPECT_EQ(0, empty->GetColorStandard());
    EXPECT_FALSE(empty->GetTextureId().IsValid());
    // A null argument is fine here because there is no texture to create; the result is just an
    // invalid id.
    EXPECT_FALSE(empty->CreateEngineTexture(nullptr).IsValid());
    EXPECT_EQ(0.0, empty->GetRotation());
    EXPECT_FALSE(empty->GetFlipVertical());
    EXPECT_EQ(empty.get(), empty->AsRgb());
}

TEST(TextureFrame, EngineTextureFrameHandsOutItsTextureAndHasNothingToConvert) {
    const Oryol::Id texture(7, 3, 2);
    OryolRgbTextureFrame frame(texture, 640, 320, false);
    EXPECT_EQ(TextureFrame::RGB, frame.GetFormat());
    EXPECT_FALSE(frame.IsTextureRectangle());
    EXPECT_EQ(texture, frame.GetTextureId());
    EXPECT_EQ(texture, frame.CreateEngineTexture(nullptr));
    EXPECT_EQ(nullptr, frame.CreateConverter());
    frame.SetRotation(90.0);
    frame.SetFlipVertical(true);
    // There is no converter to configure, so the call reports -1, and the checks after it show
    // that texture, size, rotation and flip are untouched.
    EXPECT_EQ(-1, frame.ConfigConverter(nullptr));
    EXPECT_EQ(texture, frame.GetTextureId());
    EXPECT_EQ(640, frame.GetWidth());
    EXPECT_EQ(90.0, frame.GetRotation());
    EXPECT_TRUE(frame.GetFlipVertical());
}

}  // namespace
}  // namespace kelrender
