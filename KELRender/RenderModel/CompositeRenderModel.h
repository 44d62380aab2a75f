// Several render models in one picture: the renderer draws each child into a texture of its own
// at the size of the child's layout rectangle, and the composite shows those textures on flat
// planes of its own scene (mode 0) or merges them with one colour filter (mode 1). Used for the
// stereo picture of two dewarped eyes. The only inner node of the render model tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Engine/Base/OrthographicCamera.h"
#include "Media/RenderFrameGroup.h"
#include "RenderModel/RenderModel.h"

namespace Oryol {
class InteractionArea;
}

namespace kelrender {

// Where a rectangle lies inside a parent rectangle. Each value is a fraction of the parent's width
// (x, width) or height (y, height) when relative, else a pixel count times the device pixel ratio.
struct ViewportLayout {
    struct Value {
        bool relative = false;
        float fraction = 0.0f;
        int32_t pixels = 0;

        static Value Absolute(int32_t pixels) { return {false, 0.0f, pixels}; }
        static Value Relative(float fraction) { return {true, fraction, 0}; }
        // The value inside a parent extent.
        double Resolve(double parentExtent, double devicePixelRatio) const {
            return relative ? parentExtent * double(fraction) : double(pixels) * devicePixelRatio;
        }
    };

    // 0: x and y give the top-left corner; 1: the centre; any other value puts the corner at (0, 0).
    int32_t anchor = 0;
    Value x = Value::Absolute(0);
    Value y = Value::Absolute(0);
    Value width = Value::Relative(1.0f);
    Value height = Value::Relative(1.0f);

    // The whole parent.
    ViewportLayout() = default;
    // Position in pixels, size relative.
    ViewportLayout(int32_t xPixels, int32_t yPixels, float widthFraction, float heightFraction);
    // All relative.
    ViewportLayout(float xFraction, float yFraction, float widthFraction, float heightFraction);
    // All in pixels.
    ViewportLayout(int32_t xPixels, int32_t yPixels, int32_t widthPixels, int32_t heightPixels);

    // The rectangle (x, y, width, height) relative to the parent's origin, y from the top.
    glm::dvec4 TopDown(double parentWidth, double parentHeight, double devicePixelRatio) const;
    // The same with y from the bottom.
    glm::dvec4 BottomUp(double parentWidth, double parentHeight, double devicePixelRatio) const;
};

class CompositeRenderModel : public RenderModel {
public:
    struct Child {
        std::shared_ptr<RenderModel> model;
        ViewportLayout layout;
        // Name of the child's plane; empty becomes "composite_object_<index>".
        std::string name;
        // Which frames of a frame group the child gets; empty: all of them.
        std::vector<int> inputs;
    };
    struct Setup {
        // 0: child planes; any other value: merge filter.
        int32_t mode = 0;
        int32_t textureCount = 0;
        std::vector<Child> children;
        std::shared_ptr<FilterObject> mergeFilter;
        std::shared_ptr<Oryol::InteractionArea> interactionArea;
        ViewportLayout areaLayout;
    };

    explicit CompositeRenderModel(const Setup& setup);
    ~CompositeRenderModel() override;

    void UpdateModel(const RenderModelType&) override {}
    bool SupportModel(const RenderModelType&) override { return false; }
    int GetTextureCount() override { return setup_.textureCount; }
    // Mode 0: frame i to child i's plane; mode 1: all texture ids to the merge filter.
    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) override;
    void Draw(const glm::vec4& viewport) override;
    Oryol::Camera* GetCamera() override { return &camera_; }
    CompositeRenderModel* GetComposite() override { return this; }
    void AttachInteraction(Oryol::InteractionDispatcher* dispatcher) override;
    void DetachInteraction(Oryol::InteractionDispatcher* dispatcher) override;
    void AdjustInteraction(Oryol::InteractionDispatcher* dispatcher, const glm::vec4& rect, int order) override;

    // Hands each child the frames its inputs select, padded to what the child takes.
    bool UpdateFrameGroup(const std::shared_ptr<RenderFrameGroup>& group);
    const Setup& GetSetup() const { return setup_; }

protected:
    void CreateObjects() override;
    void OnBeforeDraw(const glm::vec4& viewport) override;

private:
    Setup setup_;
    Oryol::OrthographicCamera camera_;
    Oryol::InteractionDispatcher* dispatcher_ = nullptr;
    glm::vec4 lastViewport_{0.0f};
    bool layoutDirty_ = false;
};

}  // namespace kelrender
