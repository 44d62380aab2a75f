// The base of the render objects that draw decoded frames: a render-object group (it also draws the
// objects hung under it) that takes the texture frames of one moment and draws once per pass.
// Render thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/RenderObjectGroup.h"
#include "ColorConvert/YuvPlanes.h"
#include "Gfx/DrawState.h"
#include "Gfx/ShaderSetup.h"
#include "Media/TextureFrame.h"

namespace kelrender {

class TextureRenderObject : public Oryol::RenderObjectGroup {
public:
    explicit TextureRenderObject(const std::string& name);
    ~TextureRenderObject() override;

    virtual int GetTextureCount();
    // Exactly one frame: UpdateTexture of that frame; any other count is refused.
    virtual bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time);
    virtual bool UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) = 0;
    // Whether the object draws this YUV frame from its planes, converting as it samples, so that
    // nobody need convert the whole picture for it.
    virtual bool TakesYuvPlanes(const TextureFrame& frame) { return false; }
    // Binds the planes of one picture in place of an RGB frame; false when the object cannot draw them.
    virtual bool UpdateYuvPlanes(const std::shared_ptr<YuvPlanes>& planes, double time) { return false; }

    const Oryol::DrawState& GetDrawState() const { return drawState_; }

protected:
    // Creates the program without sharing it by name, so that it lives and dies with this object's
    // label; invalid when it cannot be created or fails to compile or link.
    Oryol::Id CreateProgram(Oryol::ShaderSetup setup);
    // Projection x view x this object's world matrix.
    glm::mat4 CameraMvp(Oryol::Camera* camera);

    Oryol::DrawState drawState_;
};

}  // namespace kelrender
