/*
 * Supplies the per-asset decisions and camera access that a render delegate needs around a frame.
 * One group reads an asset's camera and metadata to pick a logo direction and an input layout,
 * another takes the asset out of a frame's extras, and a third builds a stereo model or keeps the
 * current one. The sphere camera functions share a pattern: fetch the controller, hold its lock
 * for the scope, then move the pose as one tuple of pan, tilt, distance and field of view.
 */
#include "project/rendering/RenderDelegateSupport.h"

#include <tuple>

#include "CameraModel/CameraController.h"
#include "CameraModel/VelmoCamera.h"
#include "Source/Asset.h"
#include "editor2/MediaSample.h"
#include "extra_info/serializer/metadata_value.h"
#include "llog/llog.h"
#include "project/rendering/RenderModelFactory.h"
#include "RenderModel/RenderModelFactory.h"
#include "RenderModel/SphereRenderModel.h"

namespace studio {

using kelrender::ImageLayout;
using kelrender::VelmoCamera;

glm::vec3 LogoDirection(kelrender::Asset& asset) {
    // Looked up once, on the first call; later calls only compare pointers.
    static const VelmoCamera* arc = VelmoCamera::CameraByName("Velmora ARC");
    // The order of the tests matters: the metadata is read only after HasMetadata has confirmed
    // that the key is there.
    const bool rear = asset.GetCamera() == arc && asset.HasMetadata("trigger_source", kelrender::Asset::kMetadata) &&
                      asset.GetMetadata("trigger_source").As<int32_t>() == 3;
    return rear ? glm::vec3(-1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, -1.0f, 0.0f);
}

void SetUp360Type(kelrender::RenderModelType& type, kelrender::Asset& asset, bool bulletTime, bool twoFileSource) {
    static const VelmoCamera* arc = VelmoCamera::CameraByName("Velmora ARC");
    const VelmoCamera* camera = asset.GetCamera();
    // Set for videos only, so a still from the same camera gets false. The bullet-time branch
    // below overrides this value, so it has to come first.
    type.SetDynamicVertex(VelmoCamera::DrawnRowByRow(camera) && asset.IsVideo());
    // An asset without a camera takes the else branch, even if the lookup gave null too. In this
    // branch twoFileSource has no effect on the layout.
    if (camera && camera == arc && bulletTime) {
        // The ARC's bullet-time picture has a layout of its own.
        type.SetImageLayout(static_cast<ImageLayout>(1));
        type.SetDynamicVertex(false);
    } else {
        type.SetImageLayout(twoFileSource ? ImageLayout::RESPECTIVE_2_IMAGES : ImageLayout::HORIZONTAL_MERGED);
    }
}

bool FrameAsset(const vel::MediaSampleMeta& meta, std::shared_ptr<kelrender::Asset>& asset) {
    // Cleared first, so that no early return leaves the caller with the asset of an earlier frame.
    asset.reset();
    auto found = meta.extras.find("asset");
    if (found == meta.extras.end()) return true;
    // The cast would throw out of the render thread: test the type first.
    if (!vel::detail::SameTypeName(found->second.type(), typeid(std::shared_ptr<kelrender::Asset>))) {
        LLOG(ERROR) << "any_cast badcast. name: " << typeid(std::shared_ptr<kelrender::Asset>).name() << ", "
                    << found->second.type().name();
        return false;
    }
    asset = vel::any_cast<std::shared_ptr<kelrender::Asset>>(found->second);
    return true;
}

std::shared_ptr<kelrender::RenderModel> CreateStereoPanorama(const kelrender::RenderModelType& type,
                                                             kelrender::Asset& asset, bool twoFileSource) {
    const std::shared_ptr<kelrender::FisheyeModel> lens = type.GetFisheyeModel();
    // Checked before the factory call; the caller gets an empty pointer and has to handle it.
    if (!lens) {
        LLOG(ERROR) << "3D footage without a usable lens offset: " << asset.GetUri();
        return nullptr;
    }
    return kelrender::RenderModelFactory::CreateFisheye3DVRPanorama(
        lens, twoFileSource ? ImageLayout::RESPECTIVE_2_IMAGES : ImageLayout::HORIZONTAL_MERGED, true, 1,
        ImageLayout::LEFT_RIGHT, false);
}

bool ReuseRenderModel(const RenderModelFactory& factory, const std::shared_ptr<kelrender::RenderModel>& current,
                      kelrender::RenderModelType& type, const std::shared_ptr<kelrender::Asset>& asset) {
    if (!CanReuseRenderModel(factory, current, type, asset)) return false;
    // Only the resolved kind is written back; layout, dynamic-vertex flag and lens stay as the
    // caller set them. On a refusal above, the caller's type is untouched and can still be used to
    // create a new model.
    type.SetType(ResolveForAsset(type, asset).GetType());
    current->UpdateModel(type);
    return true;
}

namespace {

// Holds a controller's lock for a scope; the controller is shared with the render host's input.
class ControllerLock {
public:
    explicit ControllerLock(kelrender::ICameraController& controller) : controller_(controller) { controller_.Lock(); }
    ~ControllerLock() { controller_.Unlock(); }
    // A copy would call Unlock a second time for a single Lock.
    ControllerLock(const ControllerLock&) = delete;
    ControllerLock& operator=(const ControllerLock&) = delete;

private:
    kelrender::ICameraController& controller_;
};

}  // namespace

void PoseSphereCamera(kelrender::SphereRenderModel& sphere, const SphericalRenderInfo& view) {
    kelrender::ICameraController& controller = *sphere.GetCameraController();
    ControllerLock lock(controller);
    controller.SetPose(kelrender::CameraTransform(view.pan, view.tilt, view.distance, view.fov));
}

void ReadSphereCamera(kelrender::SphereRenderModel& sphere, SphericalRenderInfo& view) {
    kelrender::ICameraController& controller = *sphere.GetCameraController();
    ControllerLock lock(controller);
    // The tie follows the tuple's order, pan first and field of view last; swapping two floats
    // here would compile and mix up the view.
    std::tie(view.pan, view.tilt, view.distance, view.fov) = controller.GetPose();
}

void SetSphereFovDistance(kelrender::SphereRenderModel& sphere, float fov, float distance) {
    kelrender::ICameraController& controller = *sphere.GetCameraController();
    ControllerLock lock(controller);
    // The pose is read and written back under one lock, so a change of pan or tilt from input
    // cannot fall in between and be lost. With fov 0 and distance 0.6, only element 2 changes and
    // the field of view stays.
    kelrender::CameraTransform pose = controller.GetPose();
    if (fov > 0) std::get<3>(pose) = fov;
    if (distance > 0) std::get<2>(pose) = distance;
    controller.SetPose(pose);
}

}  // namespace studio
