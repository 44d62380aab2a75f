// The planes of one YUV picture as engine textures, for render objects that convert while they
// sample instead of drawing a converted RGBA copy of the whole picture first. Keeps the frame, and
// so its GL textures, alive; the engine wrappers go with it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "Media/TextureFrame.h"
#include "Resource/Id.h"
#include "Resource/ResourceLabel.h"

namespace Oryol {
class AppContext;
}

namespace kelrender {

class YuvPlanes {
public:
    // textures: made under `label` in the context, which the destructor destroys.
    YuvPlanes(std::shared_ptr<TextureFrame> frame, std::vector<Oryol::Id> textures, Oryol::AppContext* context,
              Oryol::ResourceLabel label);
    ~YuvPlanes();
    YuvPlanes(const YuvPlanes&) = delete;
    YuvPlanes& operator=(const YuvPlanes&) = delete;

    // Whether frames of this format can be drawn from their planes: NV12 or YUV420P in 2D textures.
    static bool Samplable(const TextureFrame& frame);

    const TextureFrame& GetFrame() const { return *frame_; }
    // Y, then UV for NV12 or U and V.
    const std::vector<Oryol::Id>& GetTextures() const { return textures_; }
    bool IsNv12() const;
    // The matrix the frame's converter applies to (Y, Cb - 128/255, Cr - 128/255, 1).
    const glm::mat4& GetColorMatrix() const { return colorMatrix_; }

private:
    std::shared_ptr<TextureFrame> frame_;
    std::vector<Oryol::Id> textures_;
    Oryol::AppContext* context_;
    Oryol::ResourceLabel label_;
    glm::mat4 colorMatrix_;
};

}  // namespace kelrender
