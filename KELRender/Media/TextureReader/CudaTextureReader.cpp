/*
 * Reads a rendered pass into a media sample's frame through CUDA. Init loads the function tables,
 * creates a GL texture, registers it with CUDA and builds an FFmpeg frames context; it has to
 * succeed before ReadFrame can deliver anything. Per frame, ReadFrame copies the pass upside down
 * into that texture, and FillSample picks a path by the frame's format: RGBA is copied straight to
 * host memory, CUDA frames are written by the kernels, and NV12 or YUV420P host frames are
 * downloaded from a temporary CUDA frame. The frames context holds one software format at a time
 * and is rebuilt when another is wanted.
 */
#include "Media/TextureReader/CudaTextureReader.h"

#include "Core/AppContext.h"
#include "Gfx/Gfx.h"
#include "Gfx/private/gl/glLoader.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "Media/TextureReader/RgbToYuvKernels.h"
#include "editor2/MediaSample.h"
#include "llog/llog.h"

// The CUDA types come from CudaFunctions.h, not from the toolkit's headers.
#define CUDA_VERSION 13000
extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/hwcontext.h>
#include <libavutil/hwcontext_cuda.h>
}

namespace kelrender {
namespace {

// Shared by all readers in the process; the helper classes below reach the driver and the run time
// through it.
CudaFunctionSlots slots;

std::string ErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof(text));
    return text;
}

// Makes the reader's context current for a scope and restores the thread's previous one.
class PushedContext {
public:
    explicit PushedContext(CUcontext context) : pushed_(slots.Driver()->cuCtxPushCurrent_v2(context) == 0) {}
    ~PushedContext() {
        CUcontext popped = nullptr;
        // Popping after a failed push would take away a context that someone else made current.
        if (pushed_) slots.Driver()->cuCtxPopCurrent_v2(&popped);
    }

private:
    bool pushed_;
};

// Maps the reader's resource for a scope and hands out its array.
class MappedArray {
public:
    // Get() is null after either failure, so callers need one check. If only the array lookup
    // fails, mapped_ stays true and the destructor still unmaps.
    explicit MappedArray(cudaGraphicsResource_t resource) : resource_(resource) {
        const CudaRuntimeFunctions* rt = slots.Runtime();
        int error = rt->cudaGraphicsMapResources(1, &resource_, nullptr);
        if (error != 0) {
            LLOG(VERBOSE) << "cudaGraphicsMapResources failed " << error;
            return;
        }
        mapped_ = true;
        error = rt->cudaGraphicsSubResourceGetMappedArray(&array_, resource_, 0, 0);
        if (error != 0) {
            LLOG(VERBOSE) << "cudaGraphicsSubResourceGetMappedArray failed " << error;
            array_ = nullptr;
        }
    }
    ~MappedArray() { Unmap(); }
    cudaArray_t Get() const { return array_; }
    // 0, or the unmap's error.
    int Unmap() {
        if (!mapped_) return 0;
        // Cleared before the call, so the destructor does not unmap a second time, even when this
        // unmap fails.
        mapped_ = false;
        return slots.Runtime()->cudaGraphicsUnmapResources(1, &resource_, nullptr);
    }

private:
    cudaGraphicsResource_t resource_;
    cudaArray_t array_ = nullptr;
    bool mapped_ = false;
};

}  // namespace

void CudaTextureReader::LoadCudaOnce() { slots.LoadCudaOnce(); }

const CudaFunctionSlots& CudaTextureReader::Cuda() { return slots; }

int CudaTextureReader::Init(Oryol::AppContext* context, CUcontext cudaContext, int32_t width, int32_t height) {
    LoadCudaOnce();
    // Without the kernels nothing but RGBA could be produced on the GPU.
    if (!slots.Available() || cudaContext == nullptr || !RgbToYuvKernelsBuilt()) return -1;
    appContext_ = context;
    cudaContext_ = cudaContext;
    width_ = width;
    height_ = height;
    const int setup = SetupResources();
    if (setup != 0) return setup;
    // Takes one NV12 frame and drops it on return, so that a device which cannot supply frames is
    // found out here and not at the first ReadFrame.
    std::shared_ptr<AVFrame> trial(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    if (!trial) return AVERROR(ENOMEM);
    const int error = av_hwframe_get_buffer(framesContext_, trial.get(), 0);
    if (error < 0) {
        LLOG(VERBOSE) << "av_hwframe_get_buffer failed:" << ErrorText(error);
        return error;
    }
    return 0;
}

// CUDA frames need no download and RGBA needs no kernel; NV12 and YUV420P need both. FillSample
// refuses other formats.
std::vector<AVPixelFormat> CudaTextureReader::GetSupportedPixelFormats() const {
    return {AV_PIX_FMT_CUDA, AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGBA};
}

int CudaTextureReader::SetupResources() {
    target_.Create(appContext_->GetGfx(), width_, height_);
    // The capability check asks for the current context's device, and registration happens in the
    // current context, so the push comes before both.
    PushedContext pushed(cudaContext_);
    if (!CheckCudaComputeCapability()) return -1;
    // Registered once here and only mapped per frame. On failure resource_ goes back to null,
    // which ReadFrame and the destructor test.
    const int error = slots.Runtime()->cudaGraphicsGLRegisterImage(&resource_, target_.GetTexture(), GL_TEXTURE_2D,
                                                                   kCudaGraphicsRegisterFlagsNone);
    if (error != 0) {
        LLOG(VERBOSE) << "cudaGraphicsGLRegisterImage failed " << error;
        resource_ = nullptr;
        return -1;
    }
    // NV12 is what FillSample wants for a missing frame or a CUDA one, so a first read of that
    // kind needs no rebuild.
    return ResetHwContext(AV_PIX_FMT_NV12);
}

bool CudaTextureReader::CheckCudaComputeCapability() {
    CUdevice device = 0;
    if (slots.Driver()->cuCtxGetDevice(&device) != 0) return false;
    auto properties = std::make_unique<CudaDeviceProp>();
    const int error = slots.Runtime()->cudaGetDeviceProperties(properties.get(), device);
    if (error != 0) {
        LLOG(VERBOSE) << "cudaGetDeviceProperties failed " << error;
        return false;
    }
    // Compares the major number alone: 2.1 is turned down, 3.0 passes.
    return properties->Major() > 2;
}

int CudaTextureReader::ResetHwContext(AVPixelFormat softwareFormat) {
    av_buffer_unref(&framesContext_);
    // Stays NONE until the new context is complete. FillSample never wants NONE, so after a failed
    // rebuild the next read that needs the context tries again.
    softwareFormat_ = AV_PIX_FMT_NONE;
    // FFmpeg binds an existing context through the device context's cuda_ctx before initialising it.
    AVBufferRef* device = av_hwdevice_ctx_alloc(AV_HWDEVICE_TYPE_CUDA);
    if (device == nullptr) {
        LLOG(VERBOSE) << "av_hwdevice_ctx_create failed:" << ErrorText(AVERROR(ENOMEM));
        return -1;
    }
    auto* deviceContext = reinterpret_cast<AVHWDeviceContext*>(device->data);
    static_cast<AVCUDADeviceContext*>(deviceContext->hwctx)->cuda_ctx = cudaContext_;
    int error = av_hwdevice_ctx_init(device);
    if (error < 0) {
        LLOG(VERBOSE) << "av_hwdevice_ctx_create failed:" << ErrorText(error);
        av_buffer_unref(&device);
        return -1;
    }
    AVBufferRef* hwframe_buffer = av_hwframe_ctx_alloc(device);
    LLOG_CHECK(hwframe_buffer != nullptr);
    // The frames context holds its own reference to the device context, so this drops only the
    // local one.
    av_buffer_unref(&device);
    auto* frames = reinterpret_cast<AVHWFramesContext*>(hwframe_buffer->data);
    frames->format = AV_PIX_FMT_CUDA;
    // format says that the pixels live in CUDA memory; sw_format is the plane layout there, on
    // which the choice of kernel and the download depend.
    frames->sw_format = softwareFormat;
    frames->width = width_;
    frames->height = height_;
    error = av_hwframe_ctx_init(hwframe_buffer);
    if (error < 0) {
        LLOG(VERBOSE) << "av_hwframe_ctx_init failed:" << ErrorText(error);
        av_buffer_unref(&hwframe_buffer);
        return -1;
    }
    framesContext_ = hwframe_buffer;
    softwareFormat_ = softwareFormat;
    return 0;
}

bool CudaTextureReader::ReadFrame(const std::shared_ptr<vel::MediaSample>& sample, const Oryol::Id& sourcePass) {
    if (!sample || !target_.IsValid() || resource_ == nullptr) return false;
    target_.CopyFlipped(sourcePass);
    // Submits the copy to the GL driver before CUDA maps the texture.
    glFlush();
    return FillSample(sample);
}

bool CudaTextureReader::GetCudaBuffer(AVFrame* frame) {
    const int error = av_hwframe_get_buffer(framesContext_, frame, 0);
    if (error < 0) {
        LLOG(VERBOSE) << "av_hwframe_get_buffer failed:" << ErrorText(error);
        return false;
    }
    return true;
}

bool CudaTextureReader::FillSample(const std::shared_ptr<vel::MediaSample>& sample) {
    std::shared_ptr<AVFrame> frame = sample->GetFrame();
    // The registered texture is RGBA8 already, so this path needs neither the kernels nor the
    // frames context and leaves softwareFormat_ as it is.
    if (frame && frame->format == AV_PIX_FMT_RGBA) {
        return EnsureFrameBuffer(frame.get(), width_, height_) && FillRgbaFrame(frame.get());
    }
    // The download keeps the plane layout, so the frames context has to match the host frame.
    const AVPixelFormat wanted = frame && frame->format == AV_PIX_FMT_YUV420P ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_NV12;
    // Frames taken from a context that could not be rebuilt would have the wrong layout.
    if (wanted != softwareFormat_ && ResetHwContext(wanted) != 0) return false;

    if (!frame) {
        frame.reset(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
        if (!frame || !GetCudaBuffer(frame.get())) return false;
        // Attached only once it has a buffer, so a failed allocation leaves the sample without a
        // frame.
        sample->SetFrame(frame);
    } else if (frame->format == AV_PIX_FMT_CUDA && frame->buf[0] == nullptr) {
        // Filled in place, so that the caller's range and properties stay.
        if (!GetCudaBuffer(frame.get())) return false;
    } else if (frame->format == AV_PIX_FMT_NV12 || frame->format == AV_PIX_FMT_YUV420P) {
        // Allocates when the buffer is missing and refuses one of another size, such as 1280x720
        // for a 1920x1080 target.
        if (!EnsureFrameBuffer(frame.get(), width_, height_)) return false;
    }

    switch (frame->format) {
        case AV_PIX_FMT_CUDA: return FillCudaFrame(frame.get());
        case AV_PIX_FMT_NV12:
        case AV_PIX_FMT_YUV420P: {
            std::shared_ptr<AVFrame> device(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
            if (!device || !GetCudaBuffer(device.get())) return false;
            // FillCudaFrame reads the wanted range from the frame it is given, and a newly
            // allocated frame has none set.
            device->color_range = frame->color_range;
            if (!FillCudaFrame(device.get())) return false;
            const int error = av_hwframe_transfer_data(frame.get(), device.get(), 0);
            if (error < 0) {
                LLOG(VERBOSE) << "av_hwframe_transfer_data failed:" << ErrorText(error);
                return false;
            }
            // The transfer moves pixels only, so the colour tags are carried over by hand. A host
            // frame that came with an unspecified range leaves with AVCOL_RANGE_MPEG.
            frame->colorspace = device->colorspace;
            frame->color_range = device->color_range;
            return true;
        }
        default: return false;
    }
}

bool CudaTextureReader::FillRgbaFrame(AVFrame* frame) {
    PushedContext pushed(cudaContext_);
    // Declared after the push, so it is destroyed first and unmaps while the context is still
    // current.
    MappedArray mapped(resource_);
    if (mapped.Get() == nullptr) return false;
    // Each row is 4 * width_ bytes, 7680 for a width of 1920, while linesize may be larger; the
    // padding is left alone.
    const int error =
        slots.Runtime()->cudaMemcpy2DFromArray(frame->data[0], size_t(frame->linesize[0]), mapped.Get(), 0, 0,
                                               size_t(4 * width_), size_t(height_), kCudaMemcpyDeviceToHost);
    if (error != 0) {
        LLOG(VERBOSE) << "cudaMemcpy2DFromArray failed " << error;
        return false;
    }
    // Unmapped by hand so that an error can be logged. The pixels are already in host memory, so
    // it does not fail the frame.
    const int unmapped = mapped.Unmap();
    if (unmapped != 0) LLOG(VERBOSE) << "cudaGraphicsUnmapResources failed " << unmapped;
    return true;
}

bool CudaTextureReader::FillCudaFrame(AVFrame* frame) {
    PushedContext pushed(cudaContext_);
    MappedArray mapped(resource_);
    if (mapped.Get() == nullptr) return false;
    const CudaRuntimeFunctions* rt = slots.Runtime();
    CudaResourceDesc resource;
    resource.array = mapped.Get();
    CudaTextureDesc description;
    cudaTextureObject_t texture = 0;
    int error = rt->cudaCreateTextureObject(&texture, &resource, &description, nullptr);
    if (error != 0) {
        LLOG(VERBOSE) << "cudaCreateTextureObject failed " << error;
        return false;
    }
    // Only an explicit JPEG range gives full range; unspecified counts as video range. By the
    // arithmetic in RgbToYuv.h, white (255, 255, 255) becomes Y 255 in full range and 219 + 16 =
    // 235 in video range.
    const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    // The kernels write BT.601 in the range they were asked for; the frame says so.
    frame->colorspace = AVCOL_SPC_SMPTE170M;
    frame->color_range = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    // frame->format is CUDA for both layouts, so softwareFormat_ tells whether chroma is one
    // interleaved plane or two separate ones.
    if (softwareFormat_ == AV_PIX_FMT_NV12) {
        error = convertRGBA2YUV(texture, width_, height_, frame->data[0], frame->linesize[0], frame->data[1],
                                frame->linesize[1], fullRange);
    } else {
        error = convertRGBA2YUV(texture, width_, height_, frame->data[0], frame->linesize[0], frame->data[1],
                                frame->linesize[1], frame->data[2], frame->linesize[2], fullRange);
    }
    if (error != 0) {
        LLOG(VERBOSE) << "convertRGBA2YUV failed " << error;
        // The array is unmapped when mapped goes out of scope, so the texture object over it has
        // to go first. The successful path below keeps the same order.
        rt->cudaDestroyTextureObject(texture);
        return false;
    }
    const int destroyed = rt->cudaDestroyTextureObject(texture);
    if (destroyed != 0) LLOG(VERBOSE) << "cudaDestroyTextureObject failed " << destroyed;
    const int unmapped = mapped.Unmap();
    if (unmapped != 0) LLOG(VERBOSE) << "cudaGraphicsUnmapResources failed " << unmapped;
    return true;
}

CudaTextureReader::~CudaTextureReader() {
    // Members are destroyed after this body, so the registration ends before target_ goes. A null
    // resource_ means that nothing was registered, and the run time may not even be loaded.
    if (resource_ != nullptr) {
        PushedContext pushed(cudaContext_);
        slots.Runtime()->cudaGraphicsUnregisterResource(resource_);
    }
    // Accepts null. Frames handed out earlier hold their own references to the context.
    av_buffer_unref(&framesContext_);
}

}  // namespace kelrender
