// Renders a root render model into an offscreen pass of a fixed size and reads the picture back
// into a media sample: every exported frame, still and thumbnail. Runs on the thread that owns its
// engine context; no thread or lock of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Renderer/Renderer.h"

struct AVFrame;

namespace vel {
class MediaSample;
}

namespace kelrender {

class CpuFisheyeStitcher;
class CpuStickerOverlay;
struct CpuStitchGrid;
class OpenGLRgbTextureFrame;

class OffscreenRender {
public:
    OffscreenRender(int width, int height, bool commit);
    ~OffscreenRender();
    OffscreenRender(const OffscreenRender&) = delete;
    OffscreenRender& operator=(const OffscreenRender&) = delete;

    // On the context's thread. The CUDA reader is tried only with a hardware context.
    void Init(Oryol::AppContext* context, CUcontext hwContext);
    // The first wanted FFmpeg pixel format the reader delivers, in the caller's order; -1 when none.
    int ResolvePixelFormat(const std::vector<int>& wanted);
    void UpdateFrameGroup(const std::shared_ptr<RenderFrameGroup>& group);
    // Draws the model and reads the picture into the sample's frame (one of the output size is made
    // when the sample has none). False when the draw or the read-back fails.
    bool RenderToSample(const std::shared_ptr<vel::MediaSample>& sample);
    // RenderToSample's two halves: the draw into the target, handed to the GPU at once so that it
    // runs while the caller loads the next picture, then the read-back (and the frame commit).
    // A picture whose upload the source deferred is stitched on the CPU at the read-back where its
    // model allows (see RenderModel::TakeCpuStitchGrid), else uploaded and drawn; a picture that
    // fails to upload fails the read-back. The CPU's picture is let go at its read-back, so the
    // group is not drawn again. The flat logo and stickers over such a stitch are blended on the CPU
    // too.
    void Draw();
    bool ReadBack(const std::shared_ptr<vel::MediaSample>& sample);
    void SetRootRenderModel(const std::shared_ptr<RenderModel>& model);
    std::shared_ptr<RenderModel> GetRootRenderModel() const { return rootRenderModel_; }

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    Oryol::AppContext* GetAppContext() const { return appContext_; }
    // The pictures the CPU has stitched into samples so far.
    int64_t GetCpuStitchCount() const { return cpuStitchCount_; }

private:
    // Holds a target pass of the kind: plain (no depth, one sample) or 4x multisampled with depth.
    void SelectTarget(bool plain);
    // The draw through GL, with the deferred pictures of the group uploaded first.
    void DrawWithGl();
    // Readies the CPU's overlay for the grid's stickers; false when it cannot draw them.
    bool PrepareOverlay(const CpuStitchGrid& grid);
    // The picture of a group of one frame whose upload waits, or null.
    std::shared_ptr<AVFrame> DeferredPicture() const;

    int width_;
    int height_;
    bool commit_;
    bool inited_ = false;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Oryol::RenderPassPool> passPool_;
    std::unique_ptr<Renderer::PassInfo> targetPass_;
    bool targetHeld_ = false;
    bool targetPlain_ = false;
    std::unique_ptr<TextureReader> textureReader_;
    std::shared_ptr<RenderModel> rootRenderModel_;
    Oryol::AppContext* appContext_ = nullptr;
    // The group last given and those of its frames whose pictures wait to be uploaded.
    std::shared_ptr<RenderFrameGroup> group_;
    std::vector<std::shared_ptr<OpenGLRgbTextureFrame>> deferred_;
    bool onlyFrameDeferred_ = false;
    // The CPU drew the group's picture and let it go.
    bool pictureLetGo_ = false;
    // The last draw did not happen; its read-back fails.
    bool drawFailed_ = false;
    // The conversion rows of the deferred uploads, kept from one picture to the next.
    std::vector<uint8_t> uploadRing_;
    // The picture and grid of a draw left to the CPU, stitched at the read-back.
    std::unique_ptr<CpuStitchGrid> cpuGrid_;
    std::shared_ptr<AVFrame> cpuPicture_;
    std::shared_ptr<OpenGLRgbTextureFrame> cpuTexture_;
    std::unique_ptr<CpuFisheyeStitcher> cpuStitcher_;
    // The stickers of the grid left to the CPU, readied at its draw.
    std::unique_ptr<CpuStickerOverlay> cpuOverlay_;
    int64_t cpuStitchCount_ = 0;
};

}  // namespace kelrender
