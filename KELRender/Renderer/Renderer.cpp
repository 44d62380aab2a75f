/*
 * Turns a frame group into textures for a model, then draws the model and its children into
 * passes. UpdateFrameGroup runs first and either hands over a frame's planes or converts the
 * group; Render then walks the tree through Draw, which finishes the children's passes before it
 * begins the parent's own. Scratch passes come from two pools, one for conversion and one for
 * drawing. During drawing, a list of acquired passes travels along the calls, and a pass goes back
 * to the pool only once whatever samples its texture has been drawn. Init has to come before these
 * calls, since it creates the pools and sets the context.
 */
#include "Renderer/Renderer.h"

#include "Core/AppContext.h"
#include "Core/Assertion.h"
#include "Gfx/Gfx.h"
#include "Media/TextureReader/CudaTextureReader.h"
#include "Media/TextureReader/OryolTextureReader.h"
#include "Media/TextureReader/UnavailableTextureReader.h"
#include "RenderModel/CompositeRenderModel.h"
#include "RenderModel/RenderModelGroup.h"
#include "RenderObject/PlaneRenderObject.h"

namespace kelrender {
namespace {

constexpr size_t kPassPoolCapacity = 10;

// A texture frame over an engine texture, with the old frame's orientation.
std::shared_ptr<OryolRgbTextureFrame> RgbFrameOver(Oryol::Id texture, const TextureFrame& old) {
    // The rotation and flip are carried over, not applied: the new frame keeps the old width and
    // height whatever its rotation.
    auto frame = std::make_shared<OryolRgbTextureFrame>(texture, old.GetWidth(), old.GetHeight(), true);
    frame->SetRotation(old.GetRotation());
    frame->SetFlipVertical(old.GetFlipVertical());
    return frame;
}

}  // namespace

Oryol::Id PassTexture(const Oryol::RenderPassPool::PassInfo& pass) {
    return pass.passSetup.ColorAttachments[0].Texture;
}

Renderer::Renderer() = default;

Renderer::~Renderer() {
    drawPassPool_.reset();
    converterPool_.reset();
    conversionPassPool_.reset();
}

// Both pointers are kept without taking ownership. Until this has run the pools are null and gfx()
// asserts.
void Renderer::Init(Oryol::AppContext* context, const PassInfo* targetPass) {
    appContext_ = context;
    targetPass_ = targetPass;
    converterPool_ = std::make_unique<ColorConverterPool>(context);
    conversionPassPool_ = std::make_unique<Oryol::RenderPassPool>(context, kPassPoolCapacity);
    drawPassPool_ = std::make_unique<Oryol::RenderPassPool>(context, kPassPoolCapacity);
}

Oryol::Gfx* Renderer::gfx() const {
    o_assert(this->appContext_);
    return this->appContext_->GetGfx();
}

// A null group leaves the model as it was. Handing over planes does not change the group, so the
// same group can still be converted later for another model; a group that is already converted
// skips both steps.
void Renderer::UpdateFrameGroup(const std::shared_ptr<RenderModel>& model,
                                const std::shared_ptr<RenderFrameGroup>& group) {
    if (!group) return;
    if (!group->IsConverted() && HandOverPlanes(*model, *group)) return;
    if (!group->IsConverted()) PrepareFrameGroup(*group);
    if (CompositeRenderModel* composite = model->GetComposite()) {
        composite->UpdateFrameGroup(group);
        return;
    }
    std::vector<std::shared_ptr<RgbTextureFrame>> frames = group->GetTextureFrames();
    // The difference is taken in signed ints: a model of 2 textures given 1 frame gets one empty
    // frame, while 3 frames for 1 texture give -2, so the loop adds nothing and the surplus frames
    // are passed on.
    const int missing = model->GetTextureCount() - int(frames.size());
    for (int i = 0; i < missing; ++i) frames.push_back(CreateEmptyTextureFrame());
    model->UpdateFrame(frames, group->GetTimestamp());
}

bool Renderer::HandOverPlanes(RenderModel& model, const RenderFrameGroup& group) {
    // Planes can stand in for only one picture, so this needs exactly one frame, a model with
    // exactly one texture and no composite.
    if (model.GetComposite() != nullptr || group.GetFrames().size() != 1 || model.GetTextureCount() != 1) return false;
    const std::shared_ptr<RenderFrame>& frame = group.GetFrames().front();
    const std::shared_ptr<TextureFrame> texture = frame ? frame->GetTextureFrame() : nullptr;
    if (!texture || !model.TakesYuvPlanes(*texture)) return false;
    Oryol::Gfx* g = gfx();
    // The label gathers the textures wrapped up to the matching pop, so that they can be handed on
    // as one set. If no texture comes back or the model declines the planes, the result is false
    // and UpdateFrameGroup converts the frame instead.
    g->PushResourceLabel();
    std::vector<Oryol::Id> textures = texture->WrapPlaneTextures(g);
    const Oryol::ResourceLabel label = g->PopResourceLabel();
    // The wrappers live as long as the model shows the picture.
    auto planes = std::make_shared<YuvPlanes>(texture, std::move(textures), appContext_, label);
    return !planes->GetTextures().empty() && model.UpdateYuvPlanes(planes, group.GetTimestamp());
}

// Builds a replacement list with one entry per input frame, in the same order. A frame without RGB
// is drawn into a pooled pass, one with a valid engine texture is kept as it is, and one that is
// RGB but has no engine texture yet gets one created.
void Renderer::PrepareFrameGroup(RenderFrameGroup& group) {
    Oryol::Gfx* g = gfx();
    std::vector<std::shared_ptr<RenderFrame>> converted;
    std::vector<std::shared_ptr<ColorConverter>> usedConverters;
    std::vector<PassInfo> usedPasses;
    for (const std::shared_ptr<RenderFrame>& frame : group.GetFrames()) {
        const std::shared_ptr<TextureFrame>& textureFrame = frame ? frame->GetTextureFrame() : nullptr;
        if (!textureFrame) {
            // A null or empty frame keeps its place, so the later frames do not move to another
            // texture index of the model.
            converted.push_back(frame);
            continue;
        }
        RgbTextureFrame* rgb = textureFrame->AsRgb();
        if (rgb == nullptr) {
            std::shared_ptr<ColorConverter> converter = converterPool_->Acquire(*textureFrame);
            g->PushResourceLabel();
            textureFrame->ConfigConverter(converter);
            // The wrappers go at the next frame commit, after the draw below.
            g->DestroyResources(g->PopResourceLabel());
            const PassInfo pass =
                conversionPassPool_->Acquire(textureFrame->GetWidth(), textureFrame->GetHeight(), false, false);
            // The converter writes every pixel of the pass: clearing it first is wasted fill.
            g->BeginPassById(pass.pass, Oryol::PassAction::DontCare());
            converter->Convert();
            g->EndPass();
            // Converter and pass are held back until the loop ends; returned at once, they could
            // be acquired again for the next frame of this group and its picture would overwrite
            // this one.
            usedConverters.push_back(converter);
            usedPasses.push_back(pass);
            // The texture belongs to a pooled pass, so the frame gets -1 where the branch for
            // newly created textures passes a resource label.
            converted.push_back(std::make_shared<RenderFrame>(
                frame->GetMeta(), RgbFrameOver(PassTexture(pass), *textureFrame), appContext_, -1));
        } else if (rgb->GetTextureId().IsValid()) {
            converted.push_back(frame);
        } else {
            const Oryol::ResourceLabel label = g->PushResourceLabel();
            const Oryol::Id texture = rgb->CreateEngineTexture(g);
            g->PopResourceLabel();
            converted.push_back(std::make_shared<RenderFrame>(frame->GetMeta(), RgbFrameOver(texture, *rgb),
                                                              appContext_, int32_t(label.Value)));
        }
    }
    // Emptying each pool before returning this group's items leaves only what this group used:
    // leftovers from the previous group that were not acquired again are dropped here. The order
    // matters, since returning first would throw away the passes whose textures the converted
    // frames now show. Those passes count as free from here on, so a later conversion may draw
    // over them.
    converterPool_->Clear();
    for (const auto& converter : usedConverters) converterPool_->Put(converter);
    conversionPassPool_->DestroyAll();
    for (const PassInfo& pass : usedPasses) conversionPassPool_->Release(pass);
    group.SetFrames(converted);
}

void Renderer::Render(const glm::vec4& viewport, const std::shared_ptr<RenderModel>& rootRenderModel) {
    o_assert(rootRenderModel != nullptr);
    // Receives the passes still in use when Draw returns, such as the children's textures that the
    // root samples, so they are released only after the root is drawn.
    std::vector<PassInfo> passes;
    Draw(*rootRenderModel, true, passes, viewport);
    ReleaseAll(passes);
}

// The pass contains no draw; its action alone fills the target, with depth 1.0 and stencil 0. It
// must not be called while another pass is open.
void Renderer::Clear(const glm::vec4& color) {
    const Oryol::PassAction action = Oryol::PassAction::Clear(color, 1.0f, 0);
    if (targetPass_) {
        gfx()->BeginPassById(targetPass_->pass, action);
    } else {
        gfx()->BeginPass(action);
    }
    gfx()->EndPass();
}

// Leaves the pass open: the caller has to end it.
void Renderer::BeginTargetPass() {
    if (targetPass_) {
        gfx()->BeginPassById(targetPass_->pass);
    } else {
        gfx()->BeginPass();
    }
}

// Emptying the list keeps a pass from being released twice when the same list is used again.
void Renderer::ReleaseAll(std::vector<PassInfo>& passes) {
    for (const PassInfo& pass : passes) drawPassPool_->Release(pass);
    passes.clear();
}

std::shared_ptr<RgbTextureFrame> Renderer::DrawChild(RenderModel& child, const glm::vec4& rect,
                                                     std::vector<PassInfo>& childPasses) {
    std::vector<PassInfo> own;
    // The child has a texture of its own, so it is drawn at the origin: a rect of (100, 50, 640,
    // 360) becomes the viewport (0, 0, 640, 360). Placing the picture at x and y is left to the
    // parent.
    Draw(child, false, own, glm::vec4(0.0f, 0.0f, rect.z, rect.w));
    const PassInfo& first = own.front();
    // The last pass holds the finished picture, after any filters. Size can come from the first,
    // because Draw acquires all of its passes at one size.
    auto texture = std::make_shared<OryolRgbTextureFrame>(PassTexture(own.back()), first.textureSetup.Width,
                                                          first.textureSetup.Height, true);
    // The passes stay acquired and now belong to the caller's list, so the next sibling cannot be
    // given this child's texture to draw into.
    childPasses.insert(childPasses.end(), own.begin(), own.end());
    return texture;
}

void Renderer::DrawChildren(CompositeRenderModel& composite, std::vector<PassInfo>& passes, const glm::vec4& viewport) {
    const double ratio = gfx()->PassAttrs().DevicePixelRatio;
    std::vector<std::shared_ptr<RgbTextureFrame>> textures;
    std::vector<PassInfo> childPasses;
    for (const CompositeRenderModel::Child& child : composite.GetSetup().children) {
        const glm::vec4 rect(child.layout.BottomUp(viewport.z, viewport.w, ratio));
        // Textures are collected in the order of the setup's children, so index i is the picture
        // of child i.
        textures.push_back(DrawChild(*child.model, rect, childPasses));
    }
    composite.UpdateFrame(textures, 0.0);
    // The children's textures stay acquired until the composite has been drawn.
    ReleaseAll(passes);
    passes = childPasses;
}

void Renderer::DrawChildren(RenderModelGroup& group, std::vector<PassInfo>& passes, const glm::vec4& viewport) {
    std::vector<PassInfo> childPasses;
    // The two lists are read in parallel: names[i] is the name of models[i].
    const std::vector<std::shared_ptr<RenderModel>> models = group.GetRenderModels();
    const std::vector<std::string> names = group.GetRenderModelNames();
    for (size_t i = 0; i < models.size(); ++i) {
        // The size test below is written as a negated comparison so that a NaN size is skipped
        // too. A width of 0.5 is also skipped, as Draw would truncate it to a pass 0 pixels wide.
        const glm::vec4 rect = group.ChildRect(names[i], viewport);
        // A child without area has no picture to draw; the layout shrinks its plane to nothing.
        if (!(rect.z >= 1.0f && rect.w >= 1.0f)) continue;
        const std::shared_ptr<RgbTextureFrame> texture = DrawChild(*models[i], rect, childPasses);
        // Every plane of the name: a name added twice has two.
        for (const std::shared_ptr<Oryol::Object3D>& object : group.GetScene().Children()) {
            if (object->Name() != names[i]) continue;
            // Other kinds of object may carry the same name; the cast passes over them.
            if (auto plane = std::dynamic_pointer_cast<PlaneRenderObject>(object)) plane->UpdateTexture(texture, 0.0);
        }
    }
    // The children's textures stay acquired until the group has been drawn.
    ReleaseAll(passes);
    passes = childPasses;
}

// Each stage reads the texture of the one before. For a root with two single-pass filters, the
// model draws into A, the first filter reads A and writes B, and the last reads B and writes the
// target. A child with the same filters writes its last result into a third pass instead. On
// return, a child's result is the last entry of passes; for a root the list holds only what is
// left to release.
void Renderer::Draw(RenderModel& model, bool root, std::vector<PassInfo>& passes, const glm::vec4& viewport) {
    Oryol::Gfx* g = gfx();
    if (CompositeRenderModel* composite = model.GetComposite()) DrawChildren(*composite, passes, viewport);
    if (RenderModelGroup* group = model.AsGroup()) DrawChildren(*group, passes, viewport);
    const std::vector<std::shared_ptr<FilterObject>> filters = model.GetFilters();
    if (filters.empty() && root) {
        // A pass without depth whose every pixel the model writes needs no clear first.
        if (targetPass_ && targetPass_->textureSetup.DepthFormat == Oryol::PixelFormat::None &&
            model.FillsViewportOnce(viewport)) {
            g->BeginPassById(targetPass_->pass, Oryol::PassAction::DontCare());
        } else {
            BeginTargetPass();
        }
        model.Draw(viewport);
        g->EndPass();
        return;
    }
    const int width = int(viewport.z);
    const int height = int(viewport.w);
    // Acquired before the children's passes are released below, so the model cannot be drawing
    // into a texture it samples.
    const PassInfo modelPass = drawPassPool_->Acquire(width, height, true, true);
    g->BeginPassById(modelPass.pass);
    model.Draw(viewport);
    g->EndPass();
    std::vector<Oryol::Id> outputs = {PassTexture(modelPass)};
    ReleaseAll(passes);
    passes.push_back(modelPass);

    // A root keeps its last filter for the target. The subtraction cannot wrap, since a root
    // without filters has already returned.
    const size_t chained = root ? filters.size() - 1 : filters.size();
    for (size_t i = 0; i < chained; ++i) {
        FilterObject& filter = *filters[i];
        std::vector<PassInfo> next;
        std::vector<Oryol::Id> targets;
        // One target per filter pass, all acquired while the input pass is still held, so that
        // input and output stay different textures.
        for (int p = 0; p < filter.GetPassCount(); ++p) {
            next.push_back(drawPassPool_->Acquire(width, height, true, true));
            targets.push_back(next.back().pass);
        }
        filter.SetAppContext(appContext_);
        filter.SetInputTextures(outputs);
        filter.Render(viewport, targets);
        ReleaseAll(passes);
        passes = next;
        // Only the filter's final pass feeds the next stage; its earlier passes stay acquired
        // until that stage has rendered.
        outputs = {PassTexture(passes.back())};
    }
    if (root) {
        FilterObject& last = *filters.back();
        std::vector<PassInfo> next;
        std::vector<Oryol::Id> targets;
        // The target takes the place of the final pass: a filter of 3 passes gets two pooled ones
        // and then the target. An invalid id stands for the default framebuffer.
        for (int p = 0; p < last.GetPassCount() - 1; ++p) {
            next.push_back(drawPassPool_->Acquire(width, height, true, true));
            targets.push_back(next.back().pass);
        }
        targets.push_back(targetPass_ ? targetPass_->pass : Oryol::Id::InvalidId());
        last.SetAppContext(appContext_);
        last.SetInputTextures(outputs);
        last.Render(viewport, targets);
        ReleaseAll(passes);
        passes = next;
    }
}

// Tries the readers in a fixed order and returns the first whose Init gives 0; one that fails is
// destroyed before the result is returned. CUDA is tried only with a hardware context, and the
// engine's reader is the last resort.
std::unique_ptr<TextureReader> Renderer::CreateTextureReader(const TextureReaderConfig& config) {
    if (config.hwContext != nullptr) {
        auto cuda = std::make_unique<CudaTextureReader>();
        if (cuda->Init(appContext_, config.hwContext, config.width, config.height) == 0) return cuda;
    }
    auto pixelBuffer = std::make_unique<PixelBufferTextureReader>();
    if (pixelBuffer->Init(appContext_, config.width, config.height) == 0) return pixelBuffer;
    auto android = std::make_unique<AndroidTextureReader>();
    if (android->Init(appContext_, config.width, config.height) == 0) return android;
    auto engine = std::make_unique<OryolTextureReader>();
    engine->Init(appContext_, config.width, config.height);
    return engine;
}

// The caller's order decides, not the reader's: wanted NV12 then RGBA gives NV12 even if the
// reader lists RGBA first. An empty list on either side gives -1, which is also FFmpeg's
// AV_PIX_FMT_NONE.
int Renderer::ChooseReadFormat(const TextureReader& reader, const std::vector<int>& wanted) {
    const std::vector<AVPixelFormat> supported = reader.GetSupportedPixelFormats();
    for (int format : wanted) {
        for (AVPixelFormat candidate : supported) {
            if (candidate == format) return format;
        }
    }
    return -1;
}

}  // namespace kelrender
