/*
 * Turns RGB24 and RGBA pictures into single-texture frames. Creating a frame only allocates the
 * texture and sets its orientation; LoadFrame copies the pixels in, and can do so again for later
 * pictures of the same size.
 */
#include "Media/TextureLoader/RgbTextureLoader.h"

#include "Gfx/private/gl/glLoader.h"
#include "Media/TextureLoader/GlPlaneUpload.h"
#include "Media/TextureLoader/OpenGLRgbTextureFrame.h"
#include "Media/TextureLoader/YuvTextureLoader.h"
#include "editor2/MediaSample.h"

namespace kelrender {

bool RgbTextureLoader::CanLoad(const std::shared_ptr<vel::MediaSample>& sample) {
    const AVFrame* frame = SampleFrame(sample);
    return frame != nullptr && (frame->format == AV_PIX_FMT_RGB24 || frame->format == AV_PIX_FMT_RGBA);
}

// Any format but RGBA gets an RGB texture here, so the check for a supported format rests with
// CanLoad.
std::shared_ptr<TextureFrame> RgbTextureLoader::CreateTextureFrame(const std::shared_ptr<vel::MediaSample>& sample) {
    const AVFrame* frame = SampleFrame(sample);
    if (frame == nullptr) return nullptr;
    return CreateFrame(*sample, frame->format == AV_PIX_FMT_RGBA);
}

// Reads the sample's picture without a null check, so the caller must have made sure there is one.
std::shared_ptr<OpenGLRgbTextureFrame> RgbTextureLoader::CreateFrame(const vel::MediaSample& sample, bool alpha) {
    const AVFrame& frame = *sample.GetFrame();
    const uint32_t texture =
        CreatePlaneTexture(alpha ? GL_RGBA8 : GL_RGB8, alpha ? GL_RGBA : GL_RGB, frame.width, frame.height, true);
    auto made = std::make_shared<OpenGLRgbTextureFrame>(frame.width, frame.height, alpha, texture, true);
    if (auto meta = sample.GetMeta()) made->SetRotation(meta->rotation);
    made->SetFlipVertical(true);
    return made;
}

// Alpha may differ because GL converts on upload: RGB pixels put into an RGBA8 texture get full
// alpha, and RGBA pixels put into an RGB8 one lose theirs.
bool RgbTextureLoader::CanReuse(const std::shared_ptr<TextureFrame>& frame,
                                const std::shared_ptr<vel::MediaSample>& sample) {
    const AVFrame* picture = SampleFrame(sample);
    return frame && picture && frame->GetWidth() == picture->width && frame->GetHeight() == picture->height;
}

// Every mismatch is refused before the first GL call, so a false return leaves the texture's old
// picture in place.
bool RgbTextureLoader::LoadFrame(const std::shared_ptr<vel::MediaSample>& sample,
                                 const std::shared_ptr<TextureFrame>& frame) {
    const AVFrame* picture = SampleFrame(sample);
    auto target = std::dynamic_pointer_cast<OpenGLRgbTextureFrame>(frame);
    if (picture == nullptr || !target || !CanLoad(sample) || picture->data[0] == nullptr ||
        target->GetWidth() != picture->width || target->GetHeight() != picture->height) {
        return false;
    }
    // Taken from the picture and not from the frame, since it describes the bytes in memory: 4 per
    // pixel for RGBA, 3 for RGB24.
    const bool alpha = picture->format == AV_PIX_FMT_RGBA;
    UploadPlane(target->GetGlTexture(), alpha ? GL_RGBA : GL_RGB, alpha ? 4 : 3, picture->width, picture->height,
                picture->data[0], picture->linesize[0]);
    // The wait comes before returning true, so the other context never samples a half-finished
    // upload.
    if (LoadsForOtherContext()) FinishUploads();
    return true;
}

}  // namespace kelrender
