/*
 * Blends a raw mosaic plane by plane along a seam found on its green plane. blendImage checks both
 * images, then calls setImage, which splits the mosaic, lays the lens halves side by side and
 * matches; the three planes it leaves in the members are what blendImage then blends and merges. A
 * call therefore overwrites the planes of the one before.
 */
#include "SeamlessBlender/BlenderRaw/OpenclSeamlessBlenderRaw.h"

#include "TemplateBlender/BlenderRaw/OpenclTemplateBlenderRaw.h"
#include "TemplateBlender/BlenderRaw/OpenclTemplateBlenderRawUtils.h"
#include "llog/llog.h"

namespace vel {

namespace {

bool isMosaic(const cv::UMat& m) { return m.type() == CV_16UC1 && m.rows >= 4 && m.cols >= 4 && m.cols % 2 == 0; }

bool isMosaicOutput(const cv::UMat& m) {
    return m.type() == CV_16UC1 && m.rows >= 2 && m.cols >= 2 && m.rows % 2 == 0 && m.cols % 2 == 0;
}

// Upper half on the left, lower half on the right (a last odd row dropped).
cv::UMat sideBySide(const cv::UMat& plane) {
    // A plane of 101 rows and 50 columns gives h = 50 and a joined image of 50 rows and 100
    // columns; row 100 is lost.
    const int h = plane.rows / 2;
    cv::UMat upper, lower, joined;
    plane.rowRange(0, h).copyTo(upper);
    plane.rowRange(h, 2 * h).copyTo(lower);
    cv::hconcat(upper, lower, joined);
    return joined;
}

}  // namespace

void OpenclSeamlessBlenderRaw::createTemplateBlender() {
    templateBlender = std::make_shared<OpenclTemplateBlenderRaw>();
}

int OpenclSeamlessBlenderRaw::setImage(cv::InputArray src) {
    const int64 start = cv::getTickCount();
    if (!initialised("vel::OpenclSeamlessBlenderRaw::setImage")) return -1;
    const cv::UMat mosaic = firstImage(src);
    if (!isMosaic(mosaic)) {
        LLOG(ERROR) << "vel::OpenclSeamlessBlenderRaw::setImage: needs one 16-bit mosaic of at least 4 x 4 and even "
                       "width, nothing matched";
        return -1;
    }
    int result = opencl_vel_raw::opencl_splitRawWithFixBadPixels(mosaic, firstColourPlane, greenPlane,
                                                                 secondColourPlane, bayerPattern, 1.6f);
    if (result != 0) return result;
    greenPlane = sideBySide(greenPlane);
    secondColourPlane = sideBySide(secondColourPlane);
    firstColourPlane = sideBySide(firstColourPlane);
    // Matching runs on 8 bits: 4080 becomes 255, and higher values saturate there.
    greenPlane.convertTo(greenPlane8, CV_8U, 1.0 / 16.0, 0.0);
    result = matchImage(greenPlane8, fisheyeMap, false);
    LLOG(INFO) << "vel::OpenclSeamlessBlenderRaw::setImage"
               << " time:" << static_cast<double>(cv::getTickCount() - start) / cv::getTickFrequency();
    return result;
}

int OpenclSeamlessBlenderRaw::blendImage(cv::InputArray src, cv::OutputArray dst) {
    const int64 start = cv::getTickCount();
    if (!initialised("vel::OpenclSeamlessBlenderRaw::blendImage")) return -1;
    // What the plane blends would refuse is refused before anything is split or matched.
    if (!dst.isUMat() || !isMosaicOutput(dst.getUMat()) || !isMosaic(firstImage(src))) {
        LLOG(ERROR) << "vel::OpenclSeamlessBlenderRaw::blendImage: needs a 16-bit mosaic of at least 4 x 4 and even "
                       "width, and a 16-bit device output of even sides, nothing blended";
        return -1;
    }
    int result = setImage(src);
    if (result != 0) return result;
    cv::UMat& output = dst.getUMatRef();
    cv::UMat blendedSecond(output.rows / 2, output.cols / 2, output.type(), cv::Scalar::all(0));
    cv::UMat blendedFirst = blendedSecond.clone();
    // Green goes straight into the caller's output. All three blends and the merge run even if one
    // fails, so output may be written although a code other than 0 comes back; the code kept is
    // the first failure in the order green, second, first, merge.
    result = templateBlender->blendSingleImage(greenPlane, output, 0);
    const int second = templateBlender->blendSingleImage(secondColourPlane, blendedSecond, 0);
    const int first = templateBlender->blendSingleImage(firstColourPlane, blendedFirst, 0);
    if (result == 0) result = second != 0 ? second : first;
    // output is both the blended green that is read here and the mosaic that is written, so the
    // green blend must come before this.
    const int merged = opencl_vel_raw::opencl_mergeRaw(blendedFirst, output, blendedSecond, output, bayerPattern);
    if (result == 0) result = merged;
    LLOG(INFO) << "vel::OpenclSeamlessBlenderRaw::blendImage"
               << " time:" << static_cast<double>(cv::getTickCount() - start) / cv::getTickFrequency();
    return result;
}

}  // namespace vel
