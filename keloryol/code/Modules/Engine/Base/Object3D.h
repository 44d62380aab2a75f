#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Object3D
    @brief node of the scene graph: a named local transform with owned children

    The local matrix is translation * scale * rotation (T*S*R): the scale acts
    along the parent's axes after the rotation. Local, world and the copy of
    the parent's world matrix are cached behind dirty flags; setters only mark
    flags, getters rebuild what is marked. A child's parent link is a plain
    pointer; the parent owns its children through shared pointers. A node that
    is destroyed clears the parent links of its children, so a child that
    outlives it becomes a root instead of pointing at freed memory.
    Render thread only.
*/
#include <memory>
#include <string>
#include <vector>
#include <glm/vec3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Oryol {

class Object3D {
public:
    /// a root node with identity transform
    Object3D(const std::string& name, const glm::vec3& upAxis);
    virtual ~Object3D();
    Object3D(const Object3D&) = delete;
    Object3D& operator=(const Object3D&) = delete;

    /// called on a child right after its parent added it
    virtual void OnObjectAdded();
    virtual bool IsCamera();
    virtual bool IsRenderObject();
    /// "[name position: vec3(..) quaternion: quat(w, {x, y, z}) scale: vec3(..) upAxis: vec3(..)]"
    virtual std::string ToString();
    /// translation * scale * rotation
    virtual void ComputeLocalMatrix(glm::mat4& out);
    /// parent world * local, or local alone for a root
    virtual void ComputeWorldMatrix(glm::mat4& out);

    /// append a child that has no parent yet (asserts otherwise)
    void AddChild(const std::shared_ptr<Object3D>& child);
    /// detach a child; a node that is not a child is ignored
    void RemoveChild(const std::shared_ptr<Object3D>& child);
    /// first child with exactly this name, or empty
    std::shared_ptr<Object3D> FindChild(const std::string& name) const;
    Object3D* Parent() const { return this->parent_; }
    std::vector<std::shared_ptr<Object3D>>& Children() { return this->children_; }
    std::string Name() const { return this->name_; }
    /// hand out the child list and empty it; the children's parent links stay
    std::vector<std::shared_ptr<Object3D>> TakeChildren();

    void SetScale(float x, float y, float z);
    void SetScale(float s);
    void SetPosition(const glm::vec3& p);
    /// rotations about the node's own axes
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);
    void Rotate(const glm::vec3& axis, float angle);
    /// rotation about an axis of the parent's frame (axis used as given)
    void RotateInParent(const glm::vec3& axis, float angle);
    /// moves along a direction of the node's own frame
    void Translate(const glm::vec3& v);
    void TranslateX(float d);
    void TranslateY(float d);
    void TranslateZ(float d);
    /// turn towards a point of the parent's frame (+z at it; a camera's -z)
    void LookAt(const glm::vec3& target);
    void ResetTransform();
    /// take scale, rotation and position from a matrix
    void SetMatrix(const glm::mat4& m);

    glm::mat4 GetLocalMatrix();
    glm::mat4 GetWorldMatrix();
    /// refresh this node and its ancestors; true when this world matrix was rebuilt
    bool UpdateMatrices();
    void UpdateLocalMatrix();
    void UpdateWorldMatrix();

    const glm::vec3& GetScale() const { return this->scale_; }
    const glm::quat& GetQuaternion() const { return this->quaternion_; }
    const glm::vec3& GetPosition() const { return this->position_; }
    const glm::vec3& GetUpAxis() const { return this->upAxis_; }

protected:
    std::vector<std::shared_ptr<Object3D>> children_;
    std::string name_;
    glm::vec3 upAxis_;
    Object3D* parent_ = nullptr;
    glm::vec3 scale_{1.0f, 1.0f, 1.0f};
    glm::quat quaternion_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 position_{0.0f, 0.0f, 0.0f};
    glm::mat4 localMatrix_{1.0f};
    glm::mat4 worldMatrix_{1.0f};
    glm::mat4 parentWorldMatrix_{1.0f};
    bool parentDirty_ = true;
    bool localDirty_ = true;
    bool worldDirty_ = true;

private:
    void markChildrenParentDirty();
};

} // namespace Oryol
