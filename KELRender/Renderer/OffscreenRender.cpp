#include "Renderer/OffscreenRender.h"

extern "C" {
#include <libavutil/frame.h>
}

#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Gfx/Gfx.h"
#include "Gfx/private/gl/glLoader.h"
#include "Media/RenderFrameGroup.h"
#include "Media/TextureLoader/RgbaConvertingTextureLoader.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "Renderer/CpuFisheyeStitcher.h"
#include "Renderer/CpuStickerOverlay.h"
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
    // Before the renderer wraps the group's frames in engine textures.
    if (group != group_) {
        deferred_.clear();
        if (group && !group->IsConverted()) {
            for (const std::shared_ptr<RenderFrame>& frame : group->GetFrames()) {
                auto texture =
                    frame ? std::dynamic_pointer_cast<OpenGLRgbTextureFrame>(frame->GetTextureFrame()) : nullptr;
                if (texture && texture->GetPendingPicture()) deferred_.push_back(std::move(texture));
            }
        }
        onlyFrameDeferred_ = group && group->GetFrames().size() == 1 && deferred_.size() == 1;
        pictureLetGo_ = false;
        group_ = group;
    }
    renderer_->UpdateFrameGroup(rootRenderModel_, group);
}

std::shared_ptr<AVFrame> OffscreenRender::DeferredPicture() const {
    if (!onlyFrameDeferred_ || !deferred_.front()->GetPendingPicture()) return nullptr;
    return deferred_.front()->GetPendingPicture()->GetFrame();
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
    cpuGrid_.reset();
    cpuPicture_.reset();
    cpuTexture_.reset();
    drawFailed_ = false;
    if (pictureLetGo_) {
        // The CPU drew the group's picture, which never reached the texture.
        LLOG(ERROR) << "the picture of the group was let go after its draw";
        drawFailed_ = true;
        return;
    }
    const glm::vec4 viewport(0.0f, 0.0f, float(width_), float(height_));
    std::shared_ptr<AVFrame> picture = DeferredPicture();
    if (picture && RgbaConvertingTextureLoader::Converts(*picture)) {
        auto grid = std::make_unique<CpuStitchGrid>();
        if (rootRenderModel_->TakeCpuStitchGrid(viewport, *grid) && PrepareOverlay(*grid)) {
            cpuGrid_ = std::move(grid);
            cpuPicture_ = std::move(picture);
            cpuTexture_ = deferred_.front();
            return;
        }
    }
    DrawWithGl();
}

bool OffscreenRender::PrepareOverlay(const CpuStitchGrid& grid) {
    if (grid.stickers.empty()) return true;
    if (!cpuOverlay_) cpuOverlay_ = std::make_unique<CpuStickerOverlay>();
    // Their matrices are those of this draw: the next picture's update may turn them before the read-back.
    return cpuOverlay_->Prepare(grid.stickers, width_, height_);
}

void OffscreenRender::DrawWithGl() {
    if (!deferred_.empty()) {
        bool loaded = true;
        for (const std::shared_ptr<OpenGLRgbTextureFrame>& texture : deferred_) {
            if (!UploadPendingPicture(*texture, uploadRing_)) loaded = false;
        }
        deferred_.clear();
        onlyFrameDeferred_ = false;
        // The upload bound textures behind the engine's back.
        appContext_->GetGfx()->ResetStateCache();
        if (!loaded) {
            // A texture still holds an earlier picture: the frame would be a wrong one.
            LLOG(ERROR) << "a deferred picture did not load";
            drawFailed_ = true;
            return;
        }
    }
    const glm::vec4 viewport(0.0f, 0.0f, float(width_), float(height_));
    // A picture that covers each pixel once with one sample is its own resolve.
    SelectTarget(rootRenderModel_->FillsViewportOnce(viewport));
    renderer_->Render(viewport, rootRenderModel_);
    glFlush();
}

bool OffscreenRender::ReadBack(const std::shared_ptr<vel::MediaSample>& sample) {
    if (cpuGrid_) {
        const std::unique_ptr<CpuStitchGrid> grid = std::move(cpuGrid_);
        const std::shared_ptr<AVFrame> picture = std::move(cpuPicture_);
        const std::shared_ptr<OpenGLRgbTextureFrame> texture = std::move(cpuTexture_);
        std::shared_ptr<AVFrame> frame = sample ? sample->GetFrame() : nullptr;
        if (sample && !frame) {
            frame = AllocVideoFrame(AV_PIX_FMT_YUV420P, width_, height_, 0);
            if (frame) sample->SetFrame(frame);
        }
        if (frame && CpuFisheyeStitcher::TakesOutput(frame->format) &&
            EnsureFrameBuffer(frame.get(), width_, height_)) {
            if (!cpuStitcher_) {
                cpuStitcher_ = std::make_unique<CpuFisheyeStitcher>();
                LLOG(INFO) << "the flat stitch of " << width_ << "x" << height_ << " is drawn on the CPU";
            }
            const bool stitched =
                cpuStitcher_->Stitch(*grid, *picture, *frame, grid->stickers.empty() ? nullptr : cpuOverlay_.get());
            if (stitched) ++cpuStitchCount_;
            // The decoded picture goes with its unit, not with the pool's frame.
            texture->SetPendingPicture(nullptr);
            if (!deferred_.empty() && deferred_.front() == texture) {
                deferred_.clear();
                onlyFrameDeferred_ = false;
                pictureLetGo_ = true;
            }
            if (commit_) appContext_->GetGfx()->CommitFrame();
            return stitched;
        }
        // A format only GL reads back (a hardware frame): the draw after all.
        DrawWithGl();
    }
    if (drawFailed_) {
        drawFailed_ = false;
        if (commit_) appContext_->GetGfx()->CommitFrame();
        return false;
    }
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
