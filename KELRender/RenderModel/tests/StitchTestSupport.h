// Footage pictures into the flat stitching model on a real GL context, and the panorama read back.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "GlTestSupport.h"
#include "RenderModel/RenderModel.h"
#include "footage/Image.h"

namespace kelrender_test {

Picture ToPicture(const vel::testing::Image& image);
vel::testing::Image ToImage(const Picture& picture);

class StitchTest : public GlTest {
protected:
    // The pictures as engine textures wrapped in frames; the textures live until TearDown.
    std::vector<std::shared_ptr<kelrender::RgbTextureFrame>> Frames(const std::vector<vel::testing::Image>& files);
    // Draws the model into a width x height multisampled pass and reads it back, top row first.
    vel::testing::Image Draw(kelrender::RenderModel& model, int width, int height);
    // Draws one object through the camera the same way.
    vel::testing::Image Draw(Oryol::RenderObject& object, Oryol::Camera& camera, int width, int height);
    void TearDown() override;

private:
    vel::testing::Image DrawPass(int width, int height, const std::function<void()>& draw);

    std::vector<Oryol::ResourceLabel> labels_;
};

}  // namespace kelrender_test
