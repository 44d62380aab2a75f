#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "BlenderBase/BlenderLensGeometry.h"
#include "llog/llog.h"

namespace vel {

// The interface of every seamless blender: blenders that join the two fisheye images of a frame
// into one output and hide the seam by pulling both lenses towards each other along it with dense
// optical flow. It holds the whole configuration and the lens geometry read from the offset text;
// the operations a blender does not support log one INFO line and return 0 (or leave their
// output alone).
class SeamlessBlenderBase : protected BlenderLensGeometry {
public:
    SeamlessBlenderBase() = default;
    virtual ~SeamlessBlenderBase() = default;
    SeamlessBlenderBase(const SeamlessBlenderBase&) = delete;
    SeamlessBlenderBase& operator=(const SeamlessBlenderBase&) = delete;

    // Parses the text and refills every per-lens list.
    virtual void setOffset(const std::string& offsetText);
    // 0 a third, 1 half, any other value the full size of the seam strip.
    virtual void setScaleMode(int mode);
    // Degrees across the seam; the full strip width follows it ((w + 4) · 9 columns).
    virtual void setBlendWidth(float degrees);
    virtual void setPanoMode(int mode) { panoMode = mode; }
    virtual void setBlenderType(int code) { blenderType = code; }
    virtual void setBayerPattern(int code) { bayerPattern = code; }
    // Stored clamped to [0, 1]; the template blender blends over blend width times this.
    virtual float setBlendWidthRatio(float ratio);
    virtual void setSeamFinderEnabled(bool on) { seamFinderEnabled = on; }
    // Kept only for the BGR and raw codes 0 and 13; returns the blender type.
    virtual int setColorAdjustEnabled(bool on);
    virtual float setFactor(const float& value) { return factor = value; }
    virtual void setProjection(int value) { projection = value; }
    virtual void setFlowMode(int mode) { flowMode = mode; }
    virtual void setOutputSize(int width, int height) {
        outputWidth = width;
        outputHeight = height;
    }
    // Exchanges the status word with −1 and returns what it held; safe from any thread.
    virtual int takeStatus() { return status.exchange(-1); }
    virtual void setFisheye2SphereMap(cv::InputArray map);
    // Keeps the interface's slot order; it has no effect in any blender.
    virtual void noOperation1() {}
    // Only blenders that paint a logo take it; the others ignore it.
    virtual void setLogoImage(cv::InputArray) {}
    virtual void setRotationMatrix(cv::InputArray rotation) = 0;
    virtual int init(const std::string& offsetText) = 0;
    virtual int blendImageWithNotSetImage(cv::InputArray src, cv::OutputArray dst);
    virtual int blendImage(cv::InputArray src, cv::OutputArray dst);
    virtual int blendFrame(cv::InputArray src, cv::OutputArray dst);
    virtual int setImage(cv::InputArray src);
    virtual int setFrame(cv::InputArray src);
    virtual void getLeftAlpha(cv::OutputArray alpha);
    virtual void getRightAlpha(cv::OutputArray alpha);
    virtual void getLeftMap(cv::OutputArray map);
    virtual void getRightMap(cv::OutputArray map);
    virtual void markDirty() { dirty = true; }
    // Keeps the interface's slot order; it has no effect in any blender (the facade forwards it).
    virtual void noOperation2() {}
    // The blenders make their own template blender; the interface has none to make.
    virtual void createTemplateBlender() {}
    // A hook for subclasses: init returns it as its last step.
    virtual int onInitialized() { return 0; }

protected:
    // Hands this blender's settings, and a rotation or logo given before init, to the template
    // blender it made, then sets that up: 0, or -1 with an ERROR line.
    template <class TemplateBlender>
    int setUpTemplateBlender(TemplateBlender& blender) {
        // A stop taken before the template blender existed holds for it.
        if (status.load() != 0) blender.takeStatus();
        blender.setBlendType(blenderType);
        blender.setBlendMode(panoMode);
        blender.setBlendWidth(blendWidth * blendWidthRatio);
        blender.setLayout(projection);
        blender.setPanoramaSize(outputWidth, outputHeight);
        blender.setColorAdjustment(colorAdjustEnabled);
        blender.setSeamFinding(seamFinderEnabled);
        blender.setCfaPattern(bayerPattern);
        if (!pendingRotation.empty()) blender.setRotation(pendingRotation);
        if (!pendingLogo.empty()) blender.setLogoImage(pendingLogo);
        if (blender.setup(offsetText) != 0) {
            LLOG(ERROR) << "init: the template blender refused the offset, nothing built";
            return -1;
        }
        return 0;
    }

    cv::Mat pendingLogo, pendingRotation;
    int projection = 0;   // 0 equirectangular panorama, 1 cube map
    int panoMode = 0;     // 7 stereo left-right; 1 and 2 turn the seam by half a lens sector
    int blenderType = 4;  // 0 BGR, 4 NV12, 9 YUV420P, 13 raw
    int bayerPattern = 1;
    int scaleMode = 0;
    std::string offsetText;
    float blendWidthRatio = 1.0f;
    int outputWidth = 800;
    int outputHeight = 400;
    // Seam strip: columns across the seam, rows along it; the working size follows the scale mode.
    int stripWidth = 180;
    int stripLength = 3240;
    int baseStripWidth = 180;
    int baseStripLength = 3240;
    float blendWidth = 16.0f;
    float narrowBlendWidth = 2.0f;  // at the nadir, for lens types 13 and 17
    // The strip runs 400 degrees along the seam circle, so its first 40 degrees come round again.
    float stripAngleStart = -200.0f;
    float stripAngleEnd = 200.0f;
    int flowMode = 0;
    bool seamFinderEnabled = false;
    bool colorAdjustEnabled = false;
    std::atomic<int> status{0};
    float factor = 2.0f;
    bool dirty = true;
};

}  // namespace vel
