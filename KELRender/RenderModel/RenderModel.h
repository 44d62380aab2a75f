// A node of the render model tree: owns an engine scene with its render objects and a camera,
// takes the texture frames of one moment and draws its scene into a rectangle of the current
// render target. Everything that touches the scene runs on the render thread of its host.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include <glm/glm.hpp>

#include "Base/RenderModelType.h"
#include "ColorConvert/YuvPlanes.h"
#include "Engine/Render/Scene.h"
#include "Filters/FilterObject.h"
#include "Media/TextureFrame.h"

namespace Oryol {
class AppContext;
class Camera;
class Gfx;
class InteractionDispatcher;
}  // namespace Oryol

namespace kelrender {

class CompositeRenderModel;
class RenderModelGroup;
struct CpuStitchGrid;

class RenderModel : public std::enable_shared_from_this<RenderModel> {
public:
    // Kinds a model draws as: 1 letterboxed by its aspect ratio, 2 the sphere view.
    static constexpr int kKindFlat = 1;
    static constexpr int kKindSphere = 2;

    explicit RenderModel(const RenderModelType& type);
    virtual ~RenderModel();
    RenderModel(const RenderModel&) = delete;
    RenderModel& operator=(const RenderModel&) = delete;

    virtual void UpdateModel(const RenderModelType& type) = 0;
    virtual bool SupportModel(const RenderModelType& type) = 0;
    virtual int GetTextureCount() = 0;
    virtual bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) = 0;
    // Whether the model draws this YUV frame (its only texture) from the frame's planes; the renderer
    // then hands it the planes through UpdateYuvPlanes instead of converting the picture first.
    virtual bool TakesYuvPlanes(const TextureFrame& frame) { return false; }
    // False when the model cannot draw them; the renderer converts the picture then.
    virtual bool UpdateYuvPlanes(const std::shared_ptr<YuvPlanes>& planes, double time) { return false; }
    // Draws the scene into the viewport (x, y, width, height in pixels), letterboxed for a flat kind.
    virtual void Draw(const glm::vec4& viewport);
    virtual Oryol::Camera* GetCamera() = 0;
    virtual CompositeRenderModel* GetComposite() { return nullptr; }
    virtual RenderModelGroup* AsGroup() { return nullptr; }
    virtual void AttachInteraction(Oryol::InteractionDispatcher* dispatcher) {}
    virtual void DetachInteraction(Oryol::InteractionDispatcher* dispatcher) {}
    virtual void AdjustInteraction(Oryol::InteractionDispatcher* dispatcher, const glm::vec4& rect, int order) {}
    virtual int GetKind() { return kKindFlat; }
    // Width / height the picture wants; 0 fills the viewport.
    virtual float GetAspectRatio() { return 0.0f; }
    // True when Draw covers every pixel of the viewport exactly once, with one mesh that does not
    // overlap itself: multisampling and depth cannot change such a picture, and nothing of what
    // was in the target before shows through.
    virtual bool FillsViewportOnce(const glm::vec4& viewport) { return false; }
    // For a picture that the CPU can draw as the software rasterizer would, the flat two-lens
    // stitch of one picture filling the viewport once, with flat stickers over it: brings the grid
    // up to the bound frame and copies it with the stickers' passes. False for any other picture.
    virtual bool TakeCpuStitchGrid(const glm::vec4& viewport, CpuStitchGrid& grid) { return false; }

    // Once per Init with a new context: sets up the scene, then CreateObjects creates the render objects.
    void Init(Oryol::AppContext* context);
    bool IsInited() const { return inited_; }
    const RenderModelType& GetRenderModelType() const { return renderModelType_; }
    Oryol::Scene& GetScene() { return scene_; }
    // Requires an initialised model.
    Oryol::Gfx* gfx() const;
    const std::vector<std::shared_ptr<FilterObject>>& GetFilters() const { return filters_; }
    void SetFilters(const std::vector<std::shared_ptr<FilterObject>>& filters) { filters_ = filters; }
    const std::set<int32_t>& GetFeatureTags() const { return featureTags_; }

    // The rectangle Draw uses inside a viewport, for a kind and an aspect ratio.
    static glm::vec4 DrawRect(const glm::vec4& viewport, int kind, float aspectRatio);

    // Where the model lies in a picture composed of several (x, y, width, height in pixels, origin
    // at the bottom left as for the engine's viewport). Setting a rectangle clears the
    // full-viewport flag; a model with the flag set (as every model starts) fills the picture.
    const glm::vec4& GetViewport() const { return viewport_; }
    void SetViewport(const glm::vec4& viewport);
    bool IsFullViewport() const { return fullViewport_; }
    void SetFullViewport(bool full) { fullViewport_ = full; }

protected:
    virtual void CreateObjects() = 0;
    // The full viewport, before every draw.
    virtual void OnBeforeDraw(const glm::vec4& viewport) {}
    virtual void OnAfterDraw() {}

    Oryol::AppContext* appContext_ = nullptr;
    Oryol::Scene scene_;
    RenderModelType renderModelType_;
    bool inited_ = false;
    std::vector<std::shared_ptr<FilterObject>> filters_;
    std::set<int32_t> featureTags_;

private:
    glm::vec4 viewport_{0.0f};
    bool fullViewport_ = true;
};

}  // namespace kelrender
