// Keeps exported frames on the GPU: the rendered texture is registered with CUDA, read through a
// texture object and converted by the kernels straight into the encoder's CUDA frame (NV12 or
// YUV420P in device memory). Host frames are filled through a CUDA frame and downloaded. Needs
// the driver, the run time, a device of compute capability 3.0 or newer and the kernels in this
// build; Init refuses otherwise.
#pragma once

#include "Media/CudaFunctions.h"
#include "Media/TextureReader/TextureReader.h"
#include "Media/TextureReader/TextureReaderTarget.h"

struct AVBufferRef;
struct AVFrame;

namespace kelrender {

class CudaTextureReader : public TextureReader {
public:
    // 0 when usable; -1 without CUDA, context or capable device; an FFmpeg error code when the
    // frames context yields no frame.
    int Init(Oryol::AppContext* context, CUcontext cudaContext, int32_t width, int32_t height);

    AVPixelFormat GetOutputPixelFormat() const override { return AV_PIX_FMT_CUDA; }
    std::vector<AVPixelFormat> GetSupportedPixelFormats() const override;
    bool ReadFrame(const std::shared_ptr<vel::MediaSample>& sample,
                   const Oryol::Id& sourcePass = Oryol::Id::InvalidId()) override;
    ~CudaTextureReader() override;

    // The reader's own once-only load of the CUDA tables.
    static void LoadCudaOnce();
    static const CudaFunctionSlots& Cuda();

private:
    int SetupResources();
    bool CheckCudaComputeCapability();
    int ResetHwContext(AVPixelFormat softwareFormat);
    bool FillSample(const std::shared_ptr<vel::MediaSample>& sample);
    bool FillRgbaFrame(AVFrame* frame);
    bool FillCudaFrame(AVFrame* frame);
    // A CUDA frame of the target size from the frames context, into frame; false (logged) on failure.
    bool GetCudaBuffer(AVFrame* frame);

    TextureReaderTarget target_;
    cudaGraphicsResource_t resource_ = nullptr;
    AVBufferRef* framesContext_ = nullptr;
    AVPixelFormat softwareFormat_ = AV_PIX_FMT_NONE;
    CUcontext cudaContext_ = nullptr;
};

}  // namespace kelrender
