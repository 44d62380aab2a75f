// Frames the decoder keeps in CUDA memory (NV12 layout) into GL textures without a trip through host
// memory: the frame's textures are registered with CUDA once, and each load copies the decoder's
// planes into them on the GPU. Accepts nothing where the CUDA driver or run time is missing.
#pragma once

#include "Media/CudaFunctions.h"
#include "Media/TextureLoader/YuvTextureLoader.h"

namespace kelrender {

class CudaGLNv12TextureFrame : public OpenGLNv12TextureFrame {
public:
    CudaGLNv12TextureFrame(int32_t width, int32_t height, std::vector<uint32_t> textures, bool fullRange,
                           int32_t colorSpace, std::vector<cudaGraphicsResource_t> resources);
    // Unregisters the textures before they go.
    ~CudaGLNv12TextureFrame() override;

    const std::vector<cudaGraphicsResource_t>& GetGraphicsResources() const { return resources_; }

private:
    std::vector<cudaGraphicsResource_t> resources_;
};

class CudaNV12TextureLoader : public YuvTextureLoader {
public:
    // Loads the CUDA tables on the first loader made in the process.
    explicit CudaNV12TextureLoader(Oryol::AppContext* context);

    bool CanLoad(const std::shared_ptr<vel::MediaSample>& sample) override;
    std::shared_ptr<TextureFrame> CreateTextureFrame(const std::shared_ptr<vel::MediaSample>& sample) override;
    bool LoadFrame(const std::shared_ptr<vel::MediaSample>& sample,
                   const std::shared_ptr<TextureFrame>& frame) override;

    // The loader's own once-only load of the CUDA tables.
    static void LoadCudaOnce();
    static const CudaFunctionSlots& Cuda();

protected:
    bool Accepts(int format) const override;
    bool IsFullRange(const AVFrame& frame) const override;
    const std::vector<Plane>& Planes() const override;
    std::shared_ptr<OpenGLYuvTextureFrame> MakeFrame(int32_t width, int32_t height, std::vector<uint32_t> textures,
                                                     bool fullRange, int32_t colorSpace) const override;
};

}  // namespace kelrender
