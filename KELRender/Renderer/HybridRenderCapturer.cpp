/*
 * Draws the host's root model a second time at the capture size, reads that picture back into a
 * frame for the caller's callback, and shows the same texture in the window. Building a capturer
 * only stores the options; Init makes the pass, renderer, reader and display model, and must run
 * before OnRender. The host calls OnRender once per drawn tick and drops the capturer when
 * IsRunning turns false.
 */
#include "Renderer/HybridRenderCapturer.h"

#include "RenderModel/PlaneRenderModel.h"
#include "av_toolbox/frame_util.h"
#include "editor2/MediaSample.h"
#include "llog/llog.h"

namespace kelrender {

CaptureOptions::CaptureOptions(int width, int height,
                               std::function<void(const std::shared_ptr<AVFrame>&)> frameCallback)
    : width(width),
      height(height),
      frameCallback(std::move(frameCallback)),
      frameAllocator([](int w, int h, int format) { return vel::NewVideoAVFrame(w, h, format, 1); }) {}

HybridRenderCapturer::HybridRenderCapturer(const CaptureOptions& options) : options_(options) {}

HybridRenderCapturer::~HybridRenderCapturer() {
    // The pass goes back while both it and the pool still exist. Both are null if Init never ran,
    // as when a capture is removed before its first tick.
    if (passPool_ && capturePass_) passPool_->Release(*capturePass_);
    displayModel_.reset();
    textureReader_.reset();
    capturePass_.reset();
    passPool_.reset();
    renderer_.reset();
}

void HybridRenderCapturer::Init(Oryol::AppContext* context) {
    passPool_ = std::make_unique<Oryol::RenderPassPool>(context, 1);
    // The renderer is given a pointer to this PassInfo, so the object has to stay in place as long
    // as renderer_ is in use.
    capturePass_ =
        std::make_unique<Renderer::PassInfo>(passPool_->Acquire(options_.width, options_.height, true, true));
    renderer_ = std::make_unique<Renderer>();
    renderer_->Init(context, capturePass_.get());
    TextureReaderConfig config;
    config.appContext = context;
    config.width = options_.width;
    config.height = options_.height;
    config.hwContext = options_.hwContext;
    textureReader_ = renderer_->CreateTextureReader(config);
    displayModel_ = std::make_shared<PlaneRenderModel>(RenderModelType(RenderModelType::PLANE));
    displayModel_->Init(context);
    initialized_ = true;
}

void HybridRenderCapturer::OnRender(const glm::vec4& viewport, Renderer& hostRenderer,
                                    const std::shared_ptr<RenderModel>& root) {
    if (root) {
        renderer_->Render(glm::vec4(0.0f, 0.0f, float(options_.width), float(options_.height)), root);
    } else {
        renderer_->Clear(glm::vec4(0.1f, 0.1f, 0.1f, 1.0f));
    }

    const int format = Renderer::ChooseReadFormat(*textureReader_, options_.formats);
    std::shared_ptr<AVFrame> frame;
    if (options_.frameAllocator) {
        frame = options_.frameAllocator(options_.width, options_.height, format);
    } else if (format != AV_PIX_FMT_CUDA && format != AV_PIX_FMT_VIDEOTOOLBOX) {
        // With no allocator, a software format gets a frame that carries only the format, without
        // size or buffers. For CUDA or VideoToolbox the sample starts with no frame at all.
        frame = vel::NewAVFrame();
        frame->format = format;
    }
    auto sample = std::make_shared<vel::MediaSample>(frame);
    if (textureReader_->ReadFrame(sample, capturePass_->pass)) {
        options_.frameCallback(sample->GetFrame());
    } else {
        // A frame of undefined content would be saved as if it were the picture.
        LLOG(ERROR) << "ReadFrame failed";
        options_.frameCallback(nullptr);
    }
    // A failed read counts as well, so a snapshot ends after one try instead of repeating each
    // tick.
    ++captured_;

    auto texture =
        std::make_shared<OryolRgbTextureFrame>(PassTexture(*capturePass_), options_.width, options_.height, true);
    displayModel_->UpdateFrame({texture}, 0.0);
    // Drawn by the host's renderer, since renderer_ draws into the capture pass and not into the
    // window.
    hostRenderer.Render(viewport, displayModel_);
}

// With frameCount 3 this is true after one and two captures and false after the third; with 0 it
// stays true.
bool HybridRenderCapturer::IsRunning() const { return options_.frameCount <= 0 || captured_ < options_.frameCount; }

}  // namespace kelrender
