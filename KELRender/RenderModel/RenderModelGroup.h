// Several render models composed into one picture, each in a rectangle of its own: two views side
// by side, or a small view inside a large one. Every child is named; the group's scene holds one
// flat plane per child, named after it, in the order the children were added, so later planes draw
// over earlier ones. The renderer draws each child into a texture of its own, gives it to the plane
// of the child's name, then draws the group, which places and scales the planes just before.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Engine/Base/OrthographicCamera.h"
#include "RenderModel/RenderModel.h"

namespace kelrender {

class RenderModelGroup : public RenderModel {
public:
    RenderModelGroup();
    ~RenderModelGroup() override;

    // Stores the child under the name, replacing one stored there before, and appends a plane of
    // that name to the scene (a further one when the name was there already). A child added after
    // the group was initialised is initialised by the caller with the group's context.
    void AddRenderModel(const std::shared_ptr<RenderModel>& model, const std::string& name);
    // Drops the child and the first plane of the name; an unknown name changes nothing.
    void RemoveRenderModel(const std::string& name);
    // The children in byte-wise name order.
    std::vector<std::shared_ptr<RenderModel>> GetRenderModels() const;
    // The names of GetRenderModels, in the same order.
    std::vector<std::string> GetRenderModelNames() const;

    // Where the named child lies inside the group viewport: its own viewport (RenderModel::GetViewport),
    // or the whole group viewport for a full-viewport or unknown child.
    glm::vec4 ChildRect(const std::string& name, const glm::vec4& groupViewport) const;

    void UpdateModel(const RenderModelType&) override {}
    // A group never changes its type.
    bool SupportModel(const RenderModelType&) override { return false; }
    // The first child's count in name order; 0 without children.
    int GetTextureCount() override;
    // The same frames and time to every child, in name order.
    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) override;
    Oryol::Camera* GetCamera() override { return &camera_; }
    RenderModelGroup* AsGroup() override { return this; }

    // Places and scales every plane after its child's rectangle inside the group viewport g; the
    // group spans 2 units each way in the camera. A plane whose name has no child is skipped.
    void LayoutChildren(const glm::vec4& g);

protected:
    // Initialises the children present now with the group's context.
    void CreateObjects() override;
    void OnBeforeDraw(const glm::vec4& viewport) override { LayoutChildren(viewport); }

private:
    std::map<std::string, std::shared_ptr<RenderModel>> children_;
    Oryol::OrthographicCamera camera_;
};

}  // namespace kelrender
