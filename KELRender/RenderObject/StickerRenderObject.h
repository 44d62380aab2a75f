// A picture pinned to a direction of the panoramic sphere: a curved patch in the sphere view, or a
// full-frame pass over the flat equirectangular picture that paints the picture inside its window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "Engine/Render/RenderObject.h"
#include "Gfx/DrawState.h"
#include "Gfx/PipelineSetup.h"
#include "Resource/ResourceLabel.h"

namespace Oryol {
class Gfx;
}

namespace kelrender {

class ImageAsset;

struct Sticker {
    float size = 0.0f;  // angular size, radians
    glm::vec3 position{0.0f, -1.0f, 0.0f};
    std::shared_ptr<ImageAsset> image;
    float angle = 0.0f;
    uint8_t mode = 0;  // non-zero: shortest turn onto the position; 0: yaw and pitch from it
    int32_t id = 0;
};

// One draw of a flat sticker as its program takes it, for drawing it without GL: the picture, the
// matrix that places the plane, the turn back from the picture's directions into the sticker's,
// and the sticker's angular width and height.
struct FlatStickerPass {
    std::shared_ptr<ImageAsset> image;
    glm::mat4 mvp{1.0f};
    glm::mat4 inverseOrientation{1.0f};
    glm::vec2 size{0.0f};
};

class StickerMesh {
public:
    virtual ~StickerMesh() = default;
    virtual Oryol::Id CreateShader(Oryol::Gfx* gfx) = 0;
    virtual Oryol::Id CreateMesh(Oryol::Gfx* gfx, float radius, float width, float height) = 0;
    virtual void ConfigPipeline(Oryol::PipelineSetup& setup) {}
    virtual void ApplyUniforms(Oryol::Gfx* gfx, const glm::mat4& mvp, const glm::mat4& model) = 0;
    virtual void SetMatrix(const glm::mat4& matrix) {}
};

class PlaneStickerMesh : public StickerMesh {
public:
    // The plane's cells across and down the picture.
    static constexpr int kColumns = 100;
    static constexpr int kRows = 50;

    Oryol::Id CreateShader(Oryol::Gfx* gfx) override;
    Oryol::Id CreateMesh(Oryol::Gfx* gfx, float radius, float width, float height) override;
    void ApplyUniforms(Oryol::Gfx* gfx, const glm::mat4& mvp, const glm::mat4& model) override;
    void SetMatrix(const glm::mat4& matrix) override { matrix_ = matrix; }
    const glm::mat4& GetMatrix() const { return matrix_; }
    // The program's turn from the picture's directions into the sticker's, for its model matrix.
    glm::mat4 InverseOrientation(const glm::mat4& model) const;
    glm::vec2 GetSize() const { return glm::vec2(fsParams_); }

private:
    glm::mat4 vsParams_[2] = {glm::mat4(1.0f), glm::mat4(1.0f)};
    glm::vec4 fsParams_{0.0f};
    glm::mat4 matrix_{1.0f};
};

class SphereStickerMesh : public StickerMesh {
public:
    Oryol::Id CreateShader(Oryol::Gfx* gfx) override;
    Oryol::Id CreateMesh(Oryol::Gfx* gfx, float radius, float width, float height) override;
    void ConfigPipeline(Oryol::PipelineSetup& setup) override;
    void ApplyUniforms(Oryol::Gfx* gfx, const glm::mat4& mvp, const glm::mat4& model) override;

private:
    glm::mat4 vsParams_[2] = {glm::mat4(1.0f), glm::mat4(1.0f)};
};

class StickerRenderObject : public Oryol::RenderObject {
public:
    StickerRenderObject(float radius, const Sticker& sticker, bool sphere, const std::string& name);
    ~StickerRenderObject() override;

    int Render(Oryol::Camera* camera) override;
    int Setup() override;

    // Replaces the picture's texture; a sticker without a picture has none and draws nothing.
    void SetImage(const std::shared_ptr<ImageAsset>& image);
    void SetPlacement(const glm::vec3& position) { sticker_.position = position; }
    void SetAngle(float angle) { sticker_.angle = angle; }
    // The stabilisation and orientation turn from the render model.
    void SetMatrix(const glm::mat4& matrix);

    const Sticker& GetSticker() const { return sticker_; }
    bool IsSphere() const { return sphere_; }
    StickerMesh& GetMesh() { return *mesh_; }
    const Oryol::DrawState& GetDrawState() const { return drawState_; }
    // The orientation of the patch: the turn onto its position, then its spin.
    static glm::mat4 ModelMatrix(const Sticker& sticker);
    // What Render would hand the flat program with this camera; a pass without a picture when
    // Render would paint nothing. False for a sphere sticker.
    bool TakeFlatPass(Oryol::Camera* camera, FlatStickerPass& pass);

private:
    Oryol::DrawState drawState_;
    float radius_;
    Sticker sticker_;
    bool sphere_;
    std::unique_ptr<StickerMesh> mesh_;
    std::optional<Oryol::ResourceLabel> textureLabel_;
};

}  // namespace kelrender
