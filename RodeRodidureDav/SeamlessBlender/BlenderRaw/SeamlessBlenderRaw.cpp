/*
 * Carries a raw still through split, match, blend and merge. setImage leaves three side-by-side
 * planes in the members and bends the fisheye map; blendImage calls it first, then blends those
 * planes through that one map and merges them.
 */
#include "BlenderRaw/SeamlessBlenderRaw.h"

#include "BlenderRaw/RawMosaic.h"
#include "BlenderRaw/TemplateBlenderRaw.h"
#include "llog/llog.h"

namespace vel {

namespace {

// The smallest mosaic, 4 x 4, gives a green plane of 2 rows by 8 columns once side by side, and
// matchImage needs 2 rows.
bool isMosaic(const cv::Mat& m) { return m.type() == CV_16UC1 && m.rows >= 4 && m.cols >= 4; }

// Even sides let the two colour planes be exactly half the output each way.
bool isMosaicOutput(const cv::Mat& m) {
    return m.type() == CV_16UC1 && m.rows >= 2 && m.cols >= 2 && m.rows % 2 == 0 && m.cols % 2 == 0;
}

}  // namespace

// Five rows of 6 pixels become two rows of 12: h is 2, so rows 0–1 go left, rows 2–3 right, and
// row 4 is left out.
cv::Mat stackedToSideBySide(const cv::Mat& plane) {
    const int h = plane.rows / 2;
    cv::Mat joined(h, plane.cols * 2, plane.type());
    plane.rowRange(0, h).copyTo(joined.colRange(0, plane.cols));
    plane.rowRange(h, 2 * h).copyTo(joined.colRange(plane.cols, 2 * plane.cols));
    return joined;
}

void SeamlessBlenderRaw::createTemplateBlender() { templateBlender = std::make_shared<TemplateBlenderRaw>(); }

int SeamlessBlenderRaw::setImage(cv::InputArray src) {
    const int64 start = cv::getTickCount();
    if (!initialised("vel::SeamlessBlenderRaw::setImage")) return -1;
    const cv::Mat mosaic = src.isMat() ? src.getMat() : cv::Mat();
    if (!isMosaic(mosaic)) {
        LLOG(ERROR) << "vel::SeamlessBlenderRaw::setImage: needs one 16-bit mosaic of at least 4 x 4, nothing matched";
        return -1;
    }
    if (!splitRawWithFixBadPixels(mosaic, firstColourPlane, greenPlane, secondColourPlane, bayerPattern, 1.6f))
        return -1;
    greenPlane = stackedToSideBySide(greenPlane);
    secondColourPlane = stackedToSideBySide(secondColourPlane);
    firstColourPlane = stackedToSideBySide(firstColourPlane);
    // Brings 12-bit samples to 8 bits: 2048 becomes 128, and 4095 gives 255.9, which saturates to
    // 255.
    greenPlane.convertTo(greenPlane8, CV_8U, 1.0 / 16.0, 0.0);
    const int result = matchImage(greenPlane8, fisheyeMap, false);
    LLOG(INFO) << "vel::SeamlessBlenderRaw::setImage"
               << " time:" << static_cast<double>(cv::getTickCount() - start) / cv::getTickFrequency();
    return result;
}

int SeamlessBlenderRaw::blendImage(cv::InputArray src, cv::OutputArray dst) {
    const int64 start = cv::getTickCount();
    if (!initialised("vel::SeamlessBlenderRaw::blendImage")) return -1;
    // What the planes' blend would refuse is refused before anything is split or matched.
    if (!src.isMat() || !dst.isMat() || !isMosaic(src.getMat()) || !isMosaicOutput(dst.getMat())) {
        LLOG(ERROR) << "vel::SeamlessBlenderRaw::blendImage: needs a 16-bit mosaic of at least 4 x 4 and a 16-bit "
                       "output with even, non-zero sides, nothing blended";
        return -1;
    }
    if (setImage(src) != 0) return -1;
    cv::Mat& output = dst.getMatRef();
    cv::Mat blendedSecond(output.rows / 2, output.cols / 2, output.type(), cv::Scalar::all(0));
    cv::Mat blendedFirst(output.rows / 2, output.cols / 2, output.type(), cv::Scalar::all(0));
    // The single-plane blend of the template blender, not the raw one's own split.
    TemplateBlenderImpl& planes = *templateBlender;
    // All three blends run even if one fails. The result is the first non-zero status in the order
    // green, second, first: 0, 0 and 5 return 5.
    int result = planes.TemplateBlenderImpl::blendImage(greenPlane, output);
    const int second = planes.TemplateBlenderImpl::blendImage(secondColourPlane, blendedSecond);
    const int first = planes.TemplateBlenderImpl::blendImage(firstColourPlane, blendedFirst);
    if (result == 0) result = second != 0 ? second : first;
    // `output` goes in as the blended green plane and comes out as the mosaic. A failed merge
    // gives −1 only when no blend has reported a status already.
    if (!mergeRaw(blendedFirst, output, blendedSecond, output, bayerPattern) && result == 0) result = -1;
    LLOG(INFO) << "vel::SeamlessBlenderRaw::blendImage"
               << " time:" << static_cast<double>(cv::getTickCount() - start) / cv::getTickFrequency();
    return result;
}

}  // namespace vel
