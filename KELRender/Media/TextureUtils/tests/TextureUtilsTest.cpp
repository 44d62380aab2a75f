#include "Media/TextureUtils/TextureUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "GlTestSupport.h"
#include "Gfx/private/gl/glLoader.h"
#include "LoaderTestSupport.h"
#include "LogCapture.h"
#include "Source/ImageAsset.h"
#include "StillPictures.h"
#include "TempDir.h"
#include "TestMedia.h"

namespace kelrender {
namespace {

using vel_testing::Still;

class TextureUtilsTest : public vel_testing::GlTest {
protected:
    static Oryol::TextureSetup Hint(Oryol::PixelFormat::Code format) {
        Oryol::TextureSetup hint = Oryol::TextureSetup::FromPixelData2D(1, 1, 1, format);
        hint.Sampler.MinFilter = Oryol::TextureFilterMode::Linear;
        hint.Sampler.MagFilter = Oryol::TextureFilterMode::Linear;
        hint.Sampler.WrapU = Oryol::TextureWrapMode::ClampToEdge;
        hint.Sampler.WrapV = Oryol::TextureWrapMode::ClampToEdge;
        return hint;
    }
    vel_testing::TempDir dir;
};

TEST_F(TextureUtilsTest, PicturesBecomeTexturesOfTheirSizeInEitherRowOrder) {
    const Still png = vel_testing::Decode(vel_testing::MakePicture(dir.File("a.png"), "testsrc2=s=64x30"));
    for (ReverseUpAndDown reverse : {KEEP, REVERSE}) {
        ImageAsset asset(png.path);
        Oryol::TextureSetup setup;
        const Oryol::Id texture = kelrender::CreateTexture(ctx, Hint(Oryol::PixelFormat::RGB8), asset, setup, reverse);
        ASSERT_TRUE(texture.IsValid());
        EXPECT_EQ(setup.Width, 64);
        EXPECT_EQ(setup.Height, 30);
        EXPECT_EQ(setup.ColorFormat, Oryol::PixelFormat::RGB8);
        EXPECT_EQ(setup.Sampler.MinFilter, Oryol::TextureFilterMode::Linear);
        EXPECT_EQ(setup.Sampler.WrapV, Oryol::TextureWrapMode::ClampToEdge);
        std::vector<uint8_t> expected = png.rgb;
        if (reverse == REVERSE) ReverseRgbImage(expected.data(), 64, 30, Oryol::PixelFormat::RGB8);
        EXPECT_TRUE(vel_testing::ReadTexture(gfx, texture, 64, 30) == expected);
    }
    EXPECT_NE(png.rgb[0], png.rgb[29 * 64 * 3]);  // the rows differ, so the order shows
}

TEST_F(TextureUtilsTest, UnreadableUndecodableAndOversizedPicturesGiveTheInvalidTexture) {
    vel_testing::WriteFileBytes(dir.File("garbage.jpg"), std::vector<uint8_t>(300, 0x5a));
    // Wider than any texture this GPU takes (its limit is 16384), yet a tiny file.
    const std::string wide = vel_testing::MakePicture(dir.File("wide.png"), "color=c=red:s=20000x2");
    struct Case {
        std::string path;
        std::string said;
    };
    const Case cases[] = {
        {dir.File("missing.png"), ""},
        {dir.File("garbage.jpg"), "failed to load image with error: "},
        {wide, "image 20000x2 exceeds the texture size limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ImageAsset asset(c.path);
        Oryol::TextureSetup setup;
        Oryol::Id texture = Oryol::Id::InvalidId();
        const std::string said = vel_testing::CaptureAll(
            [&] { texture = kelrender::CreateTexture(ctx, Hint(Oryol::PixelFormat::RGBA8), asset, setup, KEEP); });
        EXPECT_FALSE(texture.IsValid());
        if (!c.said.empty()) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
    }
}

TEST_F(TextureUtilsTest, UpdateTextureContentUploadsOnlyAPictureOfTheTexturesSize) {
    const Still first = vel_testing::Decode(vel_testing::MakePicture(dir.File("first.png"), "testsrc2=s=32x16"));
    const Still second = vel_testing::Decode(vel_testing::MakePicture(dir.File("second.png"), "color=c=blue:s=32x16"));
    vel_testing::MakePicture(dir.File("small.png"), "color=c=green:s=16x16");
    ImageAsset asset(first.path);
    Oryol::TextureSetup setup;
    const Oryol::Id texture = kelrender::CreateTexture(ctx, Hint(Oryol::PixelFormat::RGB8), asset, setup, KEEP);
    ASSERT_TRUE(texture.IsValid());

    ImageAsset small(dir.File("small.png"));
    std::string said = vel_testing::CaptureAll([&] { UpdateTextureContent(ctx, texture, setup, small, KEEP); });
    EXPECT_NE(said.find("Update Texuture Content, the image size: 16x16 is not the same with texture size: 32x16"),
              std::string::npos)
        << said;
    EXPECT_TRUE(vel_testing::ReadTexture(gfx, texture, 32, 16) == first.rgb);

    ImageAsset garbage(dir.File("first.png.rgb"));
    said = vel_testing::CaptureAll([&] { UpdateTextureContent(ctx, texture, setup, garbage, KEEP); });
    EXPECT_TRUE(vel_testing::ReadTexture(gfx, texture, 32, 16) == first.rgb);

    ImageAsset secret("http://user:secret@127.0.0.1:9/p.png");
    said = vel_testing::CaptureAll([&] { UpdateTextureContent(ctx, texture, setup, secret, KEEP); });
    EXPECT_NE(said.find("Create Texture failed, can't open file http://127.0.0.1:9/p.png: "), std::string::npos)
        << said;
    EXPECT_EQ(said.find("secret"), std::string::npos) << said;

    ImageAsset blue(second.path);
    UpdateTextureContent(ctx, texture, setup, blue, KEEP);
    EXPECT_TRUE(vel_testing::ReadTexture(gfx, texture, 32, 16) == second.rgb);
}

}  // namespace
}  // namespace kelrender
