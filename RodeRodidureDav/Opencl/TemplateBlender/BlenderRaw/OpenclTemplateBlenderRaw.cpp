/*
 * Blends a raw mosaic by splitting it into a full-size green plane and two half-size colour
 * planes, laying each plane's stacked lens images side by side, blending each plane on its own and
 * merging the results. A step runs only while the code is still 0, so the first failure ends the
 * chain and is returned. Green is blended straight into the output, which then serves the merge as
 * both green input and raw destination.
 */
#include "TemplateBlender/BlenderRaw/OpenclTemplateBlenderRaw.h"

#include <chrono>
#include <iostream>

#include "TemplateBlender/BlenderRaw/OpenclTemplateBlenderRawUtils.h"
#include "llog/llog.h"

namespace vel {

namespace {

// The two lens images of a plane, stacked, put side by side (the upper one on the left).
cv::UMat sideBySide(const cv::UMat& plane) {
    // A plane of 6 rows and 4 columns becomes 3 x 8; with an odd number of rows the last one is
    // left out.
    const int h = plane.rows / 2;
    cv::UMat joined(h, 2 * plane.cols, plane.type());
    plane.rowRange(0, h).copyTo(joined.colRange(0, plane.cols));
    plane.rowRange(h, 2 * h).copyTo(joined.colRange(plane.cols, 2 * plane.cols));
    return joined;
}

}  // namespace

int OpenclTemplateBlenderRaw::blendImage(cv::InputArray src, cv::OutputArray dst) {
    const auto start = std::chrono::steady_clock::now();
    if (!ready) {
        LLOG(ERROR) << "vel::OpenclTemplateBlenderRaw::blendImage: blender not set up, nothing blended";
        return -1;
    }
    if (!(src.isUMat() || src.isMat()) || !dst.isUMat()) {
        LLOG(ERROR) << "vel::OpenclTemplateBlenderRaw::blendImage: needs one mosaic and one device output image";
        return -1;
    }
    cv::UMat& output = dst.getUMatRef();
    // The merge kernel finds samples by row times width from the buffer's start, so a region
    // inside a larger image would be written in the wrong places.
    if (output.type() != CV_16UC1 || output.rows < 2 || output.cols < 2 || output.rows % 2 != 0 ||
        output.cols % 2 != 0 || output.offset != 0 || !output.isContinuous()) {
        LLOG(ERROR)
            << "vel::OpenclTemplateBlenderRaw::blendImage: needs a whole 16-bit output with even, non-zero sides";
        return -1;
    }
    cv::UMat input;
    if (src.isUMat())
        input = src.getUMat();
    else
        src.copyTo(input);
    cv::UMat planeA, green, planeB;
    int code = opencl_vel_raw::opencl_splitRawWithFixBadPixels(input, planeA, green, planeB, cfaPattern, 1.6f);
    if (code != 0) return code;
    green = sideBySide(green);
    planeB = sideBySide(planeB);
    planeA = sideBySide(planeA);
    cv::UMat blendedB(output.rows / 2, output.cols / 2, output.type(), cv::Scalar::all(0));
    cv::UMat blendedA(output.rows / 2, output.cols / 2, output.type(), cv::Scalar::all(0));
    // Green must be in the output before the merge, which takes its green samples from there and
    // overwrites the rest.
    code = blendSingleImage(green, output, 0);
    if (code == 0) code = blendSingleImage(planeB, blendedB, 0);
    if (code == 0) code = blendSingleImage(planeA, blendedA, 0);
    if (code == 0) code = opencl_vel_raw::opencl_mergeRaw(blendedA, output, blendedB, output, cfaPattern);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::cout << "vel::OpenclTemplateBlenderRaw::blendImage"
              << " time:" << elapsed.count() << std::endl;
    return code;
}

}  // namespace vel
