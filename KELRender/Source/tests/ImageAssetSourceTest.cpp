/*
 * Shows still pictures through ImageAssetSource on a real graphics context and checks the texture
 * that comes out. The shared helper Show drives a source from preparation through one update to
 * its single texture frame, which the tests then compare with reference pixels or check for an
 * invalid texture id. Releasing a source puts it back in the state Show starts from, so the same
 * object can be shown twice.
 */
#include "Source/ImageAssetSource.h"

#include <gtest/gtest.h>

#include "GlTestSupport.h"
#include "LoaderTestSupport.h"
#include "LogCapture.h"
#include "Media/RenderFrameGroup.h"
#include "StillPictures.h"
#include "TempDir.h"
#include "footage/FootageGenerator.h"

namespace kelrender {
namespace {

class ImageAssetSourceTest : public vel_testing::GlTest {
protected:
    // Uploads the source's picture; its texture frame.
    std::shared_ptr<OryolRgbTextureFrame> Show(ImageAssetSource& source) {
        // The context is set before Prepare; ctx, like gfx in the tests, comes from the base
        // fixture.
        source.appContext = ctx;
        source.Prepare();
        EXPECT_TRUE(source.CheckUpdate());
        source.Update();
        EXPECT_FALSE(source.CheckUpdate());
        auto group = source.GetRenderFrameGroup();
        // A null result makes the caller's ASSERT_TRUE(frame) stop the test before the frame is
        // used.
        if (!group || group->GetFrames().size() != 1) return nullptr;
        auto frame = std::dynamic_pointer_cast<OryolRgbTextureFrame>(group->GetFrames()[0]->GetTextureFrame());
        if (frame) {
            EXPECT_TRUE(frame->GetFlipVertical());
        }
        return frame;
    }
    vel_testing::TempDir dir;
};

TEST_F(ImageAssetSourceTest, PhotoAndPngShowAsDecoded) {
    vel_testing::FootageConfig config;
    config.width = 256;
    config.height = 128;
    vel_testing::FootageResult result;
    std::string error;
    ASSERT_TRUE(vel_testing::FootageGenerator(config).MakePhoto(dir.path().string(), &result, &error)) << error;
    ASSERT_FALSE(result.files.empty());
    const vel_testing::Still photo = vel_testing::Decode(result.files.front());
    const vel_testing::Still png = vel_testing::Decode(vel_testing::MakePicture(dir.File("p.png"), "testsrc2=s=48x20"));
    struct Case {
        const vel_testing::Still& still;
        double tolerance;  // JPEG decoders upsample chroma differently at sharp edges
    };
    // The PNG has to match the reference exactly, while the photo may differ by 3.0 on average.
    // Case holds references, so both stills have to outlive the loop.
    for (const Case& c : {Case{photo, 3.0}, Case{png, 0.0}}) {
        SCOPED_TRACE(c.still.path);
        ImageAssetSource source(c.still.path);
        EXPECT_FALSE(source.IsEnd());
        auto frame = Show(source);
        ASSERT_TRUE(frame);
        ASSERT_TRUE(frame->GetTextureId().IsValid());
        EXPECT_EQ(frame->GetWidth(), c.still.width);
        EXPECT_EQ(frame->GetHeight(), c.still.height);
        EXPECT_FALSE(frame->HasAlpha());
        const auto read = vel_testing::ReadTexture(gfx, frame->GetTextureId(), c.still.width, c.still.height);
        EXPECT_LE(vel_testing::MeanDifference(read, c.still.rgb), c.tolerance);

        source.ReleaseResources();
        EXPECT_FALSE(source.GetRenderFrameGroup());
        // The release makes an update due again, which the second Show relies on.
        EXPECT_TRUE(source.CheckUpdate());
        ASSERT_TRUE(Show(source));
        source.ReleaseResources();
    }
    gfx->CommitFrameWithoutPresent();
}

TEST_F(ImageAssetSourceTest, BadPicturesShowTheInvalidTextureWithoutEndingTheProgram) {
    vel_testing::WriteFileBytes(dir.File("garbage.png"), std::vector<uint8_t>(64, 0x11));
    // Three kinds of failure: bytes that are no picture, a file that does not exist, and a real
    // picture 17000 pixels wide.
    for (const std::string& path : {dir.File("garbage.png"), dir.File("missing.jpg"),
                                    vel_testing::MakePicture(dir.File("wide.png"), "color=c=red:s=17000x2")}) {
        SCOPED_TRACE(path);
        ImageAssetSource source(path);
        std::shared_ptr<OryolRgbTextureFrame> frame;
        vel_testing::CaptureAll([&] { frame = Show(source); });
        ASSERT_TRUE(frame);
        // A failed picture still yields a frame; the invalid texture id is what marks the failure.
        EXPECT_FALSE(frame->GetTextureId().IsValid());
    }
}

}  // namespace
}  // namespace kelrender
