// Footage pictures into the flat stitching model on a real GL context, and the panorama read back.
#pragma once

#include <memory>
#include <vector>

#include <string>

#include "CameraModel/FisheyeModel.h"
#include "GlTestSupport.h"
#include "RenderModel/RenderModel.h"
#include "footage/FootageGenerator.h"
#include "footage/Image.h"

namespace kelrender_test {

// Pictures of a camera, unturned at scene time 0, with the lens model of its offset text.
struct Footage {
    std::unique_ptr<vel::testing::FootageGenerator> generator;
    std::vector<vel::testing::Image> files;
    std::shared_ptr<kelrender::FisheyeModel> model;
};
Footage MakeFootage(const std::string& camera, vel::testing::PictureLayout layout);

Picture ToPicture(const vel::testing::Image& image);
vel::testing::Image ToImage(const Picture& picture);

class StitchTest : public GlTest {
protected:
    // The pictures as engine textures wrapped in frames; the textures live until TearDown.
    std::vector<std::shared_ptr<kelrender::RgbTextureFrame>> Frames(const std::vector<vel::testing::Image>& files);
    // Draws the model into a width x height multisampled pass and reads it back, top row first.
    vel::testing::Image Draw(kelrender::RenderModel& model, int width, int height);
    void TearDown() override;

private:
    std::vector<Oryol::ResourceLabel> labels_;
};

}  // namespace kelrender_test
