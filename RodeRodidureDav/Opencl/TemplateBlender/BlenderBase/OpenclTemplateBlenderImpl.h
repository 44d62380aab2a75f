#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "BlenderBase/TemplateBlenderBase.h"

namespace vel {

class ColorAdjust;
class OpenclColorAdjustment;

// The template blender on an OpenCL device. setup builds its templates once as device images
// (sphere map, per-lens fisheye maps, alphas and their index); every frame then costs one blend
// kernel. A kernel that fails in setup leaves the blender unset: blends then write nothing and
// return −1. Frames and outputs are device images (UMat) that the caller allocates.
class OpenclTemplateBlenderImpl : public TemplateBlenderBase {
public:
    OpenclTemplateBlenderImpl();
    ~OpenclTemplateBlenderImpl() override;

    // Kept for the OpenCL BGR and raw codes (2 and 15) only; returns the blend type. With it on,
    // every frame is measured first and blended with per-lens colour gains; a failed measurement
    // blends without them and the blend returns the failing code.
    int setColorAdjustment(bool on) override;
    // A 3 × 3 float matrix turning the panorama; any other is refused with an ERROR line.
    void setRotation(cv::InputArray rotation) override;
    // Returns 0, −1 for an offset it cannot blend (lens count other than two, no image sizes), or
    // the code of the first template kernel that failed.
    int setup(const std::string& offsetText) override;
    void setAlpha(cv::InputArray alphas) override;
    void setFisheye2SphereMap(cv::InputArray map) override;
    // One device image, or a list blended plane by plane into a list of the same length (plane i
    // with logo entry i). Returns 0, −1 before a successful setup or for arrays it cannot take,
    // or the first failing blend kernel's code.
    int blendImage(cv::InputArray src, cv::OutputArray dst) override;
    void getLeftAlpha(cv::OutputArray alpha) override;
    void getRightAlpha(cv::OutputArray alpha) override;
    void getLeftMap(cv::OutputArray map) override;
    void getRightMap(cv::OutputArray map) override;

    // Copies image k and alpha k into logo entry k.
    void storeLogoImages(const std::vector<cv::UMat>& images, const std::vector<cv::UMat>& alphas);
    // Copies the images; the alpha of an 8-bit plane of 1 to 3 channels is 255 everywhere, of an
    // 8-bit 4-channel one its fourth channel; other planes get none (and are drawn without logo).
    void storeLogoImages(const std::vector<cv::UMat>& images);
    // The blend of one frame (both lens images side by side) into `output`.
    int blendSingleImage(const cv::UMat& input, cv::UMat& output, int index);

    cv::UMat sphereMap() const { return sphereMap_; }
    cv::UMat alphaStack() const { return alphaStack_; }
    cv::UMat fisheye2SphereMap() const { return fisheyeMap_; }
    int updateTemplates(int mode);

protected:
    int buildMaps(int mode);
    int buildAlphas(int mode, float width);

    std::vector<cv::UMat> logoImages;
    std::vector<cv::UMat> logoAlphas;
    cv::UMat rotation_;
    cv::UMat sphereMap_;
    cv::UMat alphaIndex_;
    cv::UMat alphaStack_;
    cv::UMat leftAlpha_;
    cv::UMat rightAlpha_;
    cv::UMat fisheyeMap_;
    std::vector<cv::Rect> lensBlocks;
    std::shared_ptr<OpenclColorAdjustment> colorAdjuster;
    std::shared_ptr<ColorAdjust> caseColorAdjust;
    cv::UMat colorAdjustGains;
    cv::UMat vr180Mask;
    bool rotationSet = false;
    bool ready = false;  // set by a setup whose kernels all ran
};

}  // namespace vel
