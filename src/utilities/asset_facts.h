// What the shell asks of an asset's camera and offset text, shared by the cache and the offset
// conversions.
#pragma once

#include <string>

#include "CameraModel/VelmoCamera.h"
#include "Source/Asset.h"
#include "calibration/LensOffset.h"
#include "calibration/OffsetConversion.h"

namespace studio {
namespace detail {

// The asset's camera record is the built-in record of that name.
inline bool isCameraModel(const kelrender::Asset& asset, const char* name) {
    return asset.GetCamera() != nullptr && asset.GetCamera() == kelrender::VelmoCamera::CameraByName(name);
}

inline std::string convertedOffset(const std::string& offset, unsigned code) {
    std::string out;
    vel::convertOffset(offset, out, code);
    return out;
}

// The lens type of lens 0 of an offset text; 0 when it has none.
inline int firstLensType(const std::string& offset) {
    vel::LensOffset lens;
    lens.setOffset(offset);
    int type = 0;
    lens.getLensType(type, 0);
    return type;
}

}  // namespace detail
}  // namespace studio
