// A render model drawing its footage through one textured render object, with the logo patch,
// the stickers and gyro stabilisation laid on that object: what the flat stitching model and the
// sphere model share. The object is made by the concrete model for its type, rebuilt when the
// type changes, and gets the stored features back after every rebuild.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CameraModel/FisheyeModel.h"
#include "RenderModel/RenderModel.h"
#include "RenderModel/RenderModelFeatures.h"
#include "RenderObject/TextureRenderObject.h"

namespace kelrender {

class StickerRenderObject;

class FeatureRenderModel : public RenderModel, public LogoFeature, public StabilizerFeature, public StickerFeature {
public:
    ~FeatureRenderModel() override;

    void UpdateModel(const RenderModelType& type) override;
    bool UpdateFrame(const std::vector<std::shared_ptr<RgbTextureFrame>>& frames, double time) override;
    // As the object does.
    bool TakesYuvPlanes(const TextureFrame& frame) override;
    bool UpdateYuvPlanes(const std::shared_ptr<YuvPlanes>& planes, double time) override;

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
    const StickerList& GetStickerList() override { return stickers_; }

    const std::shared_ptr<TextureRenderObject>& GetObject() const { return object_; }
    // The logo's matrix: the stabiliser's rotation at the last frame time when stabilising, after a
    // half-turn about Y for cameras of orientation kind 1.
    glm::mat4 GetLogoTransform() const;

    // The lens a one-lens object shows and the turn from the view into that lens's axes (a half-turn
    // about Y for lens 1); of a horizontally merged picture of several lenses, that lens's own part.
    // Empty when the type's lens model has no such lens.
    static std::optional<FisheyeImageModel> OneLensOf(const RenderModelType& type, glm::mat4* lensInput);

protected:
    // sphere: the logo and stickers are laid on a sphere rather than on the flat picture.
    FeatureRenderModel(const RenderModelType& type, bool sphere);

    void CreateObjects() override;
    virtual std::shared_ptr<TextureRenderObject> CreateObject(const RenderModelType& type) = 0;
    // Per-frame vertices: stabilisation on and the type asks for them.
    bool DynamicVertices(const RenderModelType& type) const;
    // Logged at ERROR; a stand-in object instead of ending the render thread.
    static void ReportFallback(const RenderModelType& type, const char* why);
    void RebuildObject(const RenderModelType& type);
    template <class Object>
    static std::shared_ptr<TextureRenderObject> WithLayout(std::shared_ptr<Object> object, ImageLayout layout) {
        object->SetImageLayout(uint8_t(layout));
        return object;
    }

    std::shared_ptr<TextureRenderObject> object_;

private:
    void ApplyFeatures();
    void MakeLogo();
    std::shared_ptr<StickerRenderObject> FindSticker(const std::string& name) const;
    void AddStickerObject(const Sticker& sticker);

    bool sphere_;
    int orientationKind_ = 0;
    std::optional<std::vector<std::shared_ptr<RgbTextureFrame>>> lastFrames_;
    // The last picture when it came as planes rather than as frames.
    std::shared_ptr<YuvPlanes> lastPlanes_;
    std::optional<double> lastTime_;
    StabilizerSetting stabilizerSetting_;
    LogoSetting logo_;
    StickerList stickers_;
};

}  // namespace kelrender
