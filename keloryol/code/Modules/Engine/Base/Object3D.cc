//------------------------------------------------------------------------------
//  Object3D.cc
//------------------------------------------------------------------------------
#include "Engine/Base/Object3D.h"
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <glm/gtx/string_cast.hpp>
#include "Core/Assertion.h"

namespace Oryol {

namespace {
// glm's quaternion of a rotation about an axis: (axis * sin(a/2), cos(a/2))
glm::quat
axisAngle(const glm::vec3& axis, float angle) {
    // The axis must have length 1, or the result is no unit quaternion and would not be a pure
    // rotation.
    const float s = std::sin(angle * 0.5f);
    return glm::quat(std::cos(angle * 0.5f), axis.x * s, axis.y * s, axis.z * s);
}
} // namespace

//------------------------------------------------------------------------------
Object3D::Object3D(const std::string& name, const glm::vec3& upAxis) : name_(name), upAxis_(upAxis) {
}

//------------------------------------------------------------------------------
Object3D::~Object3D() {
    // Children that other holders keep alive become roots.
    for (const auto& child : this->children_) {
        if (child && child->parent_ == this) {
            // Left in place, the pointer would outlive this object and UpdateMatrices on the child
            // would follow it.
            child->parent_ = nullptr;
            // The child's world matrix still contains this parent's transform; the flag makes the
            // next UpdateMatrices rebuild it from the local matrix alone.
            child->parentDirty_ = true;
        }
    }
}

//------------------------------------------------------------------------------
void
Object3D::OnObjectAdded() {
}

bool
Object3D::IsCamera() {
    return false;
}

bool
Object3D::IsRenderObject() {
    return false;
}

//------------------------------------------------------------------------------
std::string
Object3D::ToString() {
    return "[" + this->name_ + " position: " + glm::to_string(this->position_) +
           " quaternion: " + glm::to_string(this->quaternion_) + " scale: " + glm::to_string(this->scale_) +
           " upAxis: " + glm::to_string(this->upAxis_) + "]";
}

//------------------------------------------------------------------------------
void
Object3D::ComputeLocalMatrix(glm::mat4& out) {
    // Read from right to left: rotate, then scale, then move. The scale therefore acts along the
    // parent's axes: with a quarter turn about z and scale (2, 1, 1), the point (1, 0, 0) turns to
    // (0, 1, 0) and is not stretched.
    out = glm::translate(glm::mat4(1.0f), this->position_) * glm::scale(glm::mat4(1.0f), this->scale_) *
          glm::mat4_cast(this->quaternion_);
}

//------------------------------------------------------------------------------
void
Object3D::ComputeWorldMatrix(glm::mat4& out) {
    if (this->parent_) {
        // This is a cached copy of the parent's world matrix, so it is right only after
        // UpdateMatrices has refreshed it.
        out = this->parentWorldMatrix_ * this->localMatrix_;
    } else {
        out = this->localMatrix_;
    }
}

//------------------------------------------------------------------------------
void
Object3D::AddChild(const std::shared_ptr<Object3D>& child) {
    // An object has at most one parent; to move it, call RemoveChild on the old parent first.
    o_assert(child->parent_ == nullptr);
    child->parent_ = this;
    child->parentDirty_ = true;
    // The parent owns its children through shared pointers, while the link back is a plain
    // pointer, so the two don't keep each other alive.
    this->children_.push_back(child);
    // Called last, so that the hook sees the finished link.
    child->OnObjectAdded();
}

//------------------------------------------------------------------------------
void
Object3D::RemoveChild(const std::shared_ptr<Object3D>& child) {
    auto it = std::find(this->children_.begin(), this->children_.end(), child);
    // An object that is not a direct child is ignored without an error.
    if (it == this->children_.end()) {
        return;
    }
    o_assert(child->parent_ == this);
    child->parent_ = nullptr;
    child->parentDirty_ = true;
    // Erasing comes last because child may refer to the very element that is erased here.
    this->children_.erase(it);
}

//------------------------------------------------------------------------------
std::shared_ptr<Object3D>
Object3D::FindChild(const std::string& name) const {
    // Searches direct children only; if names repeat, the one added first wins.
    for (const auto& child : this->children_) {
        if (child->name_ == name) {
            return child;
        }
    }
    return nullptr;
}

//------------------------------------------------------------------------------
std::vector<std::shared_ptr<Object3D>>
Object3D::TakeChildren() {
    std::vector<std::shared_ptr<Object3D>> result = this->children_;
    this->children_.clear();
    return result;
}

//------------------------------------------------------------------------------
void
Object3D::SetScale(float x, float y, float z) {
    this->scale_ = glm::vec3(x, y, z);
    // Setters only mark the local matrix as stale. It is rebuilt when a matrix is next asked for,
    // so several changes in a row cost one rebuild.
    this->localDirty_ = true;
}

void
Object3D::SetScale(float s) {
    this->SetScale(s, s, s);
}

void
Object3D::SetPosition(const glm::vec3& p) {
    this->position_ = p;
    this->localDirty_ = true;
}

//------------------------------------------------------------------------------
void
Object3D::RotateX(float angle) {
    this->Rotate(glm::vec3(1.0f, 0.0f, 0.0f), angle);
}

void
Object3D::RotateY(float angle) {
    this->Rotate(glm::vec3(0.0f, 1.0f, 0.0f), angle);
}

void
Object3D::RotateZ(float angle) {
    this->Rotate(glm::vec3(0.0f, 0.0f, 1.0f), angle);
}

void
Object3D::Rotate(const glm::vec3& axis, float angle) {
    glm::vec3 a = axis;
    const float len = glm::length(a);
    // Small deviations are tolerated to save the division. The axis must not be zero, as it is
    // divided by its length.
    if (std::fabs(len - 1.0f) > 0.001f) {
        a /= len;
    }
    // Multiplying on the right turns about the object's own, already rotated axes.
    this->quaternion_ = this->quaternion_ * axisAngle(a, angle);
    this->localDirty_ = true;
}

void
Object3D::RotateInParent(const glm::vec3& axis, float angle) {
    // Multiplying on the left turns about the parent's axes. The axis is not normalized here, so
    // it must come in with length 1.
    this->quaternion_ = axisAngle(axis, angle) * this->quaternion_;
    this->localDirty_ = true;
}

//------------------------------------------------------------------------------
void
Object3D::Translate(const glm::vec3& v) {
    // The step is given in the object's own axes and goes through the same rotation and scale as
    // its points. With a quarter turn about z and scale (2, 3, 1), a step of (1, 0, 0) moves the
    // position by (0, 3, 0).
    this->position_ += (this->quaternion_ * v) * this->scale_;
    this->localDirty_ = true;
}

void
Object3D::TranslateX(float d) {
    this->Translate(glm::vec3(d, 0.0f, 0.0f));
}

void
Object3D::TranslateY(float d) {
    this->Translate(glm::vec3(0.0f, d, 0.0f));
}

void
Object3D::TranslateZ(float d) {
    this->Translate(glm::vec3(0.0f, 0.0f, d));
}

//------------------------------------------------------------------------------
void
Object3D::LookAt(const glm::vec3& target) {
    // The target is compared with position_ directly, so it must be given in the parent's space.
    glm::vec3 d = target - this->position_;
    if (this->IsCamera()) {
        // A camera looks along -z, so its +z has to point away from the target.
        d = -d;
    }
    if (glm::length(d) <= 1e-6f) {
        // The target coincides with the position and gives no direction, so +z is used;
        // normalizing a zero vector would give NaN.
        d.z = 1.0f;
    }
    glm::vec3 f = glm::normalize(d);
    glm::vec3 r = glm::cross(this->upAxis_, f);
    if (glm::length(r) <= 1e-6f) {
        // looking along the up axis: nudge the direction off it
        if (std::fabs(this->upAxis_.z - 1.0f) <= 1e-6f) {
            // With z as the up axis, a nudge along z would leave the direction parallel to it, so
            // x is used.
            f.x += 1e-4f;
        } else {
            f.z += 1e-4f;
        }
        f = glm::normalize(f);
        r = glm::cross(this->upAxis_, f);
    }
    r = glm::normalize(r);
    // Both inputs are perpendicular and of length 1, so this needs no normalizing. With up (0, 1,
    // 0) and f (1, 0, 0), r is (0, 0, -1) and u is (0, 1, 0).
    const glm::vec3 u = glm::cross(f, r);
    // The columns are the directions that the object's x, y and z axes get.
    this->quaternion_ = glm::quat_cast(glm::mat3(r, u, f));
    this->localDirty_ = true;
}

//------------------------------------------------------------------------------
void
Object3D::ResetTransform() {
    this->scale_ = glm::vec3(1.0f, 1.0f, 1.0f);
    // The constructor takes w first, so this is the identity rotation.
    this->quaternion_ = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    this->position_ = glm::vec3(0.0f, 0.0f, 0.0f);
    this->localDirty_ = true;
}

//------------------------------------------------------------------------------
void
Object3D::SetMatrix(const glm::mat4& m) {
    this->ResetTransform();
    // Brings localMatrix_ in line with the reset transform before it is multiplied in below;
    // otherwise the old transform would leak into the result.
    this->UpdateLocalMatrix();
    const glm::mat4 M = m * this->localMatrix_;
    glm::vec3 scale, translation, skew;
    glm::vec4 perspective;
    glm::quat rotation;
    // If the matrix can't be decomposed, the object keeps the reset transform. Skew and
    // perspective are read out but not stored.
    if (glm::decompose(M, scale, rotation, translation, skew, perspective)) {
        // glm 0.9.9's decompose already yields the quaternion of the matrix's
        // rotation part; the conjugation older releases needed must not happen.
        this->scale_ = scale;
        this->quaternion_ = rotation;
        this->position_ += translation;
    }
    this->localDirty_ = true;
}

//------------------------------------------------------------------------------
glm::mat4
Object3D::GetLocalMatrix() {
    if (this->localDirty_) {
        this->UpdateLocalMatrix();
    }
    return this->localMatrix_;
}

//------------------------------------------------------------------------------
glm::mat4
Object3D::GetWorldMatrix() {
    this->UpdateMatrices();
    return this->worldMatrix_;
}

//------------------------------------------------------------------------------
bool
Object3D::UpdateMatrices() {
    // Returns whether the world matrix was recomputed in this call, which tells a child calling
    // from below that its cached parent matrix is out of date.
    if (nullptr == this->parent_) {
        // A root whose parent link was just cut still holds the old parent's
        // transform in its world matrix, so that counts as a change too.
        const bool detached = this->parentDirty_;
        this->parentDirty_ = false;
        if (!this->localDirty_ && !this->worldDirty_ && !detached) {
            return false;
        }
        this->UpdateLocalMatrix();
        this->UpdateWorldMatrix();
        return true;
    }
    // Recursion goes up to the root first, so each level builds on a finished parent matrix.
    const bool parentUpdated = this->parent_->UpdateMatrices();
    // The return value alone is not enough. If the parent was already refreshed through a sibling,
    // it reports no change now, but parentDirty_ still records that this object has not picked up
    // the new matrix.
    if (parentUpdated || this->parentDirty_) {
        this->parentWorldMatrix_ = this->parent_->worldMatrix_;
        // Cleared only after the parent's update, because that update sets the flag on all its
        // children, this one included.
        this->parentDirty_ = false;
    } else if (!this->localDirty_ && !this->worldDirty_) {
        return false;
    }
    if (this->localDirty_) {
        this->UpdateLocalMatrix();
    }
    this->UpdateWorldMatrix();
    return true;
}

//------------------------------------------------------------------------------
void
Object3D::UpdateLocalMatrix() {
    this->ComputeLocalMatrix(this->localMatrix_);
    this->localDirty_ = false;
    // GetLocalMatrix may clear localDirty_ without touching the world matrix; this flag keeps the
    // change pending for UpdateMatrices.
    this->worldDirty_ = true;
}

//------------------------------------------------------------------------------
void
Object3D::UpdateWorldMatrix() {
    this->ComputeWorldMatrix(this->worldMatrix_);
    this->worldDirty_ = false;
    // Only direct children are flagged. Deeper descendants learn of the change when their own
    // update climbs through these children.
    this->markChildrenParentDirty();
}

//------------------------------------------------------------------------------
void
Object3D::markChildrenParentDirty() {
    for (const auto& child : this->children_) {
        child->parentDirty_ = true;
    }
}

} // namespace Oryol
