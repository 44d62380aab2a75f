#pragma once

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "BlenderBase/SeamlessBlenderCommon.h"
#include "TemplateBlender/BlenderBase/OpenclTemplateBlenderImpl.h"

namespace vel {

// The seamless blender on an OpenCL device. An owned OpenCL template blender maps and blends both
// lenses; per frame this class unrolls the band around the seam of each lens into a line image
// on the device, measures the optical flow between the two on the host, and rewrites each lens's
// fisheye-to-sphere map inside the seam band (the template blender's own buffer) so that the
// lenses meet. Needs an offset of exactly two lenses; frames are device images (or lists of them).
class OpenclSeamlessBlenderImpl : public SeamlessBlenderCommon<OpenclTemplateBlenderImpl, cv::UMat> {
public:
    OpenclSeamlessBlenderImpl() = default;
    ~OpenclSeamlessBlenderImpl() override = default;

    // Kept only for the OpenCL BGR and raw codes 2 and 15; returns the blender type.
    int setColorAdjustEnabled(bool on) override;
    // Takes the caller's map (a whole W × 2H two-float device image) as the shared map.
    void setFisheye2SphereMap(cv::InputArray map) override;
    void setLogoImage(cv::InputArray logo) override;
    void setRotationMatrix(cv::InputArray rotation) override;
    // −1 (ERROR line, nothing usable) for an offset of other than two lenses, a line image without
    // pixels, a template blender that refuses the offset, or a seam kernel that fails.
    int init(const std::string& offsetText) override;
    // 0, the template blender's result, −1 before init or for an empty input, or the failing
    // kernel's code of the match (then nothing is blended).
    int blendImage(cv::InputArray src, cv::OutputArray dst) override;
    int blendFrame(cv::InputArray src, cv::OutputArray dst) override;

    // Matches the first image of the input (device images, host images or lists of either).
    int matchImage(cv::InputArray src, cv::UMat& map, bool history) override;
    int buildSeamMaps(int blendMode);
    int rebuildLineMaps();
    // The line image's first rows (the seam seen a second time) blended with their rows one turn
    // later: the CPU blender's wrap.
    void wrapFlowRows(cv::Mat& flow) const;

protected:
    // The first image of a device image, host image or list of either (empty when none).
    static cv::UMat firstImage(cv::InputArray src);

    cv::UMat sphereMap;
    cv::UMat lineToSphereMap;
    cv::UMat leftFisheyeToLine, rightFisheyeToLine;
};

}  // namespace vel
