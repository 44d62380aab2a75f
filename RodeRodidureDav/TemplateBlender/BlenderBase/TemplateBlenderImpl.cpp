/*
 * Prepares the maps, alphas and helper objects of a one- or two-lens panorama and blends planes
 * with them. setup reads the geometry, builds fisheyeMap and alphas, hands parts of them to the
 * colour and seam helpers and then raises ready, without which blendPlane and setAlpha refuse to
 * work. Settings such as blend mode, blend width, colour adjustment and seam finding are read
 * during setup, so they belong before it. For each plane, blendPlane first lets the helpers react
 * to the image and then picks one blending routine by layout, lens type and mode.
 */
#include "BlenderBase/TemplateBlenderImpl.h"

#include <opencv2/imgproc.hpp>

#include "llog/llog.h"

namespace vel {

// Accepts fewer types than the base class: only 0 and 13 can switch it on. The choice is made from
// the blend type held now and is not revisited when that type changes later.
int TemplateBlenderImpl::setColorAdjustment(bool on) {
    colorAdjustment = (blendType == 0 || blendType == 13) ? on : false;
    return blendType;
}

void TemplateBlenderImpl::setRotation(cv::InputArray rotation) {
    const cv::Mat m = rotation.getMat();
    if (m.empty()) {
        // An empty argument is a valid request that clears the rotation, unlike a wrong type or
        // size, which keeps the old one.
        rotationMatrix = cv::Mat();
    } else if (m.type() == CV_32FC1 && m.total() == 9 && m.isContinuous()) {
        // Nine continuous floats in any shape, such as 1 × 9, become 3 × 3. reshape makes a new
        // header over the same elements, without copying them.
        rotationMatrix = m.reshape(1, 3);
    } else {
        LLOG(ERROR) << "setRotation: not a 3 x 3 float matrix, rotation left as it was";
    }
}

int TemplateBlenderImpl::setup(const std::string& text) {
    onInitializing(text);
    if (&text != &offsetText) offsetText = text;
    setOffset(offsetText);
    // Dropped before the checks, so that after a failed setup blendPlane refuses instead of using
    // maps that do not fit the new offset.
    ready = false;
    const size_t n = static_cast<size_t>(lensCount);
    // Has to precede any use of n: a negative count cast to size_t would be a huge bound.
    if (lensCount != 1 && lensCount != 2) {
        LLOG(ERROR) << "setup: " << lensCount << " lenses in the offset, only 1 or 2 can be blended";
        return -1;
    }
    if (!lensGeometryComplete(n)) return -1;
    // The order matters: the companions take views of the map and alphas, so both have to exist by
    // then.
    buildGeometry(blendMode);
    computeAlphas(blendMode, blendWidth);
    setupCompanions(blendMode);
    if (blendMode == 7) buildStereoWeight();
    // Raised before the hook, so a subclass may already blend inside onInitialized.
    ready = true;
    return onInitialized();
}

void TemplateBlenderImpl::setupCompanions(int panoMode) {
    const int W = panoWidth, H = panoHeight;
    const int type0 = lensTypes.empty() ? 0 : lensTypes[0];
    const bool caseLens = type0 == 27 || type0 == 17;
    // Both colour objects read lens 1's map, circle and alpha.
    if (lensCount != 2 && (colorAdjustment || caseLens))
        LLOG(INFO) << "setup: one lens, blending without colour adjustment and housing gains";
    if (colorAdjustment && lensCount == 2) {
        // Colour is measured with a fixed 10-degree blend zone, whatever blendWidth is. The alphas
        // for the actual blending are computed again at the end of this branch.
        computeAlphas(panoMode, 10.0f);
        colorAdjuster.reset(new ColorAdjustment());
        colorAdjuster->setLensGeometry(lensOffset);
        colorAdjuster->setSpherePoints(directionMap);
        colorAdjuster->setAlphas({leftAlpha, 1.0 - leftAlpha});
        colorAdjuster->setMaps({fisheyeMap(lensBlocks[0]), fisheyeMap(lensBlocks[1])});
        colorAdjuster->setMode(1);
        colorAdjustmentMode = 1;
        colorAdjuster->setLensFlag(type0 == 15 || type0 == 23 || type0 == 28);
        // A new alpha matrix: the colour adjustment keeps the 10-degree one.
        computeAlphas(panoMode, blendWidth);
    } else {
        colorAdjuster.reset();  // one measured on an earlier geometry would not fit this one
    }
    // Has to follow the last computeAlphas: that call makes a new matrix, and views taken earlier
    // would leave the seam finder writing into the old one.
    if (seamFinding) {
        seamFinder = std::make_shared<SeamFinder>();
        seamFinder->setSpherePoints(directionMap);
        std::vector<cv::Mat> alphaBands, mapBands;
        for (const cv::Rect& r : lensBlocks) {
            // A view, not a copy. This is how SeamFinder::apply changes the alphas that blendPlane
            // reads afterwards.
            alphaBands.push_back(alphas(r));
            mapBands.push_back(fisheyeMap(r));
        }
        seamFinder->setAlphas(alphaBands);
        seamFinder->setMaps(mapBands);
    }
    // The gains come out in steps that build on each other: the offset, directions, alphas and
    // maps go in before compute, and the finished map is fetched last into colorGainMap.
    if (caseLens && lensCount == 2) {
        caseColorAdjust = std::make_shared<ColorAdjust>();
        caseColorAdjust->setOffset(offsetText);
        caseColorAdjust->setSpherePoints(directionMap);
        caseColorAdjust->setAlphas({leftAlpha, rightAlpha});
        caseColorAdjust->setMaps({fisheyeMap(cv::Rect(0, 0, W, H)), fisheyeMap(cv::Rect(0, H, W, H))});
        caseColorAdjust->compute();
        caseColorAdjust->getColorAdjustMap(colorGainMap);
    }
}

void TemplateBlenderImpl::setAlpha(cv::InputArray masks) {
    std::vector<cv::Mat> list;
    masks.getMatVector(list);
    if (!acceptsAlphas(ready, list, "mask")) return;
    for (int k = 0; k < lensCount; ++k) {
        cv::Mat block = alphas(lensBlocks[k]);
        // The block already has the requested size and, as acceptsAlphas insists on float masks,
        // the right type, so resize writes into alphas itself. A mask of another size is stretched
        // to fit.
        cv::resize(list[k], block, block.size(), 0, 0, cv::INTER_LINEAR);
    }
}

void TemplateBlenderImpl::setFisheye2SphereMap(cv::InputArray map) {
    const cv::Mat m = map.getMat();
    // The map stacks one panorama per lens: two lenses at 800 × 400 need 800 columns and 800 rows.
    if (m.type() != CV_32FC2 || m.cols != panoWidth || m.rows != lensCount * panoHeight) {
        LLOG(ERROR) << "setFisheye2SphereMap: map is not " << panoWidth << " x " << lensCount * panoHeight
                    << " two-float, kept the old one";
        return;
    }
    // The seam finder is not told: it keeps the turned copies it made from the earlier map until
    // the next setup.
    fisheyeMap = m;
}

int TemplateBlenderImpl::blendImage(cv::InputArray src, cv::OutputArray dst) {
    if (src.isMat()) {
        if (!dst.isMat()) {
            LLOG(ERROR) << "blendImage: one input plane needs one output plane, nothing written";
            return -1;
        }
        cv::Mat& out = dst.getMatRef();
        if (blendPlane(src.getMat(), out, 0) != 0) return -1;
    } else if (src.kind() == cv::_InputArray::STD_VECTOR_MAT) {
        std::vector<cv::Mat> inputs;
        src.getMatVector(inputs);
        if (dst.kind() != cv::_InputArray::STD_VECTOR_MAT || dst.total() < inputs.size()) {
            LLOG(ERROR) << "blendImage: fewer output planes than the " << inputs.size()
                        << " input planes, nothing written";
            return -1;
        }
        // Every plane is checked before the first is blended, so an empty one cannot leave the
        // output half new. The output planes have to be allocated by the caller.
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (dst.getMatRef(static_cast<int>(i)).empty() || inputs[i].empty()) {
                LLOG(ERROR) << "blendImage: plane " << i << " is empty, nothing written";
                return -1;
            }
        }
        for (size_t i = 0; i < inputs.size(); ++i)
            if (blendPlane(inputs[i], dst.getMatRef(static_cast<int>(i)), static_cast<int>(i)) != 0) return -1;
    }
    // After takeStatus this word holds −1, so a blend that ran to its end can still return −1 as a
    // sign to stop.
    return status.load();
}

// Blends one plane; planeIndex selects the logo patch and, in stereo mode, the background value.
int TemplateBlenderImpl::blendPlane(const cv::Mat& input, cv::Mat& output, int planeIndex) {
    if (!ready) {
        LLOG(ERROR) << "blendPlane: blender not set up, nothing blended";
        return -1;
    }
    if (input.empty() || output.empty()) {
        LLOG(ERROR) << "blendPlane: empty input or output plane, nothing blended";
        return -1;
    }
    // Both lenses sample the same plane, which holds the lens images side by side.
    const std::vector<cv::Mat> images{input, input};
    cv::Mat logo, logoAlpha;
    // A plane without a stored logo goes on with empty logo matrices.
    if (planeIndex >= 0 && static_cast<size_t>(planeIndex) < logoPlanes.size()) {
        logo = logoPlanes[planeIndex];
        logoAlpha = logoAlphas[planeIndex];
    }
    const int W = panoWidth, H = panoHeight, N = lensCount;
    const bool colourOn = colorAdjustment && colorAdjuster != nullptr;
    if (colourOn) {
        std::vector<cv::Mat> pair{input, input};
        // Runs before the gains or tables are fetched below, so they are read after this frame has
        // been taken into account.
        colorAdjuster->update(pair);
    }
    // The seam finder cuts 8-bit BGR only; other planes keep their templates.
    if (seamFinding && seamFinder != nullptr && input.type() == CV_8UC3) seamFinder->apply(images);
    const bool caseGains = !lensTypes.empty() && lensTypes[0] == 27 && blendType == 0;
    // The order of the branches sets the priority: housing gains win over colour adjustment, and
    // plain blending is used when neither applies. The cube layout uses no gains at all.
    if (layout == 0 && caseGains) {
        alphaBlendLogo(images, output, fisheyeMap, alphas, colorGainMap, lensMask, directionMap, rotationMatrix, logo,
                       logoAlpha, W, H, N, 8);
    } else if (layout == 0 && colourOn && colorAdjustmentMode == 1) {
        cv::Mat gains;
        colorAdjuster->getGainMap(gains);
        alphaBlendLogo(images, output, fisheyeMap, alphas, gains, lensMask, directionMap, rotationMatrix, logo,
                       logoAlpha, W, H, N, 8);
    } else if (layout == 0 && colourOn && colorAdjustmentMode == 2) {
        std::vector<cv::Vec3b> table0, table1;
        colorAdjuster->getTables(table0, table1);
        alphaBlend(images, output, fisheyeMap, alphas, lensMask, table0, table1, directionMap, rotationMatrix, W, H, N,
                   8);
    } else if (layout == 0) {
        if (blendMode == 0) {
            alphaBlend(images, output, fisheyeMap, alphas, lensMask, directionMap, rotationMatrix, W, H, N, 8);
        } else if (blendMode == 7) {
            // Chroma planes need 128 for a colourless background, since 0 would tint it. With type
            // 4, plane 0 gets 0 and plane 1 gets 128; type 0 has no chroma plane and stays at 0.
            const int background = planeIndex > 0 && blendType != 0 ? 128 : 0;
            // Takes stereoWeight in place of alphas, so seams cut for this frame have no effect in
            // this mode.
            alphaBlend3d_PanoLeftRight(images, output, stereoWeight, fisheyeMap, directionMap, rotationMatrix, W, H, N,
                                       background, 8);
        }
    } else if (layout == 1) {
        alphaCubeBlendLogo(images, output, fisheyeMap, alphas, lensMask, directionMap, rotationMatrix, logo, logoAlpha,
                           W, H, N, 8);
    }
    return 0;
}

void TemplateBlenderImpl::storeLogoImages(cv::InputArrayOfArrays logos, cv::InputArrayOfArrays masks) {
    std::vector<cv::Mat> planes, alphaList;
    logos.getMatVector(planes);
    masks.getMatVector(alphaList);
    logoPlanes.clear();
    logoAlphas.clear();
    // Logos and masks are paired by index up to the shorter list: three logos with two masks store
    // two pairs. blendPlane relies on both lists having the same length.
    for (size_t i = 0; i < planes.size() && i < alphaList.size(); ++i) {
        logoPlanes.push_back(planes[i]);
        logoAlphas.push_back(alphaList[i]);
    }
}

void TemplateBlenderImpl::storeLogoImagesFromChannels(cv::InputArrayOfArrays logos) {
    std::vector<cv::Mat> planes;
    logos.getMatVector(planes);
    logoPlanes.clear();
    logoAlphas.clear();
    for (const cv::Mat& plane : planes) {
        cv::Mat mask;
        // One to three 8-bit channels carry no transparency, so the logo counts as fully opaque;
        // with four channels the last one is the mask.
        if (plane.depth() == CV_8U && plane.channels() >= 1 && plane.channels() <= 3)
            mask = cv::Mat(plane.size(), CV_8UC1, cv::Scalar::all(255));
        else if (plane.type() == CV_8UC4)
            cv::extractChannel(plane, mask, 3);
        logoPlanes.push_back(plane);
        // Pushed even when the plane's type matched neither case and the mask is empty, which
        // keeps both lists aligned with the plane index.
        logoAlphas.push_back(mask);
    }
}

void TemplateBlenderImpl::getLeftAlpha(cv::OutputArray alpha) { alpha.assign(leftAlpha); }
void TemplateBlenderImpl::getRightAlpha(cv::OutputArray alpha) { alpha.assign(rightAlpha); }

void TemplateBlenderImpl::getLeftMap(cv::OutputArray map) {
    // Before the first setup there are no lens blocks, and the caller gets an empty matrix.
    map.assign(lensBlocks.empty() ? cv::Mat() : fisheyeMap(lensBlocks[0]));
}

void TemplateBlenderImpl::getRightMap(cv::OutputArray map) {
    map.assign(lensBlocks.size() < 2 ? cv::Mat() : fisheyeMap(lensBlocks[1]));
}

void TemplateBlenderImpl::getColorGainMap(cv::OutputArray map) { map.assign(colorGainMap); }

void TemplateBlenderImpl::getLeftColorGainMap(cv::OutputArray map) {
    // The gain map exists only once setupCompanions has computed housing gains for two lenses;
    // until then the result is empty.
    map.assign(colorGainMap.empty() || lensBlocks.empty() ? cv::Mat() : colorGainMap(lensBlocks[0]));
}

void TemplateBlenderImpl::getRightColorGainMap(cv::OutputArray map) {
    map.assign(colorGainMap.empty() || lensBlocks.size() < 2 ? cv::Mat() : colorGainMap(lensBlocks[1]));
}

}  // namespace vel
