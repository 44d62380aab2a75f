#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "BlenderBase/SeamlessBlenderBase.h"
#include "OpticalFlow.h"
#include "llog/llog.h"

namespace vel {

// What the CPU and the OpenCL seamless blenders share: the template blender they own (made anew
// by each init), the fisheye map and alphas they keep as `Image` (cv::Mat on the host, cv::UMat
// on the device), and the operations that only pass these on. Each blender supplies its own
// match step and geometry.
template <class TemplateBlender, class Image>
class SeamlessBlenderCommon : public SeamlessBlenderBase {
public:
    // The template blender's word; before init the blender's own, whose stop then holds for the
    // template blender a later init makes.
    int takeStatus() override {
        const int own = status.exchange(-1);
        return templateBlender ? templateBlender->takeStatus() : own;
    }
    int setImage(cv::InputArray src) override { return matchImage(src, fisheyeMap, false); }
    int setFrame(cv::InputArray src) override { return matchImage(src, fisheyeMap, true); }
    void getLeftAlpha(cv::OutputArray alpha) override {
        if (initialised("getLeftAlpha")) alpha.assign(leftAlpha);
    }
    void getRightAlpha(cv::OutputArray alpha) override {
        if (initialised("getRightAlpha")) alpha.assign(rightAlpha);
    }
    void getLeftMap(cv::OutputArray map) override {
        if (initialised("getLeftMap")) map.assign(fisheyeMap(lensBlocks[0]));
    }
    void getRightMap(cv::OutputArray map) override {
        if (initialised("getRightMap")) map.assign(fisheyeMap(lensBlocks[1]));
    }
    void createTemplateBlender() override { templateBlender = std::make_shared<TemplateBlender>(); }

    // Matches one 8-bit one-channel picture of both lenses and rewrites the blend band of `map`;
    // with `history` the flow is smoothed with the previous frames. 0, or non-zero (ERROR line,
    // nothing changed).
    virtual int matchImage(cv::InputArray src, Image& map, bool history) = 0;

protected:
    // The first steps of init: forgets the last set-up and reads the offset. False (ERROR line)
    // for an offset of other than two lenses or a seam strip (named `stripName` in the log)
    // without pixels.
    bool readTwoLensOffset(const std::string& text, const char* stripName) {
        ready = false;
        setOffset(text);
        if (lensCount != 2) {
            LLOG(ERROR) << "init: the offset has " << lensCount << " lenses, the seamless blender needs two";
            return false;
        }
        if (stripWidth < 1 || stripLength < 2 || baseStripLength < 2 || outputWidth < 1 || outputHeight < 2) {
            LLOG(ERROR) << "init: blend width " << blendWidth << " gives a " << stripName << " of " << stripWidth
                        << " x " << stripLength << " for an output of " << outputWidth << " x " << outputHeight
                        << ", nothing built";
            return false;
        }
        return true;
    }
    // Whether init built everything; logs an ERROR line naming `operation` when not.
    bool initialised(const char* operation) const {
        if (ready) return true;
        LLOG(ERROR) << operation << ": the blender has not been initialised with a two-lens offset";
        return false;
    }
    // The template blender's blend of the source into the output.
    int blendWithTemplate(cv::InputArray src, cv::OutputArray dst) { return templateBlender->blendImage(src, dst); }

    std::vector<cv::Rect> lensBlocks;  // lens k's rows of the fisheye map
    OpticalFlow opticalFlow;
    cv::Mat flowLeftToRight, flowRightToLeft;
    std::shared_ptr<TemplateBlender> templateBlender;
    Image fisheyeMap;
    Image leftAlpha, rightAlpha;
    bool ready = false;
};

}  // namespace vel
