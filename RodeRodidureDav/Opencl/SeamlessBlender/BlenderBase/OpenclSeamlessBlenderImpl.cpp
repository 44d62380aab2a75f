/*
 * Refines a two-lens fisheye map by optical flow along the seam, then lets a template blender
 * produce the panorama. init must succeed first: it builds the alpha planes and the maps between
 * fisheye, strip and sphere. Each match then renders one strip per lens on the device, computes
 * the flow between them on host images, and uploads it to correct the map. Kernel failures are
 * collected as the first non-zero code.
 */
#include "SeamlessBlender/BlenderBase/OpenclSeamlessBlenderImpl.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "BlenderBase/SeamlessBlenderImpl.h"
#include "Dewarp/OpenclDewarp.h"
#include "OpenclLaunch.h"
#include "SeamlessBlender/BlenderBase/OpenclSeamlessBlenderUtils.h"
#include "llog/llog.h"

namespace vel {

namespace {

using opencl::FirstFailure;

// Whole device images only: the kernels address a map from its buffer's start.
bool wholeMap(const cv::UMat& m, int cols, int rows) {
    // The last two tests turn away views into a larger image, whose size and type may look right.
    return m.type() == CV_32FC2 && m.cols == cols && m.rows == rows && m.offset == 0 && m.isContinuous();
}

}  // namespace

// The flag can be on only for blender types 2 and 15. The return value is the blender type, so it
// does not tell whether the request took effect.
int OpenclSeamlessBlenderImpl::setColorAdjustEnabled(bool on) {
    colorAdjustEnabled = (blenderType == 2 || blenderType == 15) ? on : false;
    return blenderType;
}

// The order matters: the template blender must be set up before its maps are taken, and the seam
// maps are built from those.
int OpenclSeamlessBlenderImpl::init(const std::string& text) {
    if (!readTwoLensOffset(text, "line image")) return -1;
    createTemplateBlender();
    if (setUpTemplateBlender(*templateBlender) != 0) return -1;
    fisheyeMap = templateBlender->fisheye2SphereMap();
    sphereMap = templateBlender->sphereMap();
    opticalFlow.resetHistory(1);
    const int code = buildSeamMaps(panoMode);
    if (code != 0) {
        LLOG(ERROR) << "init: a seam kernel failed (" << code << "), nothing built";
        return -1;
    }
    // Reached only once the template blender and all seam maps are in place.
    ready = true;
    return onInitialized();
}

// The left alpha comes first because the right one is its complement, and both the alpha and
// lensBlocks must exist before rebuildLineMaps. Steps after a failing kernel still run, but the
// first code is returned: -3 followed by -4 gives -3.
int OpenclSeamlessBlenderImpl::buildSeamMaps(int blendMode) {
    const int W = outputWidth, H = outputHeight, w = stripWidth, h = stripLength;
    leftAlpha = cv::UMat(H, W, CV_32FC1, cv::Scalar::all(0));
    FirstFailure f;
    f << opencl_seamless::getLeftSphereAlpha(leftAlpha, sphereMap, blendWidth, narrowBlendWidth,
                                             lensTypes.empty() ? 0 : lensTypes[0], lensCount, 1);
    rightAlpha = cv::UMat(H, W, CV_32FC1, cv::Scalar::all(0));
    // Makes the two weights sum to 1 at each pixel, so a left alpha of 0.3 leaves 0.7 for the
    // right.
    cv::subtract(cv::Scalar::all(1.0), leftAlpha, rightAlpha);
    // Zero-filled: pixels outside the band are never written, and read as defined values.
    lineToSphereMap = cv::UMat(H, W, CV_32FC2, cv::Scalar::all(0));
    leftFisheyeToLine = cv::UMat(h, w, CV_32FC2, cv::Scalar::all(0));
    rightFisheyeToLine = cv::UMat(h, w, CV_32FC2, cv::Scalar::all(0));
    flowLeftToRight = cv::Mat(h, w, CV_32FC2, cv::Scalar::all(0));
    flowRightToLeft = cv::Mat(h, w, CV_32FC2, cv::Scalar::all(0));
    lensBlocks.clear();
    // The lenses' maps are stacked vertically: with H 1000, lens 1 covers rows 1000 to 1999.
    // rebuildLineMaps reads entries 0 and 1, so at least two lenses are needed.
    for (int i = 0; i < lensCount; ++i) lensBlocks.emplace_back(0, i * H, W, H);
    f << rebuildLineMaps();
    return f.code;
}

// For each lens a temporary strip map is merged with that lens's fisheye block into its line map.
// Whenever fisheyeMap is replaced, this has to run again, as the line maps are derived from it.
int OpenclSeamlessBlenderImpl::rebuildLineMaps() {
    const int W = outputWidth, H = outputHeight, w = stripWidth, h = stripLength;
    const float start = stripAngleStart, end = stripAngleEnd;
    FirstFailure f;
    cv::UMat* lines[2] = {&leftFisheyeToLine, &rightFisheyeToLine};
    for (int lens = 0; lens < 2; ++lens) {
        // Lens 1's block starts partway into the stacked buffer, but the kernels address a buffer
        // from its start; the clone gives the block a buffer of its own.
        const cv::UMat block = fisheyeMap(lensBlocks[lens]).clone();
        cv::UMat s(h, w, CV_32FC2, cv::Scalar::all(0));
        if (lens == 0)
            f << opencl_seamless::getLeftSphere2LineMap(s, W, H, w, h, start, end, 0, lensCount, panoMode);
        else
            f << opencl_seamless::getRightSphere2LineMap(s, W, H, w, h, start, end, 1, lensCount, panoMode);
        f << opencl_seamless::mapMerge(s, block, *lines[lens], w, h, W, H);
        // One strip-to-sphere map serves both lenses in matchImage, so it is built in the first
        // pass only.
        if (lens == 0)
            f << opencl_seamless::getLeftLine2SphereMap(lineToSphereMap, leftAlpha, sphereMap, w, h, W, H, start, end,
                                                        0, lensCount, panoMode);
    }
    return f.code;
}

void OpenclSeamlessBlenderImpl::wrapFlowRows(cv::Mat& flow) const {
    // The CPU blender's wrap reads only the line image's angles, which every blender shares.
    static const SeamlessBlenderImpl cpu;
    // Changes the flow in place.
    cpu.wrapFlowEnds(flow);
}

// Takes the first image of a list, or the image itself. Device images share the caller's buffer,
// while host images are copied to the device. An empty list or any other kind gives an empty
// result, which callers must test for.
cv::UMat OpenclSeamlessBlenderImpl::firstImage(cv::InputArray src) {
    if (src.kind() == cv::_InputArray::STD_VECTOR_UMAT) {
        std::vector<cv::UMat> list;
        src.getUMatVector(list);
        return list.empty() ? cv::UMat() : list[0];
    }
    if (src.kind() == cv::_InputArray::STD_VECTOR_MAT) {
        std::vector<cv::Mat> list;
        src.getMatVector(list);
        cv::UMat u;
        if (!list.empty()) list[0].copyTo(u);
        return u;
    }
    if (src.isUMat()) return src.getUMat();
    cv::UMat u;
    if (src.isMat() && !src.empty()) src.getMat().copyTo(u);
    return u;
}

// Renders both strips, computes the flow in both directions, wraps its ends and then applies it to
// the map, one launch per lens. The map must already be a whole image with lensCount blocks of the
// output size.
int OpenclSeamlessBlenderImpl::matchImage(cv::InputArray src, cv::UMat& map, bool history) {
    if (!initialised("matchImage")) return -1;
    cv::UMat picture = firstImage(src);
    if (picture.empty() || picture.type() != CV_8UC1 || picture.cols < 2 || picture.rows < 2) {
        LLOG(ERROR) << "matchImage: needs an 8-bit one-channel picture of both lenses first, got "
                    << (picture.empty() ? std::string("nothing") : cv::typeToString(picture.type()))
                    << ", nothing matched";
        return -1;
    }
    const int W = outputWidth, H = outputHeight, w = stripWidth, h = stripLength;
    if (!wholeMap(map, W, lensCount * H)) {
        LLOG(ERROR) << "matchImage: the fisheye map does not fit the output size, nothing matched";
        return -1;
    }
    // launchKernel refuses views into larger images, so such a picture is packed into its own
    // buffer first.
    if (picture.offset != 0 || !picture.isContinuous()) picture = picture.clone();
    FirstFailure f;
    cv::UMat lines[2];
    const cv::UMat* maps[2] = {&leftFisheyeToLine, &rightFisheyeToLine};
    const bool fullSize = w == baseStripWidth && h == baseStripLength;
    // The line maps hold x / width, as the template blend reads them; the normalised read takes
    // x · (width − 1), so the maps are stretched to match.
    const double cols = picture.cols, rows = picture.rows;
    // For a width of 1000, column 500 is stored as 0.5; times 1000/999 and then times 999 it gives
    // 500 again. Without this the position would be 499.5.
    const cv::Scalar stretch(cols / std::max(cols - 1.0, 1.0), rows / std::max(rows - 1.0, 1.0));
    for (int lens = 0; lens < 2; ++lens) {
        cv::UMat at;
        cv::multiply(*maps[lens], stretch, at);
        if (fullSize) {
            lines[lens] = cv::UMat(h, w, CV_8UC1, cv::Scalar::all(0));
            f << opencl_vel::mapImageNorm(picture, lines[lens], at);
        } else {
            // Rendered at the base size and area-reduced, so the flow sees an anti-aliased image.
            cv::UMat base(baseStripLength, baseStripWidth, CV_8UC1, cv::Scalar::all(0));
            // The line map is w x h while the target has the base size, so the kernel interpolates
            // the map across it.
            f << opencl_vel::mapImageNorm(picture, base, at);
            cv::resize(base, lines[lens], cv::Size(w, h), 0, 0, cv::INTER_AREA);
        }
    }
    // Leaves before the flow step, so a failed render changes neither the stored flows nor the
    // map.
    if (f.code != 0) return f.code;
    cv::Mat left, right;
    lines[0].copyTo(left);
    lines[1].copyTo(right);
    if (history)
        opticalFlow.calcWithHistory(left, right, flowLeftToRight, flowRightToLeft, 0, flowMode);
    else
        opticalFlow.calc(left, right, flowLeftToRight, flowRightToLeft, 0, flowMode);
    // Both flows must be wrapped before the upload below, as the kernels work on the uploaded
    // copies.
    wrapFlowRows(flowRightToLeft);
    wrapFlowRows(flowLeftToRight);
    cv::UMat toLeft, toRight;
    flowRightToLeft.copyTo(toLeft);
    flowLeftToRight.copyTo(toRight);
    // The pairs are crossed: the left lens is corrected with the right-to-left flow and the left
    // alpha, the right lens with the opposite flow and the right alpha.
    f << opencl_seamless::getLeftLineSphereMap(leftFisheyeToLine, toLeft, leftAlpha, lineToSphereMap, map, w, h, W, H,
                                               0);
    f << opencl_seamless::getLeftLineSphereMap(rightFisheyeToLine, toRight, rightAlpha, lineToSphereMap, map, w, h, W,
                                               H, 1);
    return f.code;
}

// Matches first and blends only if that returned 0, so a failed match leaves dst unwritten.
// setImage is virtual, so the derived class decides which frames are accepted.
int OpenclSeamlessBlenderImpl::blendImage(cv::InputArray src, cv::OutputArray dst) {
    if (!initialised("blendImage")) return -1;
    const int code = setImage(src);
    return code != 0 ? code : blendWithTemplate(src, dst);
}

// Same sequence as blendImage, but through setFrame, which derived classes can use to match with
// flow history.
int OpenclSeamlessBlenderImpl::blendFrame(cv::InputArray src, cv::OutputArray dst) {
    if (!initialised("blendFrame")) return -1;
    const int code = setFrame(src);
    return code != 0 ? code : blendWithTemplate(src, dst);
}

void OpenclSeamlessBlenderImpl::setFisheye2SphereMap(cv::InputArray map) {
    if (!initialised("setFisheye2SphereMap")) return;
    // A host image becomes an empty device image here and so fails the size check below.
    const cv::UMat m = map.isUMat() ? map.getUMat() : cv::UMat();
    if (!wholeMap(m, outputWidth, lensCount * outputHeight)) {
        LLOG(ERROR) << "setFisheye2SphereMap: the map is not a whole " << outputWidth << " x "
                    << lensCount * outputHeight << " two-float device image, kept the old one";
        return;
    }
    // Shares the caller's buffer instead of copying it, so a change on either side is seen by
    // both.
    fisheyeMap = m;
    rebuildLineMaps();
    templateBlender->setFisheye2SphereMap(fisheyeMap);
}

// The clone lets the caller reuse its image. Before init there is no template blender yet, and the
// copy is merely stored.
void OpenclSeamlessBlenderImpl::setLogoImage(cv::InputArray logo) {
    pendingLogo = logo.getMat().clone();
    if (templateBlender) templateBlender->setLogoImage(pendingLogo);
}

// Works like setLogoImage: an own copy is kept, and an existing template blender receives it at
// once.
void OpenclSeamlessBlenderImpl::setRotationMatrix(cv::InputArray rotation) {
    pendingRotation = rotation.getMat().clone();
    if (templateBlender) templateBlender->setRotation(pendingRotation);
}

}  // namespace vel
