/*
 * Checks when the pool hands a converter out again and when it lets one go. A cycle is Acquire for
 * each frame, then Clear, then Put of the converters used: Clear drops what nobody claimed, and
 * Put keeps the rest for the next cycle. The tests compare converter pointers, so a reuse is told
 * from an equal new one.
 */
#include <gtest/gtest.h>

#include "ColorConvert/ColorConverterPool.h"
#include "ColorConvert/OpenGLTextureRectNV12ToRgbConverter.h"
#include "ColorConvert/YuvToRgbConverter.h"
#include "GlTestSupport.h"
#include "Gfx/private/gl/glLoader.h"
#include "Media/TextureLoader/OpenGLYuvTextureFrame.h"

namespace {

using kelrender::ColorConverter;
using kelrender::TextureFrame;

// Frames that are never drawn: the pool only reads their keys.
std::shared_ptr<TextureFrame> Frame(bool yuv420p, bool fullRange, int32_t colorSpace, bool rectangle = false) {
    // Both frame kinds get the same size and no textures, leaving plane layout, range, colour
    // space and texture target as the differences between them.
    const uint32_t target = rectangle ? GL_TEXTURE_RECTANGLE : GL_TEXTURE_2D;
    if (yuv420p) {
        return std::make_shared<kelrender::OpenGLYuv420pTextureFrame>(16, 16, std::vector<uint32_t>{}, false, target,
                                                                      fullRange, colorSpace);
    }
    return std::make_shared<kelrender::OpenGLNv12TextureFrame>(16, 16, std::vector<uint32_t>{}, false, target,
                                                               fullRange, colorSpace);
}

class ColorConverterPoolTest : public vel_testing::GlTest {};

TEST_F(ColorConverterPoolTest, ConvertersLiveAsLongAsEveryCycleNeedsThem) {
    kelrender::ColorConverterPool pool(ctx);
    auto a = Frame(false, false, 1);
    auto b = Frame(false, false, 1);

    // Cycle 1: two frames of a kind get two converters.
    auto first = pool.Acquire(*a);
    // The first converter is still out with the caller, so a frame with an equal key cannot share
    // it.
    auto second = pool.Acquire(*b);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetSrcFormat(), TextureFrame::NV12_VIDEO_RANGE);
    EXPECT_EQ(first->GetSrcColorSpace(), 1);
    EXPECT_EQ(first->GetDstFormat(), TextureFrame::RGBA);
    EXPECT_EQ(first->GetDstColorSpace(), 0);
    // Clear comes before Put. The other way round it would drop the converters just used, and the
    // next cycle would have to make them again.
    pool.Clear();
    pool.Put(first);
    pool.Put(second);

    // Cycle 2: one such frame reuses the first; the other is released with the cycle's end.
    std::weak_ptr<ColorConverter> unused = second;
    // The test gives up its own reference, leaving the pool as the owner. The weak pointer can
    // then expire only if Clear releases the converter.
    second.reset();
    auto reused = pool.Acquire(*a);
    EXPECT_EQ(reused, first);
    pool.Clear();
    pool.Put(reused);
    EXPECT_TRUE(unused.expired());
    EXPECT_EQ(pool.Size(), 1u);

    // Cycle 3: the same converter again.
    EXPECT_EQ(pool.Acquire(*b), first);
}

TEST_F(ColorConverterPoolTest, OnlyAConverterOfTheSameKeyAndUnflippedIsReused) {
    kelrender::ColorConverterPool pool(ctx);
    // Format and colour space match the frame acquired below exactly, so the flip alone can rule
    // this converter out.
    auto flipped = std::make_shared<kelrender::YuvToRgbConverter>(TextureFrame::NV12_VIDEO_RANGE, 2, true);
    flipped->SetAppContext(ctx);
    pool.Put(flipped);
    auto other = Frame(false, false, 2);
    auto made = pool.Acquire(*other);
    EXPECT_NE(made, flipped);
    EXPECT_FALSE(made->IsFlipVertically());
    // The flipped converter is still pooled; the new one is out with the test and is not counted.
    EXPECT_EQ(pool.Size(), 1u);

    pool.Put(made);
    struct Case {
        const char* what;
        std::shared_ptr<TextureFrame> frame;
    };
    // Each frame departs in one respect from the key of the pooled converter, which is video range
    // NV12, colour space 2, in 2D textures.
    const Case differing[] = {
        {"colour space", Frame(false, false, 1)},
        {"range", Frame(false, true, 2)},
        {"planes", Frame(true, false, 2)},
        {"rectangle", Frame(false, false, 2, true)},
    };
    for (const Case& c : differing) {
        auto got = pool.Acquire(*c.frame);
        ASSERT_TRUE(got) << c.what;
        EXPECT_NE(got, made) << c.what;
        EXPECT_NE(got, flipped) << c.what;
        EXPECT_EQ(got->GetSrcFormat(), c.frame->GetFormat()) << c.what;
        EXPECT_EQ(got->GetSrcColorSpace(), c.frame->GetColorStandard()) << c.what;
        EXPECT_EQ(got->GetTextureRect(), c.frame->IsTextureRectangle() ? 1 : 0) << c.what;
    }
    // The flipped converter and the one put back above. Those made in the loop were never put
    // back, so they do not count.
    EXPECT_EQ(pool.Size(), 2u);
    auto rect = pool.Acquire(*Frame(false, true, 1, true));
    EXPECT_TRUE(std::dynamic_pointer_cast<kelrender::OpenGLTextureRectNV12ToRgbConverter>(rect));
}

}  // namespace
