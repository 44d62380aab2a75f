/*
 * Makes test footage, computes what one lens of it should show, and draws render objects for
 * comparison. MakeFootage renders a generated scene into camera files and takes the lens model
 * from the same rig, while DewarpedLensTruth samples that scene directly and never reads the
 * files. StitchTest turns the files into textures with Frames, draws inside DrawPass and gets the
 * pass back as an Image. The labels that Frames records are what TearDown uses to destroy those
 * textures.
 */
#include "StitchTestSupport.h"

#include <algorithm>
#include <cmath>

#include "Engine/Render/RenderPassPool.h"
#include "Media/TextureFrame.h"

namespace vel_testing {

Footage MakeFootage(const std::string& camera, vel_testing::PictureLayout layout) {
    vel_testing::FootageConfig config;
    config.camera = camera;
    config.layout = layout;
    Footage f;
    f.generator = std::make_unique<vel_testing::FootageGenerator>(config);
    // The identity turn and time 0.0 must agree with DewarpedLensTruth, which samples the scene at
    // 0.0 and applies no turn beyond the rig's own.
    f.generator->Renderer().Render(f.generator->GetScene(), Eigen::Matrix3d::Identity(), 0.0, &f.files);
    f.model = kelrender::FisheyeModel::CreateFromOffset(f.generator->Rig().Offset().ToText());
    return f;
}

DewarpTruth DewarpedLensTruth(const Footage& footage, int lens, double span, int width, int height, double rimShift) {
    const double halfFov = footage.model->lenses[size_t(lens)].fov * 0.5;
    const Eigen::Matrix3d toScene = footage.generator->Rig().Orientation().transpose();
    // Lens 1 looks backwards: its view is the scene turned by a half-turn about Y.
    const Eigen::Matrix3d halfTurn = vel_testing::RotY(180.0);
    const double seamMargin = footage.model->seamBlendAngle * 0.5 + 2.0;
    DewarpTruth truth{vel_testing::Image(width, height), std::vector<uint8_t>(size_t(width) * size_t(height), 0),
                      std::vector<uint8_t>(size_t(width) * size_t(height), 0)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            // The middle of the view looks along -Z whatever the span. With span pi, theta falls
            // from pi at the left edge through pi/2 to 0 at the right; with 2 pi it falls from 3
            // pi/2 to -pi/2.
            const double phi = M_PI * v, theta = span * 0.5 + M_PI / 2 - span * u;
            const Eigen::Vector3d d(std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta));
            // Taken from d before the half-turn, so for lens 1 too it is the angle from that
            // lens's own axis.
            const double angle = std::atan2(std::hypot(d.x(), d.y()), -d.z()) * 180.0 / M_PI;
            const Eigen::Vector3d camera = lens == 1 ? Eigen::Vector3d(halfTurn * d) : d;
            float colour[3];
            footage.generator->GetScene().Sample(toScene * camera, 0.0, colour);
            uint8_t* t = truth.picture.Pixel(x, y);
            for (int k = 0; k < 3; ++k) t[k] = uint8_t(std::lround(std::clamp(colour[k], 0.0f, 255.0f)));
            // The scene's fine texture near the seam plane is aliased in the fisheye pictures
            // themselves, so that band is left out as in the stitched comparison, and so is the
            // outermost rim, where the lens puts the most scene into the fewest pixels.
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            // The two masks leave a gap between them: with a 200 degree lens and no rimShift,
            // inside ends at 95 degrees and beyond starts past 101, so pixels in between belong to
            // neither.
            truth.inside[at] =
                angle < halfFov - 5.0 - rimShift && std::abs(vel_testing::LensRig::SeamAngle(camera)) > seamMargin;
            truth.beyond[at] = angle > halfFov + 1.0;
        }
    }
    return truth;
}

Picture ToPicture(const vel_testing::Image& image) {
    Picture p;
    p.width = image.width;
    p.height = image.height;
    p.pixels.resize(size_t(image.width) * size_t(image.height));
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        p.pixels[i] = glm::u8vec4(image.rgb[i * 3], image.rgb[i * 3 + 1], image.rgb[i * 3 + 2], 255);
    }
    return p;
}

vel_testing::Image ToImage(const Picture& picture) {
    vel_testing::Image image(picture.width, picture.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        image.rgb[i * 3] = picture.pixels[i].r;
        image.rgb[i * 3 + 1] = picture.pixels[i].g;
        image.rgb[i * 3 + 2] = picture.pixels[i].b;
    }
    return image;
}

std::vector<std::shared_ptr<kelrender::RgbTextureFrame>> StitchTest::Frames(
    const std::vector<vel_testing::Image>& files) {
    std::vector<std::shared_ptr<kelrender::RgbTextureFrame>> frames;
    labels_.push_back(gfx->PushResourceLabel());
    for (const vel_testing::Image& file : files) {
        const Oryol::Id texture = CreateTexture(ToPicture(file), false);
        frames.push_back(std::make_shared<kelrender::OryolRgbTextureFrame>(texture, file.width, file.height, false));
    }
    gfx->PopResourceLabel();
    return frames;
}

vel_testing::Image StitchTest::Draw(kelrender::RenderModel& model, int width, int height) {
    return DrawPass(width, height, [&] { model.Draw(glm::vec4(0, 0, width, height)); });
}

vel_testing::Image StitchTest::Draw(Oryol::RenderObject& object, Oryol::Camera& camera, int width, int height) {
    return DrawPass(width, height, [&] { object.Render(&camera); });
}

vel_testing::Image StitchTest::DrawPass(int width, int height, const std::function<void()>& draw) {
    Oryol::RenderPassPool pool(ctx, 1);
    const Oryol::RenderPassPool::PassInfo pass = pool.Acquire(width, height, true, true);
    // Pixels that draw leaves untouched read back as about (51, 102, 153), which keeps them
    // distinct from the black expected beyond a lens's field of view.
    gfx->BeginPassById(pass.pass, Oryol::PassAction::Clear(glm::vec4(0.2f, 0.4f, 0.6f, 1.0f)));
    gfx->ApplyViewPort(0, 0, width, height);
    draw();
    gfx->EndPass();
    // Read after EndPass, once the drawing is recorded in full, and before Release hands the pass
    // back to the pool.
    const Picture read = ReadPass(pass.pass, width, height);
    gfx->CommitFrameWithoutPresent();
    pool.Release(pass);
    return ToImage(read);
}

void StitchTest::TearDown() {
    // Destroying the labels needs gfx, which comes from GlTest, so the base TearDown runs last.
    for (const Oryol::ResourceLabel& label : labels_) gfx->DestroyResources(label);
    labels_.clear();
    gfx->CommitFrameWithoutPresent();
    GlTest::TearDown();
}

}  // namespace vel_testing
