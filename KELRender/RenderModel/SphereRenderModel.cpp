/*
 * Turns a controller's orientation and projection into what the camera shows, and converts between
 * screen points and directions on the sphere. The controller holds the view state and may be
 * shared, so the methods here read and change that state under its lock. Before a draw the
 * projection is fitted to the viewport and the result applied to the camera. Picking and
 * projecting take a snapshot under the lock and calculate after releasing it, which lets
 * LookAtScreenPoint and GetStickerScreenRect chain these methods without nesting locks.
 */
#include "RenderModel/SphereRenderModel.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <glm/gtx/quaternion.hpp>

#include "CameraModel/SphereViewGeometry.h"
#include "Engine/Control/InteractionDispatcher.h"
#include "RenderObject/DoubleFisheyeRenderObject.h"
#include "RenderObject/DynamicVertexDoubleFisheyeRenderObject.h"
#include "RenderObject/DynamicVertexSingleFisheyeRenderObject.h"
#include "RenderObject/PanoramaRenderObject.h"
#include "RenderObject/SingleFisheyeRenderObject.h"
#include "llog/llog.h"

namespace kelrender {

namespace {

constexpr float kRadius = 1.0f;
constexpr int kSlices = 100;
constexpr int kStacks = 50;

// Holds a controller's lock for a scope.
class ControllerLock {
public:
    explicit ControllerLock(ICameraController& controller) : controller_(controller) { controller_.Lock(); }
    ~ControllerLock() { controller_.Unlock(); }
    // A copy would unlock the controller a second time.
    ControllerLock(const ControllerLock&) = delete;
    ControllerLock& operator=(const ControllerLock&) = delete;

private:
    ICameraController& controller_;
};

}  // namespace

SphereRenderModel::SphereRenderModel(const RenderModelType& type, ICameraControllerFactory& factory)
    : FeatureRenderModel(type, true),
      camera_(1.5707964f, 1.33333f, "PerspectiveCamera", glm::vec3(0.0f, 1.0f, 0.0f)),
      controller_(factory.Create()),
      ownsInteraction_(true) {
    // Inside a constructor the call resolves to this class's SupportModel, whatever a subclass
    // overrides.
    LLOG_CHECK(SupportModel(type));
}

SphereRenderModel::SphereRenderModel(const RenderModelType& type, std::shared_ptr<ICameraController> controller)
    : FeatureRenderModel(type, true),
      camera_(1.5707964f, 1.33333f, "PerspectiveCamera", glm::vec3(0.0f, 1.0f, 0.0f)),
      controller_(std::move(controller)),
      ownsInteraction_(false) {
    // The parameter has been moved from by now, so the member is what gets checked.
    LLOG_CHECK(controller_ != nullptr);
    LLOG_CHECK(SupportModel(type));
}

bool SphereRenderModel::SupportModel(const RenderModelType& type) {
    const int32_t t = type.GetType();
    return t == RenderModelType::SPHERE_STITCHING || t == RenderModelType::SPHERE_EQUIRECTANGULAR ||
           t == RenderModelType::SPHERE_FISHEYE_DEWARP;
}

int SphereRenderModel::GetTextureCount() {
    // Before the render object exists the count follows from the type: stitching with
    // RESPECTIVE_2_IMAGES needs 2, a dewarp type with the same layout 1.
    if (object_) return object_->GetTextureCount();
    return renderModelType_.GetImageLayout() == ImageLayout::RESPECTIVE_2_IMAGES &&
                   renderModelType_.GetType() == RenderModelType::SPHERE_STITCHING
               ? 2
               : 1;
}

bool SphereRenderModel::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) {
    LLOG_CHECK(IsInited());
    return FeatureRenderModel::UpdateFrame(frames, time);
}

// Chooses the geometry for the type. Missing lens data does not end in failure: the panorama
// lambda reports the reason and returns a plain panorama sphere, so the caller receives an object
// either way.
std::shared_ptr<TextureRenderObject> SphereRenderModel::CreateObject(const RenderModelType& type) {
    LLOG_CHECK(SupportModel(type));
    const bool dynamic = DynamicVertices(type);
    const auto panorama = [&type](const char* why) -> std::shared_ptr<TextureRenderObject> {
        if (why != nullptr) ReportFallback(type, why);
        return std::make_shared<PanoramaRenderObject>(kRadius, kSlices, kStacks, type.GetPanorama180(),
                                                      uint8_t(type.GetImageLayout()), "PanoramaRenderObject");
    };
    switch (type.GetType()) {
        case RenderModelType::SPHERE_EQUIRECTANGULAR: return panorama(nullptr);
        case RenderModelType::SPHERE_FISHEYE_DEWARP: {
            glm::mat4 input;
            const std::optional<FisheyeImageModel> lens = OneLensOf(type, &input);
            if (!lens) return panorama("the lens model has no such lens");
            if (dynamic) {
                return std::make_shared<DynamicVertexSingleFisheyeRenderObject>(
                    kRadius, kSlices, kStacks, *lens, input, "DynamicVertexSingleFisheyeRenderObject");
            }
            return std::make_shared<SingleFisheyeRenderObject>(kRadius, kSlices, kStacks, *lens, input,
                                                               "SingleFisheyeRenderObject");
        }
        // The check at the top leaves only SPHERE_STITCHING for this branch, and it needs both
        // lenses.
        default: {
            const std::shared_ptr<FisheyeModel> model = type.GetFisheyeModel();
            if (!model || model->lenses.size() < 2) return panorama("the lens model has fewer than two lenses");
            if (dynamic) {
                return WithLayout(std::make_shared<DynamicVertexDoubleFisheyeRenderObject>(
                                      kRadius, kSlices, kStacks, model, "DynamicVertexDoubleFisheyeRenderObject"),
                                  type.GetImageLayout());
            }
            return WithLayout(std::make_shared<DoubleFisheyeRenderObject>(kRadius, kSlices, kStacks, model,
                                                                          "DoubleFisheyeRenderObject"),
                              type.GetImageLayout());
        }
    }
}

// Null for a handed-in controller and for a factory product that is not a CameraController;
// attaching, detaching and adjusting then do nothing.
CameraController* SphereRenderModel::InteractionController() const {
    return ownsInteraction_ ? dynamic_cast<CameraController*>(controller_.get()) : nullptr;
}

void SphereRenderModel::AttachInteraction(Oryol::InteractionDispatcher* dispatcher) {
    if (CameraController* c = InteractionController()) dispatcher->AddDefaultInteractionArea(c);
}

void SphereRenderModel::DetachInteraction(Oryol::InteractionDispatcher* dispatcher) {
    if (CameraController* c = InteractionController()) dispatcher->RemoveInteractionArea(c);
}

void SphereRenderModel::AdjustInteraction(Oryol::InteractionDispatcher* dispatcher, const glm::vec4& rect, int order) {
    if (CameraController* c = InteractionController()) dispatcher->AdjustInteractionArea(c, rect, order);
}

float SphereRenderModel::GetAspectRatio() {
    ControllerLock lock(*controller_);
    return controller_->GetProjection().aspect;
}

void SphereRenderModel::OnBeforeDraw(const glm::vec4& viewport) {
    ControllerLock lock(*controller_);
    // Viewport mode 1 keeps the projection's aspect; the base draw letterboxes the picture to it. An
    // empty viewport (a minimised window) keeps it too.
    if (renderModelType_.GetViewportMode() != 1 && viewport.z > 0.0f && viewport.w > 0.0f) {
        const float aspect = viewport.z / viewport.w;
        // Reading and writing back happen under one lock, so a change by another holder of the
        // lock cannot fall in between and be lost. A 1920 x 1080 viewport gives an aspect of about
        // 1.78.
        CameraProjection projection = controller_->GetProjection();
        if (!(aspect == projection.aspect)) {
            projection.aspect = aspect;
            controller_->SetProjection(projection);
        }
    }
    // Comes after the projection update so that this draw already uses the new aspect.
    controller_->ApplyToCamera(&camera_);
}

void SphereRenderModel::ReadView(CameraOrientation* orientation, CameraProjection* projection) {
    // One lock around both reads keeps orientation and projection from the same moment.
    ControllerLock lock(*controller_);
    *orientation = controller_->GetOrientation();
    *projection = controller_->GetProjection();
}

bool SphereRenderModel::ScreenToSphere(const glm::vec2& point, glm::vec3* direction) {
    CameraOrientation orientation;
    CameraProjection projection;
    ReadView(&orientation, &projection);
    return PickSpherePoint(point, orientation, projection, direction);
}

bool SphereRenderModel::SphereToScreen(const glm::vec3& direction, glm::vec2* point) {
    CameraOrientation orientation;
    CameraProjection projection;
    ReadView(&orientation, &projection);
    return ProjectToViewport(direction, orientation, projection, point);
}

// Since q maps world to camera, the angles describe its inverse, composed as yaw about Y, pitch
// about X and roll about Z; hence the leading minus signs. A quarter turn about +Y, with w and y
// both 0.7071, brings +X to the view axis -Z and gives yaw = -atan2(1, 0) = -1.5708 with pitch and
// roll 0.
glm::vec3 SphereRenderModel::YawPitchRoll(const glm::quat& q) {
    const float yaw = -std::atan2(2.0f * (q.y * q.w - q.x * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    const float pitch = -std::asin(std::clamp(2.0f * (q.x * q.w + q.y * q.z), -1.0f, 1.0f));
    const float roll = -std::atan2(2.0f * (q.z * q.w - q.x * q.y), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    return glm::vec3(yaw, pitch, roll);
}

// The direction may have any length but zero, which cannot be normalised. Looking along +X, for
// example, yields yaw -1.5708 and pitch 0.
void SphereRenderModel::LookAt(const glm::vec3& direction) {
    const glm::quat q = glm::rotation(glm::normalize(direction), glm::vec3(0.0f, 0.0f, -1.0f));
    const glm::vec3 angles = YawPitchRoll(q);
    ControllerLock lock(*controller_);
    CameraOrientation orientation = controller_->GetOrientation();
    // The roll in angles.z can be dropped: it turns about the viewing axis, so yaw and pitch alone
    // determine where the view points.
    orientation.yaw = angles.x;
    orientation.pitch = angles.y;
    controller_->SetOrientation(orientation);
}

bool SphereRenderModel::LookAtScreenPoint(const glm::vec2& point) {
    glm::vec3 hit;
    // A point with no hit leaves the view untouched.
    if (!ScreenToSphere(point, &hit)) return false;
    LookAt(hit);
    return true;
}

void SphereRenderModel::RotateView(const glm::vec3& from, const glm::vec3& to) {
    ControllerLock lock(*controller_);
    CameraOrientation orientation = controller_->GetOrientation();
    RotateViewAngles(from, to, &orientation);
    controller_->SetOrientation(orientation);
}

bool SphereRenderModel::PickSticker(const glm::vec2& point, Sticker& out) {
    glm::vec3 hit;
    if (!ScreenToSphere(point, &hit)) return false;
    // Larger than any angle acos can return (at most pi), so the first sticker in reach is
    // accepted.
    float best = 6.28318531f;
    bool found = false;
    for (const Sticker& sticker : GetStickerList().stickers) {
        // The dot product is the cosine of the angle only for unit vectors, so sticker positions
        // are expected to have length 1.
        const float angle = std::abs(std::acos(std::clamp(glm::dot(hit, sticker.position), -1.0f, 1.0f)));
        // A sticker of size 0.2 is hit up to 0.1 radians from its centre. With equal angles the
        // earlier one in the list stays, and out is written only on a hit.
        if (angle <= sticker.size * 0.5f && angle < best) {
            out = sticker;
            best = angle;
            found = true;
        }
    }
    return found;
}

bool SphereRenderModel::GetStickerScreenRect(const Sticker& sticker, glm::vec4* rect) {
    const glm::vec3& p = sticker.position;
    // Yaw and pitch that turn -Z towards the sticker: p = (1, 0, 0) gives yaw -1.5708 and pitch 0,
    // while p = (0, 1, 0) gives pitch pi - pi / 2 = 1.5708.
    const float yaw0 = -std::atan2(p.x, -p.z);
    const float pitch0 = std::atan2(std::sqrt(p.x * p.x + p.z * p.z), -p.y) - 1.5707964f;
    const glm::quat q = glm::quat_cast(glm::eulerAngleYX(yaw0, pitch0));
    glm::vec2 centre;
    if (!SphereToScreen(p, &centre)) return false;
    const float h = sticker.size * 0.5f;
    float width = 0.0f;
    float height = 0.0f;
    // Yaw and pitch offsets of half the size, applied around -Z before q turns them to the
    // sticker's place.
    const glm::vec2 corners[] = {{h, h}, {h, -h}, {-h, h}, {-h, -h}};
    for (const glm::vec2& c : corners) {
        const glm::vec3 d = q * glm::quat_cast(glm::eulerAngleYX(c.x, c.y)) * glm::vec3(0.0f, 0.0f, -1.0f);
        glm::vec2 corner;
        // A corner that does not project is left out; the others still size the rectangle, and
        // without any the size is 0.
        if (!SphereToScreen(d, &corner)) continue;
        // Twice the largest distance keeps the rectangle centred: with the centre at x = 0.5 and
        // corners at 0.45 and 0.6 the width is 0.2, spanning 0.4 to 0.6.
        width = std::max(width, 2.0f * std::abs(corner.x - centre.x));
        height = std::max(height, 2.0f * std::abs(corner.y - centre.y));
    }
    *rect = glm::vec4(centre.x - width * 0.5f, centre.y - height * 0.5f, width, height);
    return true;
}

}  // namespace kelrender
