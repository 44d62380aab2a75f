/*
 * Blends a two-lens mosaic by splitting it into planes, blending each one and merging the results
 * into the caller's output. The lens images arrive stacked, and sideBySide rearranges each plane
 * before blendPlane sees it. The output image doubles as the blended green plane, so the merge has
 * to come last.
 */
#include "BlenderRaw/TemplateBlenderRaw.h"

#include <chrono>
#include <iostream>

#include "BlenderRaw/RawMosaic.h"
#include "llog/llog.h"

namespace vel {

namespace {

// The two lens images of a plane, stacked, put side by side (the upper one on the left).
cv::Mat sideBySide(const cv::Mat& plane) {
    // A 400 x 200 plane (rows x columns) becomes 200 x 400. hconcat needs parts of equal height,
    // so an odd last row is left out.
    const int h = plane.rows / 2;
    cv::Mat joined;
    cv::hconcat(plane.rowRange(0, h), plane.rowRange(h, 2 * h), joined);
    return joined;
}

}  // namespace

TemplateBlenderRaw::TemplateBlenderRaw() { LLOG(INFO) << "vel::TemplateBlenderRaw::TemplateBlenderRaw"; }

int TemplateBlenderRaw::blendImage(cv::InputArray src, cv::OutputArray dst) {
    const auto start = std::chrono::steady_clock::now();
    if (!src.isMat() || !dst.isMat()) {
        LLOG(ERROR) << "vel::TemplateBlenderRaw::blendImage: needs one mosaic and one output image";
        return -1;
    }
    const cv::Mat input = src.getMat();
    cv::Mat& output = dst.getMatRef();
    if (input.type() != CV_16UC1 || input.rows < 4 || input.cols < 4 || output.type() != CV_16UC1 || output.rows < 2 ||
        output.cols < 2 || output.rows % 2 != 0 || output.cols % 2 != 0) {
        LLOG(ERROR) << "vel::TemplateBlenderRaw::blendImage: needs a 16-bit mosaic of at least 4 x 4 and a 16-bit "
                       "output with even, non-zero sides";
        return -1;
    }
    if (!ready) {
        LLOG(ERROR) << "vel::TemplateBlenderRaw::blendImage: blender not set up, nothing blended";
        return -1;
    }
    cv::Mat planeA, green, planeB;
    // Cannot be refused here, since the checks above already demand the type and size it needs.
    splitRawWithFixBadPixels(input, planeA, green, planeB, cfaPattern, 1.6f);
    green = sideBySide(green);
    planeB = sideBySide(planeB);
    planeA = sideBySide(planeA);
    cv::Mat blendedB(output.rows / 2, output.cols / 2, output.type(), cv::Scalar::all(0));
    cv::Mat blendedA(output.rows / 2, output.cols / 2, output.type(), cv::Scalar::all(0));
    blendPlane(green, output, 0);
    blendPlane(planeB, blendedB, 0);
    blendPlane(planeA, blendedA, 0);
    // Green is already in output, so this step just replaces the samples at colour sites with
    // those of the two half-size planes.
    mergeRaw(blendedA, output, blendedB, output, cfaPattern);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::cout << "vel::TemplateBlenderRaw::blendImage"
              << " time:" << elapsed.count() << std::endl;
    return status.load();
}

}  // namespace vel
