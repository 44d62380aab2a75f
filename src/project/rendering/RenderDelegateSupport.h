// Steps the preview and export render delegates share.
#pragma once

#include <glm/vec3.hpp>
#include <memory>

#include "Base/RenderModelType.h"
#include "utilities/StitchingOptions.h"

namespace kelrender {
class Asset;
class RenderModel;
class SphereRenderModel;
}
namespace vel {
struct MediaSampleMeta;
}

namespace studio {

// Where the logo sits: behind an ARC camera's rear-triggered shot, else at the bottom.
glm::vec3 LogoDirection(kelrender::Asset& asset);

// Sets the dynamic-vertex flag and the input layout of camera footage in 360 mode.
void SetUp360Type(kelrender::RenderModelType& type, kelrender::Asset& asset, bool bulletTime, bool twoFileSource);

// The asset a frame is tagged with under "asset". False, with the cast's ERROR line, when the
// value there is of another type; true with an empty asset when there is none.
bool FrameAsset(const vel::MediaSampleMeta& meta, std::shared_ptr<kelrender::Asset>& asset);

class RenderModelFactory;

// The render core's 3D panorama of 180-degree footage for the type's lens model; empty, with an
// ERROR line, when the offset gave none.
std::shared_ptr<kelrender::RenderModel> CreateStereoPanorama(const kelrender::RenderModelType& type,
                                                             kelrender::Asset& asset, bool twoFileSource);

// When the current model can stay for the requested type: gives it the resolved type and true.
bool ReuseRenderModel(const RenderModelFactory& factory, const std::shared_ptr<kelrender::RenderModel>& current,
                      kelrender::RenderModelType& type, const std::shared_ptr<kelrender::Asset>& asset);

// The sphere camera as the keyframes hold it: tilt and pan are the controller's pitch and yaw. Each
// call takes the controller's lock.
// Poses the camera with the view's field of view, distance, tilt and pan; other motion stops.
void PoseSphereCamera(kelrender::SphereRenderModel& sphere, const SphericalRenderInfo& view);
// The camera's field of view, distance, tilt and pan into the view; its other fields stay.
void ReadSphereCamera(kelrender::SphereRenderModel& sphere, SphericalRenderInfo& view);
// Replaces the field of view and the distance where they are above 0; tilt and pan stay.
void SetSphereFovDistance(kelrender::SphereRenderModel& sphere, float fov, float distance);

}  // namespace studio
