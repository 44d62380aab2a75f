// The common ground of the fisheye spheres and stitch objects: binding the frames of one moment,
// keeping their time for the stabiliser, the lens model and its image layout, and the program and
// pipeline set-up. The classes of the family differ only in their meshes and uniform blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "Base/ImageLayout.h"
#include "CameraModel/FisheyeModel.h"
#include "Gfx/GfxTypes.h"
#include "Gfx/ShaderSetup.h"
#include "RenderObject/SeamSideCells.h"
#include "RenderObject/TextureRenderObject.h"
#include "Util/ShaderPrograms.h"

namespace kelrender {

class FisheyeObject : public TextureRenderObject {
public:
    explicit FisheyeObject(const std::string& name);

    bool UpdateTexture(const std::shared_ptr<RgbTextureFrame>& frame, double time) override;

protected:
    // Stores the time of a newly bound frame.
    void FrameTaken(double time);
    // Called whenever a frame was bound.
    virtual void OnFrameBound() {}
    // True once after each bound frame.
    bool TakeNewFrame();

    // The program with a sphere pipeline (front faces culled) or a flat stitch pipeline; false
    // when the program cannot be made.
    bool CreateSpherePipeline(const Oryol::VertexLayout& layout, const Oryol::ShaderSetup& program);
    bool CreateStitchPipeline(const Oryol::VertexLayout& layout, const Oryol::ShaderSetup& program);

    double frameTime_ = 0.0;

private:
    bool newFrame_ = false;
};

// The two-lens objects: both lenses side by side in one picture, or one picture per lens.
class DoubleFisheyeObject : public FisheyeObject {
public:
    DoubleFisheyeObject(std::shared_ptr<FisheyeModel> model, const std::string& name);

    void SetImageLayout(uint8_t layout) { imageLayout_ = layout; }
    uint8_t GetImageLayout() const { return imageLayout_; }

    int GetTextureCount() override;
    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) override;

protected:
    bool TwoImages() const { return imageLayout_ == uint8_t(ImageLayout::RESPECTIVE_2_IMAGES); }
    // False, with the reason logged, for a missing model or one with fewer than two lenses.
    bool HasTwoLenses() const;
    // The sphere's fragment block: taper, then for one picture whether the layout paints texels
    // outside it black (layout 1), then the seam angle.
    glm::vec4 SphereFSParams(float taper, bool twoImages) const;
    const UniformBlockInfo& SphereFSBlock() const;
    // The flat stitch's fragment block: mirror, taper, seam angle.
    glm::vec4 StitchFSParams(float taper) const;

    // For the sphere objects, which draw one YUV picture from its planes: whether they can, binding
    // the planes with the pipeline of their layout (made from program(nv12) under this object's label
    // on first use), and the draw with the sphere's fragment block, the planes' colour matrix after it.
    bool TakesPlanesOf(const TextureFrame& frame) const;
    bool BindYuvPlanes(const std::shared_ptr<YuvPlanes>& planes, double time, const Oryol::VertexLayout& layout,
                       Oryol::ShaderSetup (*program)(bool nv12));
    void DrawSphere(const glm::mat4* mvp, const glm::vec4& fs);
    // After Setup made the RGB pipeline in a context: RGB frames are drawn with it, and the plane
    // pipelines of an earlier context are forgotten.
    void KeepRgbPipeline();
    // The one-lens programs of the flat stitch whose vertex stage is the grid's own or the CPU
    // vertices' pass-through, with pipelines for the layout, into the cells.
    void CreateLensPipelines(const Oryol::VertexLayout& layout, bool dynamicVertices, SeamSideCells& cells);

    std::shared_ptr<FisheyeModel> model_;
    uint8_t imageLayout_ = uint8_t(ImageLayout::HORIZONTAL_MERGED);

private:
    Oryol::Id rgbPipeline_;
    // While a YUV picture is bound.
    std::shared_ptr<YuvPlanes> planes_;
    // YUV420P, NV12; and whether making them failed.
    Oryol::Id planePipelines_[2];
    bool planeProgramFailed_[2] = {false, false};
};

// The one-lens objects. lensInput is the turn from the view to the camera's axes (identity for
// lens 0, a half-turn about Y for lens 1, which looks backwards); the lens-frame turn already
// centres the view on the lens's own axis, and a stabiliser rotation, taken in the camera's
// axes, is carried into the view through the lens input.
class SingleFisheyeObject : public FisheyeObject {
public:
    SingleFisheyeObject(const FisheyeImageModel& lens, const glm::mat4& lensInput, const std::string& name);

protected:
    // A rotation in the camera's axes, seen from the view; none stays the identity.
    glm::mat4 InView(const glm::mat4& rotation) const { return lensInput_ * rotation * inputInverse_; }
    glm::mat4 InView(const std::optional<glm::mat4>& rotation) const {
        return rotation ? InView(*rotation) : glm::mat4(1.0f);
    }
    // Half the lens's field of view, the block of the one-lens fragment stage.
    glm::vec4 SingleLensFSParams() const;

    FisheyeImageModel lens_;
    glm::mat4 lensInput_;
    glm::mat4 inputInverse_;
};

// Lens 0 = RotateMatrix(lens 0) x S, lens 1 = RotateMatrix(lens 1) x R_z(pi) x S. The model must
// have two lenses.
void DoubleLensMatrices(const FisheyeModel& model, glm::mat4& lens0, glm::mat4& lens1);

// Binds frames for the layout: two pictures for RESPECTIVE_2_IMAGES, else one. False for a vector
// of another size.
bool BindLensFrames(Oryol::DrawState& drawState, uint8_t layout,
                    const std::vector<std::shared_ptr<RgbTextureFrame>>& frames);

// RotateMatrix(lens) x S: the view's -Z onto the lens's axis.
glm::mat4 SingleLensMatrix(const FisheyeImageModel& lens);
// Half the field of view in radians.
float HalfFieldOfView(const FisheyeImageModel& lens);

// The first three rows of a stitch program's lens block: the polynomial, field of view, `third`,
// picture size, circle centre and radius.
glm::mat4 LensParamRows(const FisheyeImageModel& lens, float third);

}  // namespace kelrender
