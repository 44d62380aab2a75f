/*
 * Combines child render models either on planes in its own scene or through a merge filter.
 * CreateObjects has to run first, as it initialises the children and adds the planes that later
 * calls find by name. UpdateFrameGroup passes source frames to the children, while UpdateFrame
 * takes the pictures to be combined. OnBeforeDraw places the planes whenever the viewport changes,
 * and AdjustInteraction applies the same child layouts to input areas.
 */
#include "RenderModel/CompositeRenderModel.h"

#include <cmath>

#include "Core/AppContext.h"
#include "Engine/Control/InteractionDispatcher.h"
#include "Gfx/Gfx.h"
#include "RenderObject/PlaneRenderObject.h"
#include "llog/llog.h"

namespace kelrender {
namespace {

constexpr const char* kDefaultChildName = "composite_object_";

}  // namespace

ViewportLayout::ViewportLayout(int32_t xPixels, int32_t yPixels, float widthFraction, float heightFraction)
    : x(Value::Absolute(xPixels)),
      y(Value::Absolute(yPixels)),
      width(Value::Relative(widthFraction)),
      height(Value::Relative(heightFraction)) {}

ViewportLayout::ViewportLayout(float xFraction, float yFraction, float widthFraction, float heightFraction)
    : x(Value::Relative(xFraction)),
      y(Value::Relative(yFraction)),
      width(Value::Relative(widthFraction)),
      height(Value::Relative(heightFraction)) {}

// The argument types pick the overload: (0, 0, 1, 1) is a single pixel scaled by the device ratio,
// whereas (0.0f, 0.0f, 1.0f, 1.0f) is the whole parent.
ViewportLayout::ViewportLayout(int32_t xPixels, int32_t yPixels, int32_t widthPixels, int32_t heightPixels)
    : x(Value::Absolute(xPixels)),
      y(Value::Absolute(yPixels)),
      width(Value::Absolute(widthPixels)),
      height(Value::Absolute(heightPixels)) {}

glm::dvec4 ViewportLayout::TopDown(double parentWidth, double parentHeight, double devicePixelRatio) const {
    const double w = width.Resolve(parentWidth, devicePixelRatio);
    const double h = height.Resolve(parentHeight, devicePixelRatio);
    double left = x.Resolve(parentWidth, devicePixelRatio);
    double top = y.Resolve(parentHeight, devicePixelRatio);
    if (anchor == 1) {
        left -= w * 0.5;
        top -= h * 0.5;
    } else if (anchor != 0) {
        left = 0.0;
        top = 0.0;
    }
    return glm::dvec4(left, top, w, h);
}

glm::dvec4 ViewportLayout::BottomUp(double parentWidth, double parentHeight, double devicePixelRatio) const {
    glm::dvec4 r = TopDown(parentWidth, parentHeight, devicePixelRatio);
    // r.w is the height here. A rectangle 150 high whose top is at 100 in a parent 500 high starts
    // 500 - 100 - 150 = 250 above the bottom.
    r.y = parentHeight - r.y - r.w;
    return r;
}

CompositeRenderModel::CompositeRenderModel(const Setup& setup)
    : RenderModel(RenderModelType(RenderModelType::PLANE)), setup_(setup) {
    // The planes lie at z = 0 and the camera looks along -Z: from the origin they would fall
    // outside its depth range (0.1 to 2000).
    camera_.SetPosition(glm::vec3(0.0f, 0.0f, 1.0f));
}

CompositeRenderModel::~CompositeRenderModel() = default;

void CompositeRenderModel::CreateObjects() {
    for (size_t i = 0; i < setup_.children.size(); ++i) {
        Child& child = setup_.children[i];
        child.model->Init(appContext_);
        // The name is stored back into setup_ because UpdateFrame and OnBeforeDraw look the plane
        // up by it. Names given by the caller must differ between children, or lookups for two of
        // them would ask for the same plane.
        if (child.name.empty()) child.name = kDefaultChildName + std::to_string(i);
        if (setup_.mode == 0) scene_.AddChild(std::make_shared<PlaneRenderObject>(1.0f, 1.0f, 0, child.name));
    }
    if (setup_.mode == 1) {
        LLOG_CHECK(setup_.mergeFilter != nullptr);
        setup_.mergeFilter->SetAppContext(appContext_);
    }
}

bool CompositeRenderModel::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) {
    if (setup_.mode == 0) {
        // Fewer frames than children leave the remaining planes as they are.
        for (size_t i = 0; i < setup_.children.size() && i < frames.size(); ++i) {
            auto plane = std::dynamic_pointer_cast<PlaneRenderObject>(scene_.FindChild(setup_.children[i].name));
            if (plane) plane->UpdateTexture(frames[i], time);
        }
    } else if (setup_.mergeFilter) {
        std::vector<Oryol::Id> textures;
        textures.reserve(frames.size());
        // Each frame is dereferenced, so the list must hold no null pointers; an empty frame is
        // the way to say there is no picture.
        for (const auto& frame : frames) textures.push_back(frame->GetTextureId());
        setup_.mergeFilter->SetInputTextures(textures);
    }
    return true;
}

// Works on the inputs of the children, not on the composite's own planes or filter, which
// UpdateFrame feeds.
bool CompositeRenderModel::UpdateFrameGroup(const std::shared_ptr<RenderFrameGroup>& group) {
    const std::vector<std::shared_ptr<RgbTextureFrame>> all = group->GetTextureFrames();
    const std::vector<std::shared_ptr<RenderFrame>>& renderFrames = group->GetFrames();
    for (const Child& child : setup_.children) {
        std::vector<std::shared_ptr<RgbTextureFrame>> frames;
        double time = 0.0;
        if (child.inputs.empty()) {
            frames = all;
            time = group->GetTimestamp();
        } else {
            for (int index : child.inputs) {
                if (index < 0 || size_t(index) >= all.size()) {
                    // The placeholder keeps later inputs in their slots: with two frames, inputs
                    // {5, 0} become an empty frame followed by frame 0.
                    frames.push_back(CreateEmptyTextureFrame());
                    continue;
                }
                frames.push_back(all[size_t(index)]);
                // The last selected frame that exists sets the time: inputs {0, 1} with timestamps
                // 40 and 56 give 56. A child without inputs gets the group's timestamp instead.
                if (renderFrames[size_t(index)]) time = renderFrames[size_t(index)]->GetTimestamp();
            }
        }
        while (int(frames.size()) < child.model->GetTextureCount()) frames.push_back(CreateEmptyTextureFrame());
        child.model->UpdateFrame(frames, time);
    }
    return true;
}

void CompositeRenderModel::Draw(const glm::vec4& viewport) {
    if (setup_.mode == 0) {
        RenderModel::Draw(viewport);
        return;
    }
    // This path bypasses RenderModel::Draw, so it calls the hook itself.
    OnBeforeDraw(viewport);
    if (setup_.mergeFilter) setup_.mergeFilter->Draw(viewport);
}

void CompositeRenderModel::OnBeforeDraw(const glm::vec4& viewport) {
    // Written so that a NaN counts as a change.
    if (!(viewport.x == lastViewport_.x && viewport.y == lastViewport_.y && viewport.z == lastViewport_.z &&
          viewport.w == lastViewport_.w)) {
        lastViewport_ = viewport;
        layoutDirty_ = true;
    }
    // Plane layout is skipped while the viewport stays the same, and the merge filter has no
    // planes to place.
    if (!layoutDirty_ || setup_.mode != 0) return;
    const glm::dvec4 v(viewport);
    const double ratio = gfx()->DisplayAttrs().DevicePixelRatio;
    for (const Child& child : setup_.children) {
        const std::shared_ptr<Oryol::Object3D> plane = scene_.FindChild(child.name);
        if (!plane) continue;
        const glm::dvec4 r = child.layout.BottomUp(v.z, v.w, ratio);
        // Positions are offsets from the viewport centre in units where the viewport is 2 wide and
        // 2 high. For a viewport of 1000 by 500 at (0, 0), a child on the left half has its centre
        // at 250, which gives x = (250 - 500) / 1000 * 2 = -0.5 and an x scale of 0.5.
        plane->SetPosition(glm::vec3(float((r.x + r.z * 0.5 - (v.x + v.z * 0.5)) / v.z * 2.0),
                                     float((r.y + r.w * 0.5 - (v.y + v.w * 0.5)) / v.w * 2.0), 0.0f));
        plane->SetScale(float(r.z / v.z), float(r.w / v.w), 1.0f);
    }
    layoutDirty_ = false;
}

void CompositeRenderModel::AttachInteraction(Oryol::InteractionDispatcher* dispatcher) {
    // The dispatcher is handed a raw pointer; the shared pointer in setup_ keeps the area alive,
    // and DetachInteraction removes it by the same pointer.
    if (setup_.interactionArea) dispatcher->AddDefaultInteractionArea(setup_.interactionArea.get());
    dispatcher_ = dispatcher;
    for (const Child& child : setup_.children) child.model->AttachInteraction(dispatcher);
}

void CompositeRenderModel::DetachInteraction(Oryol::InteractionDispatcher* dispatcher) {
    if (setup_.interactionArea) dispatcher->RemoveInteractionArea(setup_.interactionArea.get());
    dispatcher_ = nullptr;
    for (const Child& child : setup_.children) child.model->DetachInteraction(dispatcher);
}

// Input rectangles count y from the top, unlike the planes, which are placed with BottomUp. The
// given order applies to the composite's own area only; children are ordered by their index, so
// child 1 gets order 1.
void CompositeRenderModel::AdjustInteraction(Oryol::InteractionDispatcher* dispatcher, const glm::vec4& rect,
                                             int order) {
    const double ratio = gfx()->DisplayAttrs().DevicePixelRatio;
    if (setup_.interactionArea) {
        const glm::dvec4 area = setup_.areaLayout.TopDown(rect.z, rect.w, ratio);
        dispatcher->AdjustInteractionArea(setup_.interactionArea.get(), glm::vec4(area), order);
    }
    for (size_t i = 0; i < setup_.children.size(); ++i) {
        const glm::dvec4 r = setup_.children[i].layout.TopDown(rect.z, rect.w, ratio);
        setup_.children[i].model->AdjustInteraction(dispatcher, glm::vec4(r), int(i));
    }
}

}  // namespace kelrender
