#include "Renderer/OffscreenRender.h"

#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Gfx/Gfx.h"
#include "Gfx/private/gl/glLoader.h"
#include "RenderModel/RenderModel.h"
#include "editor2/MediaSample.h"
#include "llog/llog.h"

namespace kelrender {

OffscreenRender::OffscreenRender(int width, int height, bool commit)
    : width_(width), height_(height), commit_(commit) {}

OffscreenRender::~OffscreenRender() {
    if (targetHeld_) passPool_->Release(*targetPass_);
    rootRenderModel_.reset();
    textureReader_.reset();
    targetPass_.reset();
    passPool_.reset();
    renderer_.reset();
}

void OffscreenRender::Init(Oryol::AppContext* context, CUcontext hwContext) {
    appContext_ = context;
    if (rootRenderModel_) rootRenderModel_->Init(context);
    passPool_ = std::make_unique<Oryol::RenderPassPool>(context, 1);
    // The first Draw holds the target of the kind its model needs: making the multisampled one
    // here would clear half a gigabyte at 5.7K for a flat stitch that never draws into it.
    targetHeld_ = false;
    if (!targetPass_) targetPass_ = std::make_unique<Renderer::PassInfo>();
    renderer_ = std::make_unique<Renderer>();
    renderer_->Init(context, targetPass_.get());
    TextureReaderConfig config;
    config.appContext = context;
    config.width = width_;
    config.height = height_;
    config.hwContext = hwContext;
    textureReader_ = renderer_->CreateTextureReader(config);
    inited_ = true;
}

int OffscreenRender::ResolvePixelFormat(const std::vector<int>& wanted) {
    LLOG_CHECK(inited_);
    return Renderer::ChooseReadFormat(*textureReader_, wanted);
}

void OffscreenRender::UpdateFrameGroup(const std::shared_ptr<RenderFrameGroup>& group) {
    o_assert(rootRenderModel_ != nullptr);
    renderer_->UpdateFrameGroup(rootRenderModel_, group);
}

bool OffscreenRender::RenderToSample(const std::shared_ptr<vel::MediaSample>& sample) {
    Draw();
    return ReadBack(sample);
}

void OffscreenRender::SelectTarget(bool plain) {
    if (targetHeld_ && targetPlain_ == plain) return;
    if (targetHeld_) {
        // The other kind's pass goes at once: a 5.7K multisampled target with depth is half a gigabyte.
        passPool_->Release(*targetPass_);
        passPool_->DestroyAll();
    }
    const Renderer::PassInfo pass = passPool_->Acquire(width_, height_, !plain, !plain);
    if (targetPass_) {
        *targetPass_ = pass;  // the renderer keeps a pointer to it
    } else {
        targetPass_ = std::make_unique<Renderer::PassInfo>(pass);
    }
    targetHeld_ = true;
    targetPlain_ = plain;
}

void OffscreenRender::Draw() {
    o_assert(rootRenderModel_ != nullptr);
    const glm::vec4 viewport(0.0f, 0.0f, float(width_), float(height_));
    // A picture that covers each pixel once with one sample is its own resolve.
    SelectTarget(rootRenderModel_->FillsViewportOnce(viewport));
    renderer_->Render(viewport, rootRenderModel_);
    glFlush();
}

bool OffscreenRender::ReadBack(const std::shared_ptr<vel::MediaSample>& sample) {
    if (!targetHeld_) return false;  // nothing drawn yet
    const bool read = textureReader_->ReadFrame(sample, targetPass_->pass);
    // Also carries out the destructions queued during the frame.
    if (commit_) appContext_->GetGfx()->CommitFrame();
    return read;
}

void OffscreenRender::SetRootRenderModel(const std::shared_ptr<RenderModel>& model) {
    rootRenderModel_ = model;
    if (inited_ && model) model->Init(appContext_);
}

}  // namespace kelrender
