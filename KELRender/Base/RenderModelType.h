// What a render model draws and how its input is laid out: the kind of model, the layout of the
// lens images, a few options and the lens model. A small value type; copies share the lens model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Base/ImageLayout.h"
#include "CameraModel/FisheyeModel.h"

namespace kelrender {

class RenderModelType {
public:
    enum Type : int32_t {
        AUTO = 0,  // the AUTO types are resolved from the source before use
        SPHERE_AUTO = 1,
        SPHERE_STITCHING = 2,
        SPHERE_EQUIRECTANGULAR = 3,
        SPHERE_FISHEYE_DEWARP = 4,
        PLANE_AUTO = 10,
        PLANE_STITCHING = 11,
        PLANE_EQUIRECTANGULAR = 12,
        PLANE_FISHEYE_DEWARP = 13,
        PLANE = 20,
    };

    enum Category : int {
        CATEGORY_SPHERE = 1,
        CATEGORY_STITCHED_PLANE = 2,
        CATEGORY_PLANE = 3,
    };

    explicit RenderModelType(int32_t type = AUTO);

    // One builder per concrete kind, taking only what that kind uses.
    static RenderModelType SphereStitching(std::shared_ptr<FisheyeModel> model, bool dynamicVertex, ImageLayout layout,
                                           int32_t viewportMode);
    static RenderModelType PlaneStitching(std::shared_ptr<FisheyeModel> model, bool dynamicVertex, ImageLayout layout,
                                          int32_t viewportMode);
    static RenderModelType SphereFisheyeDewarp(std::shared_ptr<FisheyeModel> model, int32_t lensIndex,
                                               bool dynamicVertex, ImageLayout layout, int32_t viewportMode);
    static RenderModelType PlaneFisheyeDewarp(std::shared_ptr<FisheyeModel> model, int32_t lensIndex,
                                              bool dynamicVertex, int32_t stitch180, ImageLayout layout,
                                              int32_t viewportMode);
    static RenderModelType SphereEquirectangular(int32_t panorama180, ImageLayout layout, int32_t viewportMode);
    static RenderModelType PlaneEquirectangular(int32_t panorama180, ImageLayout layout, int32_t viewportMode);

    // The types that draw through a lens model.
    static bool NeedsFisheyeModel(int32_t type);

    // 1 sphere, 2 stitched plane, 3 plane; the AUTO types and unknown values end the process.
    int GetCategory() const;
    // The type's name, with "(offset: <text> )" for a lens-model type; "Unknown: <n>" otherwise.
    std::string ToString() const;
    // Empty without a lens model.
    std::string GetOffsetString() const;
    // Replaces the lens model by one parsed from the text; an empty or invalid text leaves none.
    void SetOffset(const std::string& offset);
    // The orientation kind of the lens code's camera; 0 without a lens model or a camera.
    int GetCameraOrientationKind() const;

    int32_t GetType() const { return type_; }
    void SetType(int32_t type) { type_ = type; }
    ImageLayout GetImageLayout() const { return imageLayout_; }
    void SetImageLayout(ImageLayout layout) { imageLayout_ = layout; }
    // 0: the model decides how the picture fills the viewport; 1: the picture keeps its aspect ratio.
    int32_t GetViewportMode() const { return viewportMode_; }
    void SetViewportMode(int32_t mode) { viewportMode_ = mode; }
    std::shared_ptr<FisheyeModel> GetFisheyeModel() const { return fisheyeModel_; }
    void SetFisheyeModel(std::shared_ptr<FisheyeModel> model) { fisheyeModel_ = std::move(model); }
    // The lens a dewarp type shows.
    int32_t GetLensIndex() const { return lensIndex_; }
    void SetLensIndex(int32_t index) { lensIndex_ = index; }
    // With a stabiliser, the render objects recompute their vertices every frame.
    bool GetDynamicVertex() const { return dynamicVertex_; }
    void SetDynamicVertex(bool dynamic) { dynamicVertex_ = dynamic; }
    // 1: a stitched or dewarped plane covers 180 degrees instead of 360.
    int32_t GetStitch180() const { return stitch180_; }
    void SetStitch180(int32_t value) { stitch180_ = value; }
    // 1: an equirectangular input covers 180 degrees instead of 360.
    int32_t GetPanorama180() const { return panorama180_; }
    void SetPanorama180(int32_t value) { panorama180_ = value; }

    bool operator==(const RenderModelType& other) const;
    bool operator!=(const RenderModelType& other) const { return !(*this == other); }

private:
    int32_t type_ = AUTO;
    ImageLayout imageLayout_ = ImageLayout::HORIZONTAL_MERGED;
    int32_t viewportMode_ = 0;
    std::shared_ptr<FisheyeModel> fisheyeModel_;
    int32_t lensIndex_ = 0;
    bool dynamicVertex_ = false;
    int32_t stitch180_ = 0;
    int32_t panorama180_ = 0;
};

}  // namespace kelrender
