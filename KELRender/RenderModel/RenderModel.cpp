/*
 * Sets up a scene for one engine context and draws it centred in a viewport, letterboxed for the
 * flat kind. Init must come before Draw, since gfx() needs the context.
 */
#include "RenderModel/RenderModel.h"

#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Engine/Base/Camera.h"
#include "Gfx/Gfx.h"

namespace kelrender {

RenderModel::RenderModel(const RenderModelType& type)
    : scene_("Scene", glm::vec3(0.0f, 1.0f, 0.0f)), renderModelType_(type) {}

RenderModel::~RenderModel() = default;

Oryol::Gfx* RenderModel::gfx() const {
    o_assert(this->appContext_);
    return this->appContext_->GetGfx();
}

void RenderModel::Init(Oryol::AppContext* context) {
    if (inited_ && context == appContext_) return;
    // Raised before CreateObjects, because setters called from there, such as SetLogoEnabled, do
    // nothing to the scene until the flag is set.
    inited_ = true;
    appContext_ = context;
    scene_.Init(context);
    CreateObjects();
}

void RenderModel::SetViewport(const glm::vec4& viewport) {
    viewport_ = viewport;
    fullViewport_ = false;
}

glm::vec4 RenderModel::DrawRect(const glm::vec4& viewport, int kind, float aspect) {
    glm::vec4 rect = viewport;
    if (kind != kKindFlat || aspect == 0.0f) return rect;
    // A 1920 x 1080 viewport with aspect 2 is too narrow (1920 against 2160), so the height drops
    // to 960 and y rises by 60; with aspect 1 the width drops to 1080 and x rises by 420.
    if (viewport.z > viewport.w * aspect) {
        rect.z = viewport.w * aspect;
        rect.x = viewport.x + static_cast<float>((double(viewport.z) - double(rect.z)) * 0.5);
    } else {
        rect.w = viewport.z / aspect;
        rect.y = viewport.y + static_cast<float>((double(viewport.w) - double(rect.w)) * 0.5);
    }
    return rect;
}

void RenderModel::Draw(const glm::vec4& viewport) {
    const int32_t mode = renderModelType_.GetViewportMode();
    const glm::vec4 rect = DrawRect(viewport, mode != 0 ? mode : GetKind(), GetAspectRatio());
    if (rect != viewport) {
        gfx()->ApplyViewPort(static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.z),
                             static_cast<int>(rect.w), false);
    }
    OnBeforeDraw(viewport);
    Oryol::Camera* camera = GetCamera();
    scene_.OnBeforeRenderPass(camera);
    scene_.Render(camera);
    scene_.OnAfterRenderPass(camera);
    OnAfterDraw();
}

}  // namespace kelrender
