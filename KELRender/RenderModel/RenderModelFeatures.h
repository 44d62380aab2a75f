// What a render model offers beyond drawing, reached by casting a model: the logo patch at the
// nadir, gyro stabilisation of the view and image stickers placed on the picture. The interfaces
// hold no data; each model keeps the settings records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "RenderObject/StickerRenderObject.h"
#include "Stabilization/Stabilizer.h"

namespace kelrender {

class ImageAsset;

struct StabilizerSetting {
    bool enabled = false;
    std::shared_ptr<Stabilizer> stabilizer;
};

struct LogoSetting {
    bool enabled = false;
    float size = 0.0f;  // radians
    glm::vec3 position{0.0f, -1.0f, 0.0f};
    std::shared_ptr<ImageAsset> image;
};

struct StickerList {
    int32_t nextId = 1;
    std::vector<Sticker> stickers;
};

class LogoFeature {
public:
    virtual void SetLogoEnabled(bool enabled) = 0;
    virtual void SetLogoSize(float size) = 0;
    virtual void SetLogoPosition(const glm::vec3& position) = 0;
    virtual void SetLogoImage(const std::shared_ptr<ImageAsset>& image) = 0;
    virtual const LogoSetting& GetLogoSetting() = 0;
    virtual ~LogoFeature() = default;
};

class StabilizerFeature {
public:
    virtual void SetStabilizationEnabled(bool enabled) = 0;
    virtual void SetStabilizer(const std::shared_ptr<Stabilizer>& stabilizer) = 0;
    virtual const StabilizerSetting& GetStabilizerSetting() = 0;
    virtual ~StabilizerFeature() = default;
};

class StickerFeature {
public:
    virtual int AddSticker(const Sticker& sticker) = 0;
    virtual void UpdateSticker(const Sticker& sticker) = 0;
    virtual void RemoveSticker(int id) = 0;
    virtual bool PickSticker(const glm::vec2& point, Sticker& out) = 0;
    virtual const StickerList& GetStickerList() = 0;
    virtual ~StickerFeature() = default;
};

}  // namespace kelrender
