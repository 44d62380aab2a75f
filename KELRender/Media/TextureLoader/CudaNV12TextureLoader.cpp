/*
 * Copies NV12 pictures that the decoder left in CUDA memory into OpenGL textures without a trip
 * through system memory. CreateTextureFrame makes a luma and a chroma texture and registers both
 * with CUDA; LoadFrame maps them, copies the planes and unmaps them before GL uses the result.
 * Both work in the decoder's CUDA context, since the picture's memory belongs to it. The function
 * tables are shared by all loaders and frames here and are filled when the first loader is
 * constructed.
 */
#include "Media/TextureLoader/CudaNV12TextureLoader.h"

#include "Gfx/private/gl/glLoader.h"
#include "Media/TextureLoader/GlPlaneUpload.h"
#include "editor2/MediaSample.h"
#include "llog/llog.h"

// The CUDA types come from CudaFunctions.h, not from the toolkit's headers.
#define CUDA_VERSION 13000
extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/hwcontext_cuda.h>
}

namespace kelrender {
namespace {

CudaFunctionSlots slots;

// The decoder's context, reached through the frame's frames context; null for other frames.
CUcontext DecoderContext(const AVFrame& frame) {
    if (frame.hw_frames_ctx == nullptr) return nullptr;
    const auto* frames = reinterpret_cast<const AVHWFramesContext*>(frame.hw_frames_ctx->data);
    // The type is checked before the cast below, because hwctx is an untyped pointer whose real
    // structure depends on the device type.
    if (frames->device_ctx == nullptr || frames->device_ctx->type != AV_HWDEVICE_TYPE_CUDA) return nullptr;
    return static_cast<const AVCUDADeviceContext*>(frames->device_ctx->hwctx)->cuda_ctx;
}

// Serves driver and run time calls alike, as both report success as 0.
bool Succeeded(int error, const char* call) {
    if (error != 0) LLOG(VERBOSE) << call << " failed " << error;
    return error == 0;
}

// The resources mapped during one load, unmapped in mapping order when it ends.
class MappedResources {
public:
    bool Map(cudaGraphicsResource_t resource, cudaArray_t* array) {
        const CudaRuntimeFunctions* rt = slots.Runtime();
        if (!Succeeded(rt->cudaGraphicsMapResources(1, &resource, nullptr), "cudaGraphicsMapResources")) return false;
        // Recorded before the array is requested, so a resource whose array cannot be obtained is
        // still unmapped.
        mapped_.push_back(resource);
        return Succeeded(rt->cudaGraphicsSubResourceGetMappedArray(array, resource, 0, 0),
                         "cudaGraphicsSubResourceGetMappedArray");
    }
    bool UnmapAll() {
        bool ok = true;
        for (cudaGraphicsResource_t& resource : mapped_) {
            if (!Succeeded(slots.Runtime()->cudaGraphicsUnmapResources(1, &resource, nullptr),
                           "cudaGraphicsUnmapResources")) {
                // Goes on after a failure so that the remaining resources are still unmapped.
                ok = false;
            }
        }
        // Emptying the list makes a second call harmless, so the destructor does nothing after an
        // explicit UnmapAll.
        mapped_.clear();
        return ok;
    }
    ~MappedResources() { UnmapAll(); }

private:
    std::vector<cudaGraphicsResource_t> mapped_;
};

}  // namespace

CudaGLNv12TextureFrame::CudaGLNv12TextureFrame(int32_t width, int32_t height, std::vector<uint32_t> textures,
                                               bool fullRange, int32_t colorSpace,
                                               std::vector<cudaGraphicsResource_t> resources)
    : OpenGLNv12TextureFrame(width, height, std::move(textures), true, GL_TEXTURE_2D, fullRange, colorSpace),
      resources_(std::move(resources)) {}

// Runs before the base class destructor, so the registrations end before the base that was given
// the textures is torn down. Null entries stand for planes whose registration failed.
CudaGLNv12TextureFrame::~CudaGLNv12TextureFrame() {
    for (cudaGraphicsResource_t resource : resources_) {
        if (resource != nullptr && slots.Available()) slots.Runtime()->cudaGraphicsUnregisterResource(resource);
    }
}

CudaNV12TextureLoader::CudaNV12TextureLoader(Oryol::AppContext* context) : YuvTextureLoader(context) { LoadCudaOnce(); }

void CudaNV12TextureLoader::LoadCudaOnce() { slots.LoadCudaOnce(); }

const CudaFunctionSlots& CudaNV12TextureLoader::Cuda() { return slots; }

bool CudaNV12TextureLoader::Accepts(int format) const { return format == AV_PIX_FMT_CUDA; }

// A picture with an unspecified range counts as video range.
bool CudaNV12TextureLoader::IsFullRange(const AVFrame& frame) const { return frame.color_range == AVCOL_RANGE_JPEG; }

// The order matters: luma first, chroma second, matching the resource indices 0 and 1 that
// LoadFrame maps.
const std::vector<YuvTextureLoader::Plane>& CudaNV12TextureLoader::Planes() const {
    // Unsized formats, as CUDA registers them.
    static const std::vector<Plane> planes = {{GL_RED, GL_RED, 1, false}, {GL_RG, GL_RG, 2, true}};
    return planes;
}

// A frame made here has no registered resources, so LoadFrame rejects it by its resource count;
// CreateTextureFrame builds its frames directly instead.
std::shared_ptr<OpenGLYuvTextureFrame> CudaNV12TextureLoader::MakeFrame(int32_t width, int32_t height,
                                                                        std::vector<uint32_t> textures, bool fullRange,
                                                                        int32_t colorSpace) const {
    return std::make_shared<CudaGLNv12TextureFrame>(width, height, std::move(textures), fullRange, colorSpace,
                                                    std::vector<cudaGraphicsResource_t>{});
}

// Without both tables a CUDA sample is refused here, which lets the pool try the next loader in
// its list.
bool CudaNV12TextureLoader::CanLoad(const std::shared_ptr<vel::MediaSample>& sample) {
    return slots.Available() && YuvTextureLoader::CanLoad(sample);
}

std::shared_ptr<TextureFrame> CudaNV12TextureLoader::CreateTextureFrame(
    const std::shared_ptr<vel::MediaSample>& sample) {
    const AVFrame* picture = SampleFrame(sample);
    if (!slots.Available() || picture == nullptr) return nullptr;
    const CudaDriverFunctions* driver = slots.Driver();
    const CUcontext decoder = DecoderContext(*picture);
    CUcontext current = nullptr;
    driver->cuCtxGetCurrent(&current);
    // Pushed only while the frame is made, so that the thread's context stack does not grow with
    // every rebuild of the pool.
    const bool pushed = decoder != nullptr && current != decoder && driver->cuCtxPushCurrent_v2(decoder) == 0;

    const int w = picture->width;
    const int h = picture->height;
    std::vector<uint32_t> textures;
    std::vector<cudaGraphicsResource_t> resources;
    // Chroma is half size in both directions: a 1920 x 1080 picture gets a 1920 x 1080 luma
    // texture and a 960 x 540 chroma texture.
    for (const Plane& plane : Planes()) {
        const uint32_t texture = CreatePlaneTexture(plane.internalFormat, plane.format, plane.chroma ? w / 2 : w,
                                                    plane.chroma ? h / 2 : h, false);
        cudaGraphicsResource_t resource = nullptr;
        // Write-discard tells CUDA that the old contents are not needed, which holds because
        // LoadFrame overwrites both planes completely.
        const int error = slots.Runtime()->cudaGraphicsGLRegisterImage(&resource, texture, GL_TEXTURE_2D,
                                                                       kCudaGraphicsRegisterFlagsWriteDiscard);
        // A failed plane still takes its place in the list as null, so the indices of textures and
        // resources stay aligned.
        if (!Succeeded(error, "cudaGraphicsGLRegisterImage")) resource = nullptr;
        textures.push_back(texture);
        resources.push_back(resource);
    }
    // Popping without a successful push would remove a context that belongs to the caller.
    if (pushed) {
        CUcontext popped = nullptr;
        driver->cuCtxPopCurrent_v2(&popped);
    }
    auto made = std::make_shared<CudaGLNv12TextureFrame>(w, h, std::move(textures), IsFullRange(*picture),
                                                         ColorSpaceCode(*picture), std::move(resources));
    if (auto meta = sample->GetMeta()) made->SetRotation(meta->rotation);
    made->SetFlipVertical(true);
    return made;
}

bool CudaNV12TextureLoader::LoadFrame(const std::shared_ptr<vel::MediaSample>& sample,
                                      const std::shared_ptr<TextureFrame>& frame) {
    if (!slots.Available()) return false;
    const AVFrame* picture = SampleFrame(sample);
    auto target = std::dynamic_pointer_cast<CudaGLNv12TextureFrame>(frame);
    // The copies below use the picture's size on arrays sized when the frame was made, so the two
    // sizes must be equal. The two resources and both plane pointers are needed for the same
    // copies.
    if (picture == nullptr || !target || picture->format != AV_PIX_FMT_CUDA || target->GetWidth() != picture->width ||
        target->GetHeight() != picture->height || target->GetGraphicsResources().size() != 2 ||
        picture->data[0] == nullptr || picture->data[1] == nullptr) {
        return false;
    }
    const CUcontext decoder = DecoderContext(*picture);
    CUcontext current = nullptr;
    slots.Driver()->cuCtxGetCurrent(&current);
    // Replaces the thread's current context instead of pushing one, so repeated loads do not
    // deepen the stack; the decoder's context stays current after the return.
    if (decoder != nullptr && current != decoder) slots.Driver()->cuCtxSetCurrent(decoder);

    const int w = picture->width;
    const int h = picture->height;
    const CudaRuntimeFunctions* rt = slots.Runtime();
    // Its destructor unmaps whatever was mapped on each early return below.
    MappedResources mapped;
    cudaArray_t luma = nullptr;
    cudaArray_t chroma = nullptr;
    if (!mapped.Map(target->GetGraphicsResources()[0], &luma) ||
        !mapped.Map(target->GetGraphicsResources()[1], &chroma)) {
        return false;
    }
    // Luma is one byte per pixel, chroma two bytes per pair of pixels.
    if (!Succeeded(rt->cudaMemcpy2DToArray(luma, 0, 0, picture->data[0], size_t(picture->linesize[0]), size_t(w),
                                           size_t(h), kCudaMemcpyDeviceToDevice),
                   "cudaMemcpy2DToArray") ||
        !Succeeded(rt->cudaMemcpy2DToArray(chroma, 0, 0, picture->data[1], size_t(picture->linesize[1]),
                                           size_t(2 * (w / 2)), size_t(h / 2), kCudaMemcpyDeviceToDevice),
                   "cudaMemcpy2DToArray")) {
        return false;
    }
    // Unmapped explicitly so that a failure is reported, and before FinishUploads because GL must
    // not use a texture while CUDA has it mapped.
    if (!mapped.UnmapAll()) return false;
    // A reused frame may have been made for a picture of the other range, so the flag follows each
    // loaded picture.
    target->SetFullRange(IsFullRange(*picture));
    if (LoadsForOtherContext()) FinishUploads();
    return true;
}

}  // namespace kelrender
