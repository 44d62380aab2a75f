// Camera footage as a flat picture: both lenses stitched into an equirectangular panorama, one
// lens dewarped, or an equirectangular input drawn flat; with the logo patch and stickers laid
// over it and the view stabilised from the gyroscope.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Base/OrthographicCamera.h"
#include "RenderModel/RenderModel.h"
#include "RenderModel/RenderModelFeatures.h"
#include "RenderObject/TextureRenderObject.h"

namespace kelrender {

class StickerRenderObject;

class PlaneStitchingRenderModel : public RenderModel, public LogoFeature, public StabilizerFeature, public StickerFeature {
public:
    // PLANE_STITCHING, PLANE_EQUIRECTANGULAR or PLANE_FISHEYE_DEWARP; any other type ends the process.
    explicit PlaneStitchingRenderModel(const RenderModelType& type);
    ~PlaneStitchingRenderModel() override;

    void UpdateModel(const RenderModelType& type) override;
    bool SupportModel(const RenderModelType& type) override;
    int GetTextureCount() override;
    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) override;
    Oryol::Camera* GetCamera() override { return &camera_; }
    float GetAspectRatio() override;

    void SetLogoEnabled(bool enabled) override;
    void SetLogoSize(float size) override;
    void SetLogoPosition(const glm::vec3& position) override;
    void SetLogoImage(const std::shared_ptr<ImageAsset>& image) override;
    const LogoSetting& GetLogoSetting() override { return logo_; }

    void SetStabilizationEnabled(bool enabled) override;
    void SetStabilizer(const std::shared_ptr<Stabilizer>& stabilizer) override;
    const StabilizerSetting& GetStabilizerSetting() override { return stabilizerSetting_; }

    int AddSticker(const Sticker& sticker) override;
    void UpdateSticker(const Sticker& sticker) override;
    void RemoveSticker(int id) override;
    // The flat view has no picking.
    bool PickSticker(const glm::vec2& point, Sticker& out) override { return false; }
    const StickerList& GetStickerList() override { return stickers_; }

    const std::shared_ptr<TextureRenderObject>& GetObject() const { return object_; }

protected:
    void OnInit() override;

private:
    std::shared_ptr<TextureRenderObject> CreateObject(const RenderModelType& type);
    void RebuildObject(const RenderModelType& type);
    void ApplyFeatures();
    void MakeLogo();
    glm::mat4 LogoMatrix() const;
    glm::mat4 OrientLogo(const glm::mat4& matrix) const;
    std::shared_ptr<StickerRenderObject> FindSticker(const std::string& name) const;
    void AddStickerObject(const Sticker& sticker);

    Oryol::OrthographicCamera camera_;
    std::shared_ptr<TextureRenderObject> object_;
    int orientationKind_ = 0;
    std::optional<std::vector<std::shared_ptr<RgbTextureFrame>>> lastFrames_;
    std::optional<double> lastTime_;
    StabilizerSetting stabilizerSetting_;
    LogoSetting logo_;
    StickerList stickers_;
};

}  // namespace kelrender
