/*
 * Bends the fisheye map that the template blender reads, so that both lenses agree along the seam.
 * init takes that map and the sphere directions from a new template blender and builds the seam
 * maps; a match samples the picture into two strips, takes the flow both ways and rewrites the
 * map, and a blend hands the source to the template blender. The map's pixels are shared between
 * the two, so a rewrite reaches the next blend without being passed on.
 */
#include "BlenderBase/SeamlessBlenderImpl.h"

#include <thread>

#include "llog/llog.h"
#include "remap/ParallelRemap.h"

namespace vel {

// `ready` is cleared first and set only once the seam maps are built, so after a refused offset
// the blends and matches keep returning −1.
int SeamlessBlenderImpl::init(const std::string& text) {
    if (!readTwoLensOffset(text, "seam strip")) return -1;
    createTemplateBlender();
    if (setUpTemplateBlender(*templateBlender) != 0) return -1;
    templateBlender->fisheye2SphereMap(fisheyeMap);
    templateBlender->spherePoints(directionMap);
    opticalFlow.resetHistory(1);
    buildSeamMaps();
    ready = true;
    return onInitialized();
}

void SeamlessBlenderImpl::setFisheye2SphereMap(cv::InputArray map) {
    if (!initialised("setFisheye2SphereMap")) return;
    const cv::Mat m = map.getMat();
    if (m.type() != CV_32FC2 || m.cols != outputWidth || m.rows != lensCount * outputHeight) {
        LLOG(ERROR) << "setFisheye2SphereMap: the map is not " << outputWidth << " x " << lensCount * outputHeight
                    << " two-float, kept the old one";
        return;
    }
    // Only the header is copied: later matches write into the caller's pixels. The template
    // blender gets the same map, or its blends would still read the old one.
    fisheyeMap = m;
    refreshSphereMaps();
    templateBlender->setFisheye2SphereMap(fisheyeMap);
}

void SeamlessBlenderImpl::setLogoImage(cv::InputArray logo) {
    // Kept for a later init as well, which makes a new template blender.
    pendingLogo = logo.getMat();
    if (templateBlender) templateBlender->setLogoImage(pendingLogo);
}

void SeamlessBlenderImpl::setRotationMatrix(cv::InputArray rotation) {
    pendingRotation = rotation.getMat();
    if (templateBlender) templateBlender->setRotation(pendingRotation);
}

// An empty image or another kind of input gives an empty list, which matchImage refuses.
std::vector<cv::Mat> SeamlessBlenderImpl::planesOf(cv::InputArray src) {
    std::vector<cv::Mat> planes;
    if (src.kind() == cv::_InputArray::STD_VECTOR_MAT) {
        src.getMatVector(planes);
    } else if (src.isMat() || src.isUMat() || src.isMatx()) {
        const cv::Mat m = src.getMat();
        if (!m.empty()) planes.push_back(m);
    }
    return planes;
}

int SeamlessBlenderImpl::matchImage(cv::InputArray src, cv::Mat& map, bool history) {
    if (!initialised("matchImage")) return -1;
    const std::vector<cv::Mat> planes = planesOf(src);
    if (planes.empty() || planes[0].type() != CV_8UC1 || planes[0].cols < 2 || planes[0].rows < 2) {
        LLOG(ERROR) << "matchImage: needs an 8-bit one-channel picture of both lenses first, got "
                    << (planes.empty() ? std::string("nothing") : cv::typeToString(planes[0].type()))
                    << ", nothing matched";
        return -1;
    }
    if (map.type() != CV_32FC2 || map.cols != outputWidth || map.rows != lensCount * outputHeight) {
        LLOG(ERROR) << "matchImage: the fisheye map does not fit the output size, nothing matched";
        return -1;
    }
    const cv::Mat& picture = planes[0];
    // Cleared, so that strip pixels no lens shows read 0 rather than stale memory.
    cv::Mat left(stripLength, stripWidth, CV_8UC1, cv::Scalar::all(0));
    cv::Mat right(stripLength, stripWidth, CV_8UC1, cv::Scalar::all(0));
    // The strip maps hold x / width, as the template blend reads them: read at x / width · width.
    const cv::Scalar scale(picture.cols, picture.rows);
    cv::Mat at0, at1;
    // Scales x by the columns and y by the rows: a stored (0.25, 0.5) in a 640 x 320 picture is
    // read at (160, 160).
    cv::multiply(stripSamplingLens0, scale, at0);
    cv::multiply(stripSamplingLens1, scale, at1);
    remapParallel8U(picture, left, at0, 0, 0, 8);
    remapParallel8U(picture, right, at1, 0, 0, 8);
    if (history)
        opticalFlow.calcWithHistory(left, right, flowLeftToRight, flowRightToLeft, 0, flowMode);
    else
        opticalFlow.calc(left, right, flowLeftToRight, flowRightToLeft, 0, flowMode);
    wrapFlowEnds(flowRightToLeft);
    wrapFlowEnds(flowLeftToRight);
    // Each warp rewrites its own lens's pixels and only reads the flows, which are wrapped by now,
    // so the two can run at once. The join must come before the return, as the thread uses locals
    // by reference.
    std::thread lens0([&] { warpSphereMap(0, flowRightToLeft, stripSamplingLens0, map, 6); });
    warpSphereMap(1, flowLeftToRight, stripSamplingLens1, map, 6);
    lens0.join();
    return 0;
}

int SeamlessBlenderImpl::blendImageWithNotSetImage(cv::InputArray src, cv::OutputArray dst) {
    if (!initialised("blendImageWithNotSetImage")) return -1;
    return blendWithTemplate(src, dst);
}

// A failed match returns before the blend, leaving the output as it was.
int SeamlessBlenderImpl::blendImage(cv::InputArray src, cv::OutputArray dst) {
    if (!initialised("blendImage")) return -1;
    if (setImage(src) != 0) return -1;
    return blendWithTemplate(src, dst);
}

int SeamlessBlenderImpl::blendFrame(cv::InputArray src, cv::OutputArray dst) {
    if (!initialised("blendFrame")) return -1;
    if (setFrame(src) != 0) return -1;
    return blendWithTemplate(src, dst);
}

}  // namespace vel
