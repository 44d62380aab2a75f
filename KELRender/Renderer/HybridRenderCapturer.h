// Takes pictures of what the render host draws: each drawn frame the root model is drawn again into
// an offscreen pass of the capture size, read back into a frame for the caller, and the captured
// picture is what the window shows. A snapshot captures one frame, a recording several or until
// it is removed.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "Renderer/Renderer.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace kelrender {

class PlaneRenderModel;

struct CaptureOptions {
    CaptureOptions(int width, int height, std::function<void(const std::shared_ptr<AVFrame>&)> frameCallback);

    // FFmpeg pixel formats, most wanted first.
    std::vector<int> formats{AV_PIX_FMT_RGBA};
    // With it the CUDA reader is tried first.
    CUcontext hwContext = nullptr;
    int width;
    int height;
    // 0 or less: until the capturer is removed.
    int frameCount = 1;
    // Render thread, with the host's mutex held. An empty frame when the read-back failed.
    std::function<void(const std::shared_ptr<AVFrame>&)> frameCallback;
    // Makes the frame that receives a capture, from (width, height, pixel format).
    std::function<std::shared_ptr<AVFrame>(int, int, int)> frameAllocator;
};

class HybridRenderCapturer {
public:
    // Needs no engine context: any thread may build one.
    explicit HybridRenderCapturer(const CaptureOptions& options);
    virtual ~HybridRenderCapturer();
    HybridRenderCapturer(const HybridRenderCapturer&) = delete;
    HybridRenderCapturer& operator=(const HybridRenderCapturer&) = delete;

    bool IsInitialized() const { return initialized_; }
    // Render thread.
    void Init(Oryol::AppContext* context);
    // Captures one frame and draws it with the host's renderer into the window viewport.
    void OnRender(const glm::vec4& viewport, Renderer& hostRenderer, const std::shared_ptr<RenderModel>& root);
    bool IsRunning() const;

private:
    CaptureOptions options_;
    bool initialized_ = false;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Oryol::RenderPassPool> passPool_;
    std::unique_ptr<Renderer::PassInfo> capturePass_;
    std::unique_ptr<TextureReader> textureReader_;
    std::shared_ptr<PlaneRenderModel> displayModel_;
    int captured_ = 0;
};

}  // namespace kelrender
