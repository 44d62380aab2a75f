/*
 * Binds incoming frames, either as RGB textures or as YUV planes, and makes the pipelines that
 * draw them. Every successful bind ends in FrameTaken, which records the time and raises a flag
 * that TakeNewFrame reads and clears, so vertex work is done once per frame. The two-lens class
 * switches its draw state between the RGB pipeline and plane pipelines made on demand, with
 * planes_ telling DrawSphere which is in use. The free functions at the end turn a lens model into
 * matrices and shader values.
 */
#include "RenderObject/FisheyeObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include "ColorConvert/RenderObjectPrograms.h"
#include "Gfx/Gfx.h"
#include "RenderObject/FisheyeStitchSupport.h"
#include "RenderObject/PanoramaRenderObject.h"
#include "Util/GeometryBuilder.h"
#include "llog/llog.h"

namespace kelrender {

FisheyeObject::FisheyeObject(const std::string& name) : TextureRenderObject(name) {}

// A null frame binds an invalid texture but still counts as a new frame.
bool FisheyeObject::UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) {
    drawState_.FSTexture[0] = frame ? frame->GetTextureId() : Oryol::Id::InvalidId();
    FrameTaken(time);
    return true;
}

// The time and flag are stored before the hook runs, so an override already sees the new frame's
// state.
void FisheyeObject::FrameTaken(double time) {
    frameTime_ = time;
    newFrame_ = true;
    OnFrameBound();
}

bool FisheyeObject::TakeNewFrame() {
    const bool fresh = newFrame_;
    newFrame_ = false;
    return fresh;
}

// Leaves the new pipeline in the draw state, where BindYuvPlanes picks it up; on failure the draw
// state is untouched.
bool FisheyeObject::CreateSpherePipeline(const Oryol::VertexLayout& layout, const Oryol::ShaderSetup& program) {
    const Oryol::Id shader = CreateProgram(program);
    if (!shader.IsValid()) return false;
    drawState_.Pipeline = gfx()->CreatePipeline(SpherePipeline(layout, shader, Oryol::Face::Front));
    return true;
}

bool FisheyeObject::CreateStitchPipeline(const Oryol::VertexLayout& layout, const Oryol::ShaderSetup& program) {
    const Oryol::Id shader = CreateProgram(program);
    if (!shader.IsValid()) return false;
    drawState_.Pipeline = gfx()->CreatePipeline(StitchPipeline(layout, shader));
    return true;
}

DoubleFisheyeObject::DoubleFisheyeObject(std::shared_ptr<FisheyeModel> model, const std::string& name)
    : FisheyeObject(name), model_(std::move(model)) {}

int DoubleFisheyeObject::GetTextureCount() { return TwoImages() ? 2 : 1; }

bool DoubleFisheyeObject::UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) {
    // Coming back from planes, all slots are emptied: YUV420P fills slots 0 to 2, and one RGB
    // picture would replace only slot 0.
    if (planes_) {
        planes_.reset();
        if (rgbPipeline_.IsValid()) drawState_.Pipeline = rgbPipeline_;
        for (Oryol::Id& texture : drawState_.FSTexture) texture = Oryol::Id::InvalidId();
    }
    // A wrong number of frames leaves the stored time and the new-frame flag alone.
    if (!BindLensFrames(drawState_, imageLayout_, frames)) return false;
    FrameTaken(time);
    return true;
}

bool DoubleFisheyeObject::TakesPlanesOf(const TextureFrame& frame) const {
    // The RGB pipeline is valid only once KeepRgbPipeline has stored it, so planes are refused
    // before then.
    return !TwoImages() && rgbPipeline_.IsValid() && YuvPlanes::Samplable(frame);
}

bool DoubleFisheyeObject::BindYuvPlanes(const std::shared_ptr<YuvPlanes>& planes, double time,
                                        const Oryol::VertexLayout& layout, Oryol::ShaderSetup (*program)(bool nv12)) {
    // All checks on the picture come before the draw state is touched, so a refused picture leaves
    // the earlier binding in place.
    if (!planes || !TakesPlanesOf(planes->GetFrame())) return false;
    const bool nv12 = planes->IsNv12();
    const size_t wanted = nv12 ? 2 : 3;
    if (planes->GetTextures().size() != wanted) return false;
    Oryol::Id& pipeline = planePipelines_[nv12 ? 1 : 0];
    if (!pipeline.IsValid()) {
        // A failed program is remembered and not tried again for each picture; KeepRgbPipeline
        // clears the mark.
        if (planeProgramFailed_[nv12 ? 1 : 0]) return false;
        gfx()->PushResourceLabel(GetResourceLabel());
        const bool made = CreateSpherePipeline(layout, program(nv12));
        gfx()->PopResourceLabel();
        if (!made) {
            planeProgramFailed_[nv12 ? 1 : 0] = true;
            return false;
        }
        pipeline = drawState_.Pipeline;
    }
    drawState_.Pipeline = pipeline;
    // Slots past the last plane are cleared, from slot 2 on for NV12 and slot 3 on for YUV420P, so
    // no older texture stays bound.
    for (size_t i = 0; i < size_t(Oryol::GfxConfig::MaxNumFragmentTextures); ++i) {
        drawState_.FSTexture[i] = i < wanted ? planes->GetTextures()[i] : Oryol::Id::InvalidId();
    }
    // Shared ownership keeps the planes object alive while bound, and DrawSphere needs its colour
    // matrix.
    planes_ = planes;
    FrameTaken(time);
    return true;
}

void DoubleFisheyeObject::CreateLensPipelines(const Oryol::VertexLayout& layout, bool dynamicVertices,
                                              SeamSideCells& cells) {
    // An entry stays an invalid id if its program fails, and the cells receive it that way. The
    // draw state's own pipeline is not changed here.
    Oryol::Id pipelines[2];
    for (int lens = 0; lens < 2; ++lens) {
        const Oryol::Id shader = CreateProgram(DoubleFisheyeLensProgram(lens, TwoImages(), dynamicVertices));
        if (shader.IsValid()) pipelines[lens] = gfx()->CreatePipeline(StitchPipeline(layout, shader));
    }
    cells.SetLensPipelines(pipelines[0], pipelines[1]);
}

void DoubleFisheyeObject::KeepRgbPipeline() {
    // Has to run after CreateSpherePipeline, whose result it reads from the draw state.
    rgbPipeline_ = drawState_.Pipeline;
    planes_.reset();
    for (size_t i = 0; i < 2; ++i) {
        planePipelines_[i] = Oryol::Id::InvalidId();
        planeProgramFailed_[i] = false;
    }
}

void DoubleFisheyeObject::DrawSphere(const glm::mat4* mvp, const glm::vec4& fs) {
    if (!planes_) {
        DrawStitch(gfx(), drawState_, mvp, kMatrixVSParam, &fs, SphereFSBlock());
        return;
    }
    // Member order is the shader block's order: 16 bytes of seam values, then 64 of colour matrix,
    // 80 in all.
    struct {
        glm::vec4 seam;
        glm::mat4 color;
    } block{fs, planes_->GetColorMatrix()};
    static_assert(sizeof(block) == kSeamBlendYuvFSParam.byteSize, "seam entry and colour matrix");
    DrawStitch(gfx(), drawState_, mvp, kMatrixVSParam, &block, kSeamBlendYuvFSParam);
}

bool DoubleFisheyeObject::HasTwoLenses() const {
    if (model_ && model_->lenses.size() >= 2) return true;
    LLOG(ERROR) << "render object " << Name() << ": the lens model has fewer than two lenses";
    return false;
}

glm::vec4 DoubleFisheyeObject::SphereFSParams(float taper, bool twoImages) const {
    const float seam = model_ ? float(model_->seamBlendAngle) : 0.0f;
    // The seam angle sits in a different slot for each layout, so the flag must agree with the
    // block SphereFSBlock picks. With taper 1 and seam 5, two images give (1, 5, 0, 0), and one
    // picture of layout 1 gives (1, 1, 5, 0).
    if (twoImages) return glm::vec4(taper, seam, 0.0f, 0.0f);
    return glm::vec4(taper, imageLayout_ == 1 ? 1.0f : 0.0f, seam, 0.0f);
}

const UniformBlockInfo& DoubleFisheyeObject::SphereFSBlock() const {
    return TwoImages() ? kSeamBlend2TexturesFSParam : kSeamBlendFSParam;
}

// Dereferences the model without a test, so HasTwoLenses has to have passed first.
glm::vec4 DoubleFisheyeObject::StitchFSParams(float taper) const {
    return glm::vec4(model_->mirror ? 1.0f : 0.0f, taper, float(model_->seamBlendAngle), 0.0f);
}

SingleFisheyeObject::SingleFisheyeObject(const FisheyeImageModel& lens, const glm::mat4& lensInput,
                                         const std::string& name)
    : FisheyeObject(name), lens_(lens), lensInput_(lensInput), inputInverse_(glm::inverse(lensInput)) {}

glm::vec4 SingleFisheyeObject::SingleLensFSParams() const {
    return glm::vec4(HalfFieldOfView(lens_), 0.0f, 0.0f, 0.0f);
}

void DoubleLensMatrices(const FisheyeModel& model, glm::mat4& lens0, glm::mat4& lens1) {
    const glm::mat4 base = LensBaseMatrix();
    lens0 = model.lenses.at(0).RotateMatrix() * base;
    // glm::rotate multiplies on the right, so a direction meets the base matrix first, then the
    // half-turn about Z, then the lens's own rotation. at() throws if the model has too few
    // lenses.
    lens1 = glm::rotate(model.lenses.at(1).RotateMatrix(), 3.14159274f, glm::vec3(0.0f, 0.0f, 1.0f)) * base;
}

bool BindLensFrames(Oryol::DrawState& drawState, uint8_t layout,
                    const std::vector<std::shared_ptr<RgbTextureFrame>>& frames) {
    const size_t wanted = layout == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES) ? 2 : 1;
    // The count is checked before any slot is written; a null entry in a list of the right size
    // binds an invalid texture.
    if (frames.size() != wanted) {
        LLOG(ERROR) << "stitch object: " << frames.size() << " frames for a layout of " << wanted;
        return false;
    }
    for (size_t i = 0; i < wanted; ++i) {
        drawState.FSTexture[i] = frames[i] ? frames[i]->GetTextureId() : Oryol::Id::InvalidId();
    }
    return true;
}

glm::mat4 SingleLensMatrix(const FisheyeImageModel& lens) { return lens.RotateMatrix() * LensBaseMatrix(); }

float HalfFieldOfView(const FisheyeImageModel& lens) {
    // The factor is pi/180: a field of view of 200 degrees gives 100 degrees, or about 1.745.
    return static_cast<float>(double(lens.fov) * 0.5 * 0.017453292519943295);
}

glm::mat4 LensParamRows(const FisheyeImageModel& lens, float third) {
    // glm indexes a matrix by column, so each "row" here is a column in memory; the fourth keeps
    // its identity value (0, 0, 0, 1).
    glm::mat4 rows(1.0f);
    rows[0] = glm::vec4(lens.c0, lens.c1, lens.c2, lens.c3);
    rows[1] = glm::vec4(lens.c4, lens.fov, third, float(lens.width));
    rows[2] = glm::vec4(float(lens.height), lens.centerX, lens.centerY, lens.radius);
    return rows;
}

}  // namespace kelrender
