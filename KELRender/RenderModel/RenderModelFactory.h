// Render model trees that one render model type cannot describe: the stereo (3D VR) picture of a
// two-lens recording, each lens dewarped by a model of its own and the two views placed side by
// side or stacked by a composite.
#pragma once

#include <memory>

#include "Base/ImageLayout.h"
#include "CameraModel/FisheyeModel.h"
#include "RenderModel/RenderModel.h"

namespace kelrender {

class RenderModelFactory {
public:
    // fisheyeLayout: HORIZONTAL_MERGED or RESPECTIVE_2_IMAGES; outputLayout: LEFT_RIGHT or
    // TOP_BOTTOM (any other value ends the process). swapEyes exchanges the places of the eyes.
    static std::shared_ptr<RenderModel> CreateFisheye3DVRPanorama(const std::shared_ptr<FisheyeModel>& lensModel,
                                                                  ImageLayout fisheyeLayout, bool dynamicVertex,
                                                                  int stitch180, ImageLayout outputLayout,
                                                                  bool swapEyes);
};

}  // namespace kelrender
