/*
 * Keeps a YUV frame, the engine textures of its planes and its colour matrix together for one
 * lifetime. The matrix is worked out once, at construction, from the frame's colour standard and
 * range; destruction releases what was made under the label.
 */
#include "ColorConvert/YuvPlanes.h"

#include "ColorConvert/ColorConvertConstants.h"
#include "Core/AppContext.h"
#include "Gfx/Gfx.h"

namespace kelrender {

namespace {

bool VideoRange(int32_t format) {
    return format == TextureFrame::NV12_VIDEO_RANGE || format == TextureFrame::YUV420P_VIDEO_RANGE;
}

}  // namespace

// frame_ is declared before colorMatrix_, so it is set first and the matrix reads the member, not
// the moved-from parameter. The frame must not be null.
YuvPlanes::YuvPlanes(std::shared_ptr<TextureFrame> frame, std::vector<Oryol::Id> textures, Oryol::AppContext* context,
                     Oryol::ResourceLabel label)
    : frame_(std::move(frame)),
      textures_(std::move(textures)),
      context_(context),
      label_(label),
      colorMatrix_(YuvToRgbMatrix(frame_->GetColorStandard(), VideoRange(frame_->GetFormat()))) {}

YuvPlanes::~YuvPlanes() {
    if (!label_.IsValid() || context_ == nullptr) return;
    Oryol::Gfx* gfx = context_->GetGfx();
    // A module already discarded took the label's resources with it.
    if (gfx != nullptr && gfx->IsValid()) gfx->DestroyResources(label_);
}

bool YuvPlanes::Samplable(const TextureFrame& frame) {
    const int32_t format = frame.GetFormat();
    // Relies on the NV12 and YUV420P values forming one unbroken run between these two.
    return format >= TextureFrame::NV12_VIDEO_RANGE && format <= TextureFrame::YUV420P_FULL_RANGE &&
           !frame.IsTextureRectangle();
}

bool YuvPlanes::IsNv12() const {
    const int32_t format = frame_->GetFormat();
    return format == TextureFrame::NV12_VIDEO_RANGE || format == TextureFrame::NV12_FULL_RANGE;
}

}  // namespace kelrender
