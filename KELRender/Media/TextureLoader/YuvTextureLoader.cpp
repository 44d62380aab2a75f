/*
 * Makes and fills frames that hold one GL texture per plane, with the plane list and frame type
 * supplied by the subclass. CreateTextureFrame only allocates the textures; LoadFrame copies the
 * pixels in, and may do so again and again while CanReuse accepts the frame. Both walk Planes() in
 * the same order and halve chroma sizes the same way, which keeps textures and uploads matched.
 */
#include "Media/TextureLoader/YuvTextureLoader.h"

#include "Gfx/private/gl/glLoader.h"
#include "Media/TextureLoader/GlPlaneUpload.h"
#include "editor2/MediaSample.h"

namespace kelrender {

const AVFrame* SampleFrame(const std::shared_ptr<vel::MediaSample>& sample) {
    return sample ? sample->GetFrame().get() : nullptr;
}

int32_t ColorSpaceCode(const AVFrame& frame) { return frame.colorspace == AVCOL_SPC_BT709 ? 1 : 2; }

bool YuvTextureLoader::CanLoad(const std::shared_ptr<vel::MediaSample>& sample) {
    const AVFrame* frame = SampleFrame(sample);
    return frame != nullptr && Accepts(frame->format);
}

std::shared_ptr<TextureFrame> YuvTextureLoader::CreateTextureFrame(const std::shared_ptr<vel::MediaSample>& sample) {
    const AVFrame* frame = SampleFrame(sample);
    if (frame == nullptr) return nullptr;
    const int w = frame->width;
    const int h = frame->height;
    std::vector<uint32_t> textures;
    for (const Plane& plane : Planes()) {
        // Integer halving: a 33 x 17 picture gets 16 x 8 chroma textures. LoadFrame has to upload
        // with the same rounding.
        textures.push_back(CreatePlaneTexture(plane.internalFormat, plane.format, plane.chroma ? w / 2 : w,
                                              plane.chroma ? h / 2 : h, false));
    }
    auto made = MakeFrame(w, h, std::move(textures), IsFullRange(*frame), ColorSpaceCode(*frame));
    if (auto meta = sample->GetMeta()) made->SetRotation(meta->rotation);
    made->SetFlipVertical(true);
    return made;
}

bool YuvTextureLoader::CanReuse(const std::shared_ptr<TextureFrame>& frame,
                                const std::shared_ptr<vel::MediaSample>& sample) {
    // The range is left out on purpose: LoadFrame sets it on the frame each time. The colour space
    // is only given when the frame is made, so a change of it needs a new frame.
    const AVFrame* picture = SampleFrame(sample);
    return frame && picture && frame->GetWidth() == picture->width && frame->GetHeight() == picture->height &&
           frame->GetColorStandard() == ColorSpaceCode(*picture);
}

bool YuvTextureLoader::LoadFrame(const std::shared_ptr<vel::MediaSample>& sample,
                                 const std::shared_ptr<TextureFrame>& frame) {
    const AVFrame* picture = SampleFrame(sample);
    auto target = std::dynamic_pointer_cast<OpenGLYuvTextureFrame>(frame);
    const std::vector<Plane>& planes = Planes();
    if (picture == nullptr || !target || !Accepts(picture->format) || target->GetWidth() != picture->width ||
        target->GetHeight() != picture->height || target->GetTextures().size() != planes.size()) {
        return false;
    }
    // All planes are checked before the first upload, so a picture lacking one leaves the textures
    // as they were.
    for (size_t i = 0; i < planes.size(); ++i) {
        if (picture->data[i] == nullptr) return false;
    }
    const int w = picture->width;
    const int h = picture->height;
    for (size_t i = 0; i < planes.size(); ++i) {
        const Plane& plane = planes[i];
        UploadPlane(target->GetTextures()[i], plane.format, plane.bytesPerPixel, plane.chroma ? w / 2 : w,
                    plane.chroma ? h / 2 : h, picture->data[i], picture->linesize[i]);
    }
    target->SetFullRange(IsFullRange(*picture));
    if (LoadsForOtherContext()) FinishUploads();
    return true;
}

}  // namespace kelrender
