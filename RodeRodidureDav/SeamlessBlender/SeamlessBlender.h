#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "BlenderBase/SeamlessBlenderBase.h"

namespace vel {

// The one entry to the seamless blenders: made from a blend-type code, it creates the blender of
// that pixel format and forwards each operation to it. CPU codes: 0 BGR, 4 NV12, 9 YUV420P, 13
// raw mosaic; OpenCL codes: 2 BGR, 7 NV12, 11 YUV420P, 15 raw mosaic. Any other code logs one ERROR line and leaves the facade without a blender; every
// forwarding call then logs one ERROR line and returns −1 (or nothing).
class SeamlessBlender {
public:
    explicit SeamlessBlender(int type);

    static bool isCudaAvailable();
    static bool isOpencl2Available();
    // Whether OpenCL runs here with at least one GPU device; logs what it finds.
    static bool isOpenclAvailable();

    // Whether the code made a blender; the still export goes on only with one.
    bool hasBlender() const { return static_cast<bool>(blender); }

    void setScaleMode(int mode);
    void setProjection(int projection);
    void setBlendWidth(float width);
    float setBlendWidthRatio(float ratio);
    int setColorAdjustEnabled(bool on);
    void setSeamFinderEnabled(bool on);
    void setLogoImage(cv::InputArray logo);
    void setBayerPattern(int code);
    // Always 0; a refusal shows at the blends.
    int init(const std::string& offsetText);
    void setRotationMatrix(cv::InputArray rotation);
    void setFlowMode(int mode);
    float setFactor(const float& value);
    void setOutputSize(int width, int height);
    void setFisheye2SphereMap(cv::InputArray map);
    int takeStatus();
    int blendImageWithNotSetImage(cv::InputArray src, cv::OutputArray dst);
    int blendImage(cv::InputArray src, cv::OutputArray dst);
    int blendFrame(cv::InputArray src, cv::OutputArray dst);
    int setImage(cv::InputArray src);
    int setFrame(cv::InputArray src);
    void getLeftAlpha(cv::OutputArray alpha);
    void getRightAlpha(cv::OutputArray alpha);
    void getLeftMap(cv::OutputArray map);
    void getRightMap(cv::OutputArray map);
    void markDirty();
    void noOperation2();

private:
    // The blender, or nullptr after one ERROR line naming the operation.
    SeamlessBlenderBase* target(const char* operation) const;

    std::shared_ptr<SeamlessBlenderBase> blender;
    int blenderType = -1;
};

// One OpenCL device as the probe logs it: each value after a label of 19 characters (its leading
// newline included), the global memory in whole mebibytes followed by "M".
std::string openclDeviceText(const std::string& name, bool available, bool imageSupport,
                             const std::string& openclCVersion, size_t maxWorkGroupSize, size_t globalMemSize);

}  // namespace vel
