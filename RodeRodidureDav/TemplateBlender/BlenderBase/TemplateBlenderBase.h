#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "BlenderBase/BlenderLensGeometry.h"

namespace vel {

// The interface of every template blender: the settings its owner hands down, the lens geometry
// read from the offset text, and a status word that another thread may stop the blender with.
// The blending operations themselves belong to the implementations; here they answer with one
// INFO line and leave their outputs alone.
class TemplateBlenderBase : protected BlenderLensGeometry {
public:
    TemplateBlenderBase() = default;
    virtual ~TemplateBlenderBase() = default;
    TemplateBlenderBase(const TemplateBlenderBase&) = delete;
    TemplateBlenderBase& operator=(const TemplateBlenderBase&) = delete;

    // Parses the text and refills every per-lens list; returns the lens-count getter's result.
    virtual int setOffset(const std::string& offsetText);
    virtual void setBlendWidth(float degrees) { blendWidth = degrees; }
    virtual void setBlendType(int code) { blendType = code; }
    virtual void setBlendMode(int mode) { blendMode = mode; }
    virtual void setSeamFinding(bool on) { seamFinding = on; }
    // Kept only for the BGR and raw families (codes 0 .. 3 and 13 .. 16); returns the blend type.
    virtual int setColorAdjustment(bool on);
    virtual float setSpareFloat(const float& value) { return spareFloat = value; }
    virtual void setLayout(int value) { layout = value; }
    virtual void setSpareInt(int value) { spareInt = value; }
    virtual void setPanoramaSize(int width, int height) {
        panoWidth = width;
        panoHeight = height;
    }
    virtual void setRotation(cv::InputArray rotation) = 0;
    // Blenders without a logo patch (raw, OpenCL raw) keep this no-op.
    virtual void setLogoImage(cv::InputArray) {}
    virtual void setCfaPattern(int code) { cfaPattern = code; }
    // Only blenders that keep colour gains have maps to give; the others leave the output alone.
    virtual void getColorGainMap(cv::OutputArray) {}
    virtual void getLeftColorGainMap(cv::OutputArray) {}
    virtual void getRightColorGainMap(cv::OutputArray) {}
    virtual int setup(const std::string& offsetText) = 0;
    virtual void setAlpha(cv::InputArray alphas);
    virtual void setFisheye2SphereMap(cv::InputArray map);
    // Exchanges the status word with −1 and returns what it held; safe from any thread.
    virtual int takeStatus() { return status.exchange(-1); }
    virtual int blendImage(cv::InputArray src, cv::OutputArray dst);
    virtual void getLeftAlpha(cv::OutputArray alpha);
    virtual void getRightAlpha(cv::OutputArray alpha);
    virtual void getLeftMap(cv::OutputArray map);
    virtual void getRightMap(cv::OutputArray map);
    // Keeps the interface's slot order: a hook without operation that nothing calls.
    virtual void spareHook() {}
    // Hooks for subclasses: setup calls the first before anything else and returns the second.
    virtual void onInitializing(const std::string& /*offsetText*/) {}
    virtual int onInitialized() { return 0; }

protected:
    // Set-up checks the CPU and OpenCL blenders share; each logs the first thing that is wrong.
    // Whether the offset describes `lenses` lenses completely and the panorama has pixels.
    bool lensGeometryComplete(size_t lenses) const;
    // Whether `alphas` (host or device images) may replace the alphas of a blender that `ready`
    // says is set up: one one-channel float image per lens. `noun` names one of them in the log.
    template <class Image>
    bool acceptsAlphas(bool ready, const std::vector<Image>& alphas, const char* noun) const {
        std::vector<int> types;
        for (const Image& a : alphas) types.push_back(a.empty() ? -1 : a.type());
        return acceptsAlphaTypes(ready, types, noun);
    }

    bool seamFinding = false;
    bool colorAdjustment = false;
    int layout = 0;     // 0 equirectangular panorama, 1 cube map
    int blendMode = 0;  // 0 single panorama, 7 side-by-side stereo
    int blendType = 4;  // 0 BGR, 4 NV12, 9 YUV420P, 13 raw (OpenCL: 2, 7, 11, 15)
    std::string offsetText;
    int cfaPattern = 1;
    int panoWidth = 800;
    int panoHeight = 400;
    int spareInt = 256;
    float blendWidth = 10.0f;
    float minBlendWidth = 2.0f;
    float spareFloat = 5.0f;
    std::atomic<int> status{0};

private:
    // An empty alpha has type -1.
    bool acceptsAlphaTypes(bool ready, const std::vector<int>& types, const char* noun) const;
};

}  // namespace vel
