/*
 * Keeps two parallel records of a composition: a name-ordered map of child models and a scene of
 * flat planes named after them. Frames and initialisation go through the map, whereas placement
 * walks the scene and looks each plane's name up in the map. The names are the link between the
 * two, so adding or removing a child has to touch both.
 */
#include "RenderModel/RenderModelGroup.h"

#include "RenderObject/PlaneRenderObject.h"

namespace kelrender {

RenderModelGroup::RenderModelGroup() : RenderModel(RenderModelType(RenderModelType::PLANE)) {
    // The planes lie at z = 0 and the camera looks along -Z: from the origin they would fall outside
    // its depth range (0.1 to 2000).
    camera_.SetPosition(glm::vec3(0.0f, 0.0f, 1.0f));
}

RenderModelGroup::~RenderModelGroup() {
    // Render objects leave their group before they are destroyed.
    const std::vector<std::shared_ptr<Oryol::Object3D>> planes = scene_.Children();
    // The loop runs over a copy, so removing a plane from the scene cannot disturb the iteration.
    for (const std::shared_ptr<Oryol::Object3D>& plane : planes) scene_.RemoveChild(plane);
}

void RenderModelGroup::AddRenderModel(const std::shared_ptr<RenderModel>& model, const std::string& name) {
    children_[name] = model;
    scene_.AddChild(std::make_shared<PlaneRenderObject>(1.0f, 1.0f, 0, name));
}

void RenderModelGroup::RemoveRenderModel(const std::string& name) {
    children_.erase(name);
    if (const std::shared_ptr<Oryol::Object3D> plane = scene_.FindChild(name)) scene_.RemoveChild(plane);
}

std::vector<std::shared_ptr<RenderModel>> RenderModelGroup::GetRenderModels() const {
    std::vector<std::shared_ptr<RenderModel>> models;
    models.reserve(children_.size());
    for (const auto& entry : children_) models.push_back(entry.second);
    return models;
}

std::vector<std::string> RenderModelGroup::GetRenderModelNames() const {
    std::vector<std::string> names;
    names.reserve(children_.size());
    for (const auto& entry : children_) names.push_back(entry.first);
    return names;
}

glm::vec4 RenderModelGroup::ChildRect(const std::string& name, const glm::vec4& groupViewport) const {
    const auto it = children_.find(name);
    if (it == children_.end() || it->second->IsFullViewport()) return groupViewport;
    return it->second->GetViewport();
}

int RenderModelGroup::GetTextureCount() { return children_.empty() ? 0 : children_.begin()->second->GetTextureCount(); }

bool RenderModelGroup::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) {
    // The children's own results are not consulted; the group reports success even without
    // children.
    for (const auto& entry : children_) entry.second->UpdateFrame(frames, time);
    return true;
}

void RenderModelGroup::CreateObjects() {
    for (const auto& entry : children_) entry.second->Init(appContext_);
}

void RenderModelGroup::LayoutChildren(const glm::vec4& g) {
    // An empty group viewport has no place for anything; dividing by it would leave NaNs behind.
    if (!(g.z > 0.0f && g.w > 0.0f)) return;
    const glm::dvec4 v(g);
    for (const std::shared_ptr<Oryol::Object3D>& plane : scene_.Children()) {
        // A name added twice and removed once leaves a plane with no child behind.
        if (children_.count(plane->Name()) == 0) continue;
        const glm::vec4 rect = ChildRect(plane->Name(), g);
        const glm::dvec4 r(rect);
        // Offset between the two centres, in units where the group is 2 wide and 2 high. In a
        // group of (0, 0, 2000, 1000) the child (1000, 0, 1000, 1000) has its centre at x = 1500,
        // 500 right of the group's, giving 500 / 2000 * 2 = 0.5; y gives 0 and the scale is (0.5,
        // 1).
        plane->SetPosition(glm::vec3(float((r.x + r.z * 0.5 - (v.x + v.z * 0.5)) / v.z * 2.0),
                                     float((r.y + r.w * 0.5 - (v.y + v.w * 0.5)) / v.w * 2.0), 0.0f));
        plane->SetScale(rect.z / g.z, rect.w / g.w, 1.0f);
    }
}

}  // namespace kelrender
