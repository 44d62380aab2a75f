/*
 * Turns an offset into per-pixel templates once, then blends frames through them on the device.
 * setup builds the sphere map, then a stack of lens maps and a stack of alphas with one W × H
 * block per lens, then the gain sources that apply, and sets ready at the end; blending is refused
 * until then. blendImage sorts out the kind of input and hands each plane with its number to
 * blendSingleImage, which picks logo, gains and kernel. setAlpha and setFisheye2SphereMap change
 * the same stacks that the next blend reads.
 */
#include "TemplateBlender/BlenderBase/OpenclTemplateBlenderImpl.h"

#include <opencv2/imgproc.hpp>

#include "TemplateBlender/BlenderBase/OpenclTemplateBlends.h"
#include "TemplateBlender/BlenderBase/OpenclTemplateMaps.h"
#include "color_adjustment/ColorAdjust.h"
#include "ColorAdjustment/OpenclColorAdjustment.h"
#include "calibration/Geometry.h"
#include "llog/llog.h"

namespace vel {

// The blend calls are handed rotation_ together with rotationSet, so it holds the identity until
// setRotation replaces it.
OpenclTemplateBlenderImpl::OpenclTemplateBlenderImpl() { cv::Mat(cv::Mat::eye(3, 3, CV_32F)).copyTo(rotation_); }

OpenclTemplateBlenderImpl::~OpenclTemplateBlenderImpl() = default;

// Switching on takes effect at the next setup, which builds colorAdjuster; switching off takes
// effect with the next frame, as blendSingleImage tests both.
int OpenclTemplateBlenderImpl::setColorAdjustment(bool on) {
    colorAdjustment = (blendType == 2 || blendType == 15) ? on : false;
    return blendType;
}

void OpenclTemplateBlenderImpl::setRotation(cv::InputArray rotation) {
    if (rotation.empty() || rotation.type() != CV_32FC1 || rotation.total() != 9) {
        LLOG(ERROR) << "setRotation: not a 3 x 3 float matrix, rotation left as it was";
        return;
    }
    // Nine floats in a row or a column pass too, and become 3 x 3 here. The copy makes the matrix
    // continuous, which a reshape to another row count needs, and detaches it from the caller's.
    cv::UMat r;
    rotation.copyTo(r);
    rotation_ = r.reshape(1, 3);
    rotationSet = true;
}

int OpenclTemplateBlenderImpl::setup(const std::string& text) {
    onInitializing(text);
    if (&text != &offsetText) offsetText = text;
    setOffset(offsetText);
    // Cleared before the first check, so that a setup that fails leaves a blender that refuses
    // frames instead of one with half-built templates.
    ready = false;
    // The alphas are built for a seam between two lenses; any other count has no lens block 1.
    if (lensCount != 2) {
        LLOG(ERROR) << "setup: " << lensCount << " lenses in the offset, only 2 can be blended";
        return -1;
    }
    if (!lensGeometryComplete(2)) return -1;
    // Maps come first: the alphas read sphereMap_ and the lensBlocks that buildMaps fills.
    int code = buildMaps(blendMode);
    if (code == 0) code = buildAlphas(blendMode, blendWidth);
    if (code != 0) return code;
    colorAdjuster.reset();
    if (colorAdjustment) {
        // Measured in a narrower band than the blend: the new alpha buffers leave these 6-degree
        // ones to the colour adjustment.
        code = buildAlphas(blendMode, 6.0f);
        if (code != 0) return code;
        colorAdjuster.reset(new OpenclColorAdjustment());
        colorAdjuster->setLensGeometry(lensOffset);
        code = colorAdjuster->setSpherePoints(sphereMap_);
        if (code == 0) code = colorAdjuster->setAlphas({leftAlpha_, rightAlpha_});
        if (code == 0) code = colorAdjuster->setMaps(fisheyeMap_);
        if (code == 0 && lensTypes[0] == 15) code = colorAdjuster->setLensFlag(true);
        // Brings back the blend's own width; without this the frames would be blended over the
        // 6-degree band.
        if (code == 0) code = buildAlphas(blendMode, blendWidth);
        if (code != 0) return code;
    }
    colorAdjustGains.release();
    caseColorAdjust.reset();
    if (lensTypes[0] == 27) {
        // The housing gains are fixed by the geometry: measured once on the host.
        const int W = panoWidth, H = panoHeight;
        caseColorAdjust = std::make_shared<ColorAdjust>();
        caseColorAdjust->setOffset(offsetText);
        // Each device image is cloned so that its mapping to the host ends at once; kernels must
        // not use a buffer while it is mapped.
        caseColorAdjust->setSpherePoints(sphereMap_.getMat(cv::ACCESS_READ).clone());
        caseColorAdjust->setAlphas(
            {leftAlpha_.getMat(cv::ACCESS_READ).clone(), rightAlpha_.getMat(cv::ACCESS_READ).clone()});
        // The two rectangles cut the stack into lens 0 (rows 0 to H − 1) and lens 1 (rows H to 2H
        // − 1).
        caseColorAdjust->setMaps({fisheyeMap_(cv::Rect(0, 0, W, H)).getMat(cv::ACCESS_READ).clone(),
                                  fisheyeMap_(cv::Rect(0, H, W, H)).getMat(cv::ACCESS_READ).clone()});
        caseColorAdjust->compute();
        cv::Mat gains;
        caseColorAdjust->getColorAdjustMap(gains);
        // A device image of its own: a getUMat view would tie the host map's lifetime to it.
        if (!gains.empty()) gains.copyTo(colorAdjustGains);
    }
    if (blendMode == 7) {
        code = opencl_template::getVR180MaskAlpha(vr180Mask, sphereMap_);
        if (code != 0) return code;
    }
    ready = true;
    return onInitialized();
}

// Allocates new templates, so a map taken over by setFisheye2SphereMap and alphas given to
// setAlpha are dropped.
int OpenclTemplateBlenderImpl::updateTemplates(int mode) {
    const int code = buildMaps(mode);
    return code != 0 ? code : buildAlphas(mode, blendWidth);
}

int OpenclTemplateBlenderImpl::buildMaps(int mode) {
    const int W = panoWidth, H = panoHeight, n = lensCount;
    sphereMap_ = cv::UMat(H, W, CV_32FC3);
    int code = opencl_template::getSphereMap(sphereMap_);
    if (code != 0) return code;
    fisheyeMap_ = cv::UMat(n * H, W, CV_32FC2, cv::Scalar::all(0));
    lensBlocks.clear();
    // Blocks lie one below the other: with H = 960, lens 1 starts at row 960.
    for (int i = 0; i < n; ++i) lensBlocks.emplace_back(0, i * H, W, H);
    for (int i = 0; i < n; ++i) {
        float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        // The turns build up in r, and rotations about different axes do not commute, so the order
        // Y, Z, X must stay.
        rotateMatY(lensRotationY[i] + 90.0f, r);
        rotateMatZ(lensRotationZ[i], r);
        rotateMatX(lensRotationX[i], r);
        // One lens gets an extra half turn about z: lens 0 in mode 0, lens 1 in the other modes.
        if ((mode != 0 && i == 1) || (mode == 0 && i == 0)) rotateMatZ(180.0f, r);
        cv::UMat rotation;
        cv::Mat(3, 3, CV_32F, r).copyTo(rotation);
        cv::UMat map(H, W, CV_32FC2, cv::Scalar::all(0));
        code = opencl_template::ocl_getMap(map, sphereMap_, circleCentreX[i], circleCentreY[i], circleRadius[i],
                                           lensTypes[i], imageWidths[i], imageHeights[i], W, H, rotation);
        if (code == 0 && offsetCode == 5 && i == 0) code = opencl_template::flipLeftMap(map);
        if (code != 0) return code;
        // block is a view of the stack with the size and type of map, so copyTo writes through it
        // into fisheyeMap_.
        cv::UMat block = fisheyeMap_(lensBlocks[i]);
        map.copyTo(block);
    }
    return 0;
}

// Needs lensBlocks with at least two entries. It allocates new images on each call instead of
// refilling the old ones, and setup relies on that when it calls this for two widths.
int OpenclTemplateBlenderImpl::buildAlphas(int mode, float width) {
    const int W = panoWidth, H = panoHeight, n = lensCount;
    alphaStack_ = cv::UMat(n * H, W, CV_32FC1, cv::Scalar::all(0));
    leftAlpha_ = cv::UMat(H, W, CV_32FC1, cv::Scalar::all(0));
    rightAlpha_ = cv::UMat(H, W, CV_32FC1, cv::Scalar::all(0));
    int code = opencl_template::getLeftSphereAlpha(leftAlpha_, sphereMap_, width, minBlendWidth, lensTypes[0], n, 1);
    if (code != 0) return code;
    // The two alphas add up to 1 at each pixel: 0.3 on the left leaves 0.7 on the right.
    cv::subtract(cv::Scalar::all(1.0), leftAlpha_, rightAlpha_);
    cv::UMat block1 = alphaStack_(lensBlocks[1]);
    rightAlpha_.copyTo(block1);
    // Block 0 holds the left alpha in mode 0 only; in the other modes both blocks carry the right
    // alpha.
    cv::UMat block0 = alphaStack_(lensBlocks[0]);
    (mode == 0 ? leftAlpha_ : rightAlpha_).copyTo(block0);
    // Derived from the finished stack, so it must follow both copies.
    return opencl_template::getAlphaIndex(alphaStack_, alphaIndex_, W, H, n);
}

void OpenclTemplateBlenderImpl::setAlpha(cv::InputArray alphas) {
    std::vector<cv::UMat> list;
    if (alphas.kind() == cv::_InputArray::STD_VECTOR_UMAT) {
        alphas.getUMatVector(list);
    } else if (alphas.kind() == cv::_InputArray::STD_VECTOR_MAT) {
        // Host alphas are uploaded as clones, so the list does not depend on the caller's memory.
        // Any other kind of input leaves the list empty for the check below.
        std::vector<cv::Mat> host;
        alphas.getMatVector(host);
        for (const cv::Mat& m : host) list.push_back(m.getUMat(cv::ACCESS_READ).clone());
    }
    if (!acceptsAlphas(ready, list, "alpha")) return;
    for (int i = 0; i < lensCount; ++i) {
        // block already has the target size, so for a one-channel float alpha resize writes into
        // the stack instead of allocating a new image.
        cv::UMat block = alphaStack_(lensBlocks[i]);
        cv::resize(list[i], block, block.size(), 0, 0, cv::INTER_LINEAR);
    }
}

void OpenclTemplateBlenderImpl::setFisheye2SphereMap(cv::InputArray map) {
    // The kernels address the map from its buffer's start: a view into a larger image is refused.
    if (!map.isUMat() && !map.isMat()) {
        LLOG(ERROR) << "setFisheye2SphereMap: not an image, kept the old map";
        return;
    }
    // A device map is shared, not copied: whatever is written to it later reaches the next blend.
    // A host map is cloned. Before setup fisheyeMap_ is empty, and the size test below refuses the
    // map.
    cv::UMat m = map.isUMat() ? map.getUMat() : map.getMat().getUMat(cv::ACCESS_READ).clone();
    if (m.type() != CV_32FC2 || m.size() != fisheyeMap_.size() || m.offset != 0 || !m.isContinuous()) {
        LLOG(ERROR) << "setFisheye2SphereMap: map is not a whole " << fisheyeMap_.cols << " x " << fisheyeMap_.rows
                    << " two-float image, kept the old one";
        return;
    }
    fisheyeMap_ = m;
}

// A single image may come from the host or the device, but a list must hold device images. A list
// stops at the first plane that fails, with the planes before it already written. Spare output
// planes are left alone.
int OpenclTemplateBlenderImpl::blendImage(cv::InputArray src, cv::OutputArray dst) {
    if (!ready) {
        LLOG(ERROR) << "blendImage: blender not set up, nothing blended";
        return -1;
    }
    if (src.isUMat() || src.isMat()) {
        if (!dst.isUMat()) {
            LLOG(ERROR) << "blendImage: the output must be a device image, nothing blended";
            return -1;
        }
        cv::UMat in = src.isUMat() ? src.getUMat() : src.getMat().getUMat(cv::ACCESS_READ).clone();
        return blendSingleImage(in, dst.getUMatRef(), 0);
    }
    if (src.kind() == cv::_InputArray::STD_VECTOR_UMAT) {
        std::vector<cv::UMat> inputs;
        src.getUMatVector(inputs);
        if (dst.kind() != cv::_InputArray::STD_VECTOR_UMAT || dst.total() < inputs.size()) {
            LLOG(ERROR) << "blendImage: fewer output planes than the " << inputs.size()
                        << " input planes, nothing blended";
            return -1;
        }
        for (size_t i = 0; i < inputs.size(); ++i) {
            const int code = blendSingleImage(inputs[i], dst.getUMatRef(static_cast<int>(i)), static_cast<int>(i));
            if (code != 0) return code;
        }
        return 0;
    }
    LLOG(ERROR) << "blendImage: input is neither a device image nor a list of them, nothing blended";
    return -1;
}

int OpenclTemplateBlenderImpl::blendSingleImage(const cv::UMat& input, cv::UMat& output, int index) {
    if (!ready) {
        LLOG(ERROR) << "blendSingleImage: blender not set up, nothing blended";
        return -1;
    }
    // The kernels read from the buffer's start: a view is copied into an image of its own.
    const cv::UMat in = input.offset == 0 && input.isContinuous() ? input : input.clone();
    // Both lens images lie in the same frame, so both entries share one buffer; the lens maps,
    // built with each lens's own circle centre, tell them apart.
    const std::vector<cv::UMat> images{in, in};
    cv::UMat logo, logoAlpha;
    // A plane without a stored logo goes on with empty logo images.
    if (index >= 0 && static_cast<size_t>(index) < logoImages.size()) {
        logo = logoImages[index];
        logoAlpha = logoAlphas[index];
    }
    // The templates' own size: the panorama size may have been set again since setup.
    const int W = sphereMap_.cols, H = sphereMap_.rows, n = lensCount;
    cv::UMat frameGains;
    if (colorAdjustment && colorAdjuster) {
        // A failed measurement leaves gains of 1: the frame is blended as it is, and the code told.
        const int code = colorAdjuster->update(images);
        colorAdjuster->getGainMap(frameGains);
        if (code != 0) {
            if (layout == 0)
                opencl_template::alphaBlendLogo(images, output, fisheyeMap_, alphaStack_, alphaIndex_, sphereMap_,
                                                rotation_, logo, logoAlpha, rotationSet, W, H, n, 0);
            return code;
        }
    }
    if (layout == 0) {
        // The first match wins: the fixed gains come before the frame's gains, and both come
        // before the tests of blendMode. A frame with gains thus goes through alphaBlendLogo even
        // in mode 7.
        if (lensTypes[0] == 27 && blendType == 2 && !colorAdjustGains.empty())
            return opencl_template::alphaBlendLogo(images, output, fisheyeMap_, alphaStack_, colorAdjustGains,
                                                   alphaIndex_, sphereMap_, rotation_, logo, logoAlpha, rotationSet, W,
                                                   H, n, 0);
        if (!frameGains.empty())
            return opencl_template::alphaBlendLogo(images, output, fisheyeMap_, alphaStack_, frameGains, alphaIndex_,
                                                   sphereMap_, rotation_, logo, logoAlpha, rotationSet, W, H, n, 0);
        if (blendMode == 0)
            return opencl_template::alphaBlendLogo(images, output, fisheyeMap_, alphaStack_, alphaIndex_, sphereMap_,
                                                   rotation_, logo, logoAlpha, rotationSet, W, H, n, 0);
        if (blendMode == 7) {
            // With blendType 2, plane 0 gets 0 and plane 1 gets 128; with blendType 0 each plane
            // gets 0.
            const int blackVal = index > 0 && blendType != 0 ? 128 : 0;
            return opencl_template::alphaBlend3d_PanoLeftRight(images, output, vr180Mask, fisheyeMap_, sphereMap_,
                                                               rotation_, rotationSet, W, H, n, blackVal);
        }
        return 0;
    }
    if (layout == 1)
        return opencl_template::alphaCubeBlendLogo(images, output, fisheyeMap_, alphaStack_, alphaIndex_, sphereMap_,
                                                   rotation_, logo, logoAlpha, rotationSet, W, H, n, 0);
    return 0;
}

void OpenclTemplateBlenderImpl::storeLogoImages(const std::vector<cv::UMat>& images,
                                                const std::vector<cv::UMat>& alphas) {
    logoImages.assign(images.size(), cv::UMat());
    // Sized by images, not by alphas: blendSingleImage checks its index against logoImages alone
    // and then reads both lists. An image without an alpha keeps an empty one.
    logoAlphas.assign(images.size(), cv::UMat());
    for (size_t k = 0; k < images.size(); ++k) {
        images[k].copyTo(logoImages[k]);
        if (k < alphas.size()) alphas[k].copyTo(logoAlphas[k]);
    }
}

void OpenclTemplateBlenderImpl::storeLogoImages(const std::vector<cv::UMat>& images) {
    logoImages.assign(images.size(), cv::UMat());
    logoAlphas.assign(images.size(), cv::UMat());
    for (size_t k = 0; k < images.size(); ++k) {
        const cv::UMat& image = images[k];
        image.copyTo(logoImages[k]);
        // Without an alpha of its own, an 8-bit logo of one to three channels is fully opaque; one
        // with four uses its last channel. Other depths keep an empty alpha.
        if (image.depth() == CV_8U && image.channels() >= 1 && image.channels() <= 3)
            logoAlphas[k] = cv::UMat(image.size(), CV_8UC1, cv::Scalar::all(255));
        else if (image.type() == CV_8UC4)
            cv::extractChannel(image, logoAlphas[k], 3);
    }
}

// A UMat target shares the blender's buffer, so writing to it changes the alpha held here; a Mat
// target gets a copy.
void OpenclTemplateBlenderImpl::getLeftAlpha(cv::OutputArray alpha) { alpha.assign(leftAlpha_); }
void OpenclTemplateBlenderImpl::getRightAlpha(cv::OutputArray alpha) { alpha.assign(rightAlpha_); }

// Empty before buildMaps has run; afterwards a view into the stack, not an image of its own.
void OpenclTemplateBlenderImpl::getLeftMap(cv::OutputArray map) {
    map.assign(lensBlocks.empty() ? cv::UMat() : fisheyeMap_(lensBlocks[0]));
}

// This view starts H rows into the buffer, so its offset is not 0 and code that addresses from the
// buffer's start would read lens 0.
void OpenclTemplateBlenderImpl::getRightMap(cv::OutputArray map) {
    map.assign(lensBlocks.size() < 2 ? cv::UMat() : fisheyeMap_(lensBlocks[1]));
}

}  // namespace vel
