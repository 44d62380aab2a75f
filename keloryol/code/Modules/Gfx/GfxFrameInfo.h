#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::GfxFrameInfo
    @brief the graphics module's call counters of the current frame

    Every call is counted, also calls that end up doing nothing.
*/
#include <cstdint>

namespace Oryol {

class GfxFrameInfo {
public:
    int32_t NumPasses = 0;
    int32_t NumApplyViewPort = 0;
    int32_t NumApplyScissorRect = 0;
    int32_t NumApplyDrawState = 0;
    int32_t NumApplyUniformBlock = 0;
    int32_t NumUpdateVertices = 0;
    int32_t NumUpdateIndices = 0;
    int32_t NumUpdateTextures = 0;
    int32_t NumDraw = 0;
};

} // namespace Oryol
