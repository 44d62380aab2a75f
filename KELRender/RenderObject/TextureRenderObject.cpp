/*
 * Gives frame-drawing objects their shared steps: a check on the frame count before the subclass's
 * UpdateTexture, creation of an unshared program, and the matrix for a camera.
 */
#include "RenderObject/TextureRenderObject.h"

#include "Engine/Base/Camera.h"
#include "Gfx/Gfx.h"
#include "llog/llog.h"

namespace kelrender {

TextureRenderObject::TextureRenderObject(const std::string& name)
    : Oryol::RenderObjectGroup(name, glm::vec3(0.0f, 1.0f, 0.0f)) {}

TextureRenderObject::~TextureRenderObject() = default;

int TextureRenderObject::GetTextureCount() { return 1; }

bool TextureRenderObject::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) {
    if (frames.size() != 1) return false;
    return UpdateTexture(frames[0], time);
}

Oryol::Id TextureRenderObject::CreateProgram(Oryol::ShaderSetup setup) {
    const std::string program = setup.Locator.Location().AsCStr();
    setup.Locator = Oryol::Locator::NonShared(setup.Locator.Location());
    const Oryol::Id shader = gfx()->CreateShader(setup);
    // A failed compile or link can leave a valid id whose resource is not usable, so both are
    // checked. The subclass gets one invalid id for either case and should fail its Setup on it.
    if (!shader.IsValid() || gfx()->QueryResourceInfo(shader).State != Oryol::ResourceState::Valid) {
        LLOG(ERROR) << "render object " << Name() << ": program " << program << " cannot be created";
        return Oryol::Id::InvalidId();
    }
    return shader;
}

glm::mat4 TextureRenderObject::CameraMvp(Oryol::Camera* camera) {
    return camera->GetProjectionMatrix() * camera->GetViewMatrix() * GetWorldMatrix();
}

}  // namespace kelrender
