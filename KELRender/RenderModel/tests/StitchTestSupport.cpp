#include "StitchTestSupport.h"

#include "Engine/Render/RenderPassPool.h"
#include "Media/TextureFrame.h"

namespace kelrender_test {

Footage MakeFootage(const std::string& camera, vel::testing::PictureLayout layout) {
    vel::testing::FootageConfig config;
    config.camera = camera;
    config.layout = layout;
    Footage f;
    f.generator = std::make_unique<vel::testing::FootageGenerator>(config);
    f.generator->Renderer().Render(f.generator->GetScene(), Eigen::Matrix3d::Identity(), 0.0, &f.files);
    f.model = kelrender::FisheyeModel::CreateFromOffset(f.generator->Rig().Offset().ToText());
    return f;
}

Picture ToPicture(const vel::testing::Image& image) {
    Picture p;
    p.width = image.width;
    p.height = image.height;
    p.pixels.resize(size_t(image.width) * size_t(image.height));
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        p.pixels[i] = glm::u8vec4(image.rgb[i * 3], image.rgb[i * 3 + 1], image.rgb[i * 3 + 2], 255);
    }
    return p;
}

vel::testing::Image ToImage(const Picture& picture) {
    vel::testing::Image image(picture.width, picture.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        image.rgb[i * 3] = picture.pixels[i].r;
        image.rgb[i * 3 + 1] = picture.pixels[i].g;
        image.rgb[i * 3 + 2] = picture.pixels[i].b;
    }
    return image;
}

std::vector<std::shared_ptr<kelrender::RgbTextureFrame>> StitchTest::Frames(
    const std::vector<vel::testing::Image>& files) {
    std::vector<std::shared_ptr<kelrender::RgbTextureFrame>> frames;
    labels_.push_back(gfx->PushResourceLabel());
    for (const vel::testing::Image& file : files) {
        const Oryol::Id texture = CreateTexture(ToPicture(file), false);
        frames.push_back(std::make_shared<kelrender::OryolRgbTextureFrame>(texture, file.width, file.height, false));
    }
    gfx->PopResourceLabel();
    return frames;
}

vel::testing::Image StitchTest::Draw(kelrender::RenderModel& model, int width, int height) {
    return DrawPass(width, height, [&] { model.Draw(glm::vec4(0, 0, width, height)); });
}

vel::testing::Image StitchTest::Draw(Oryol::RenderObject& object, Oryol::Camera& camera, int width, int height) {
    return DrawPass(width, height, [&] { object.Render(&camera); });
}

vel::testing::Image StitchTest::DrawPass(int width, int height, const std::function<void()>& draw) {
    Oryol::RenderPassPool pool(ctx, 1);
    const Oryol::RenderPassPool::PassInfo pass = pool.Acquire(width, height, true, true);
    gfx->BeginPassById(pass.pass, Oryol::PassAction::Clear(glm::vec4(0.2f, 0.4f, 0.6f, 1.0f)));
    gfx->ApplyViewPort(0, 0, width, height);
    draw();
    gfx->EndPass();
    const Picture read = ReadPass(pass.pass, width, height);
    gfx->CommitFrameWithoutPresent();
    pool.Release(pass);
    return ToImage(read);
}

void StitchTest::TearDown() {
    for (const Oryol::ResourceLabel& label : labels_) gfx->DestroyResources(label);
    labels_.clear();
    gfx->CommitFrameWithoutPresent();
    GlTest::TearDown();
}

}  // namespace kelrender_test
