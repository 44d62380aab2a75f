#include "RenderObject/StickerRenderObject.h"

#include <QBuffer>
#include <QImage>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "GlTestSupport.h"
#include "Resource/tests/LogCapture.h"
#include "Source/ImageAsset.h"

namespace kelrender {
namespace {

std::shared_ptr<ImageAsset> PngPicture() {
    QImage image(8, 8, QImage::Format_RGBA8888);
    image.fill(qRgba(200, 40, 40, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::make_shared<ImageAsset>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

class StickerRenderObjectTest : public vel_testing::GlTest {
protected:
    std::unique_ptr<StickerRenderObject> MakeSticker(bool sphere) {
        Sticker record;
        record.size = 0.5f;
        record.position = glm::vec3(0.0f, -1.0f, 0.0f);
        record.mode = 1;
        record.image = PngPicture();
        auto sticker = std::make_unique<StickerRenderObject>(1.0f, record, sphere, "LogoObject");
        EXPECT_EQ(sticker->Init(ctx), 0);
        EXPECT_TRUE(sticker->GetDrawState().FSTexture[0].IsValid());
        return sticker;
    }
    int FreeTextures() { return gfx->QueryFreeSlots(Oryol::GfxResourceType::Texture); }
};

// The sticker's picture lives under a label of its own: it goes with the object while the graphics
// module is set up, and after the module's discard (which took it) the object only warns as every
// render object does.
TEST_F(StickerRenderObjectTest, ItsPictureGoesWithItAndOutlivingTheGraphicsModuleOnlyWarns) {
    for (const bool sphere : {true, false}) {
        SCOPED_TRACE(sphere ? "sphere sticker" : "plane sticker");
        const int before = FreeTextures();
        auto sticker = MakeSticker(sphere);
        sticker->SetImage(PngPicture());
        gfx->CommitFrameWithoutPresent();
        EXPECT_EQ(FreeTextures(), before - 1) << "the replaced picture was freed";
        sticker.reset();
        gfx->CommitFrameWithoutPresent();
        EXPECT_EQ(FreeTextures(), before);
    }
    for (const bool sphere : {true, false}) {
        SCOPED_TRACE(sphere ? "sphere sticker, late" : "plane sticker, late");
        // A graphics module of its own for each, as each is discarded.
        env.reset();
        env = std::make_unique<Oryol::OffscreenEnv>();
        gfx = env->gfx();
        ctx = env->appContext;
        auto sticker = MakeSticker(sphere);
        gfx->Discard();
        ResourceTest::startCapture();
        sticker.reset();
        const std::string text = ResourceTest::stopCapture();
        EXPECT_NE(text.find("RenderObject destruct after gfx discarded! (RenderObject: "), std::string::npos) << text;
        EXPECT_NE(text.find("name: LogoObject)"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace kelrender
