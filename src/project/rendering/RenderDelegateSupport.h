// Steps the preview and export render delegates share.
#pragma once

#include <glm/vec3.hpp>
#include <memory>

#include "Base/RenderModelType.h"

namespace kelrender {
class Asset;
class RenderModel;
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

}  // namespace studio
