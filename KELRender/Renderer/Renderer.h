// Draws a tree of render models on the render thread of one engine context: converts each frame
// group's YUV frames to RGB textures once (unless the model draws them from their planes), hands
// them to a model, draws the model into the window or a target pass through its chain of colour
// filters, and picks the reader for read-backs.
#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "ColorConvert/ColorConverterPool.h"
#include "Engine/Render/RenderPassPool.h"
#include "Media/CudaFunctions.h"
#include "Media/RenderFrameGroup.h"
#include "Media/TextureReader/TextureReader.h"

namespace Oryol {
class AppContext;
class Gfx;
}  // namespace Oryol

namespace kelrender {

class CompositeRenderModel;
class RenderModel;
class RenderModelGroup;

// What a texture reader reads back: a pass of width x height, on the GPU of hwContext when given.
struct TextureReaderConfig {
    Oryol::AppContext* appContext = nullptr;
    int width = 0;
    int height = 0;
    CUcontext hwContext = nullptr;
};

class Renderer {
public:
    using PassInfo = Oryol::RenderPassPool::PassInfo;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // targetPass null: the window's default framebuffer. The pass must outlive the renderer's use.
    void Init(Oryol::AppContext* context, const PassInfo* targetPass);
    void UpdateFrameGroup(const std::shared_ptr<RenderModel>& model, const std::shared_ptr<RenderFrameGroup>& group);
    // viewport: x, y, width, height in pixels.
    void Render(const glm::vec4& viewport, const std::shared_ptr<RenderModel>& rootRenderModel);
    void Clear(const glm::vec4& color);

    // The CUDA reader when a hardware context is given and CUDA works, else the engine read-back
    // reader; initialised with this renderer's context.
    std::unique_ptr<TextureReader> CreateTextureReader(const TextureReaderConfig& config);
    // The first wanted format the reader delivers; -1 when none.
    static int ChooseReadFormat(const TextureReader& reader, const std::vector<int>& wanted);

    // Released passes waiting in the pools (for checks of pass use).
    size_t PooledDrawPasses() const { return drawPassPool_ ? drawPassPool_->NumPooled() : 0; }
    size_t PooledConversionPasses() const { return conversionPassPool_ ? conversionPassPool_->NumPooled() : 0; }

private:
    // Hands a model that draws YUV pictures from their planes the planes of the group's only frame,
    // so that the whole picture is not converted for it; false when the group needs converting.
    bool HandOverPlanes(RenderModel& model, const RenderFrameGroup& group);
    void PrepareFrameGroup(RenderFrameGroup& group);
    void Draw(RenderModel& model, bool root, std::vector<PassInfo>& passes, const glm::vec4& viewport);
    // Draws each child of a composite into passes of its own and hands their textures to the
    // composite; the child passes replace `passes`.
    void DrawChildren(CompositeRenderModel& composite, std::vector<PassInfo>& passes, const glm::vec4& viewport);
    // The same for a group: each child at its own size, its picture on the plane of its name.
    void DrawChildren(RenderModelGroup& group, std::vector<PassInfo>& passes, const glm::vec4& viewport);
    // Draws a child into passes of its own at (0, 0, rect width, rect height), appends them to
    // childPasses and returns its picture.
    std::shared_ptr<RgbTextureFrame> DrawChild(RenderModel& child, const glm::vec4& rect,
                                               std::vector<PassInfo>& childPasses);
    void BeginTargetPass();
    void ReleaseAll(std::vector<PassInfo>& passes);
    Oryol::Gfx* gfx() const;

    std::unique_ptr<Oryol::RenderPassPool> conversionPassPool_;
    std::unique_ptr<ColorConverterPool> converterPool_;
    std::unique_ptr<Oryol::RenderPassPool> drawPassPool_;
    const PassInfo* targetPass_ = nullptr;
    Oryol::AppContext* appContext_ = nullptr;
};

// The colour texture of a pass.
Oryol::Id PassTexture(const Oryol::RenderPassPool::PassInfo& pass);

}  // namespace kelrender
