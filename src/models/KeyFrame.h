// The camera pose at one moment of the media, shared by the project settings and the render
// state that steers preview and export.
#pragma once

#include <QMetaType>
#include <cstdint>
#include <memory>
#include <mutex>

#include "utilities/StitchingOptions.h"

namespace studio {

template <typename T>
using sp = std::shared_ptr<T>;

struct KeyFrame {
    int64_t time = 0;
    // 1 for every keyframe the program makes; 0 is the default pose, never eased away from.
    int32_t renderType = 0;
    SphericalRenderInfo info;

    // Held while the values of a stored pose are written, and by the render threads while they
    // read poses, so a render never sees half a pose. Never taken while waiting on another lock.
    static std::mutex& valuesMutex();
};

}  // namespace studio

Q_DECLARE_METATYPE(studio::sp<studio::KeyFrame>)
