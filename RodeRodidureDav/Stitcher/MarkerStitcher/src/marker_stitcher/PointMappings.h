#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "marker_stitcher/MarkerView.h"

namespace vel {

// Point lists carried between a marker view's image (W x H pixels, scale s, rotation V), a lens's
// fisheye image, the unit sphere and the equirectangular panorama. Each output list gets one
// entry per input entry, in order. `extraAngle` turns about Z (degrees). Nothing is validated: a
// ray at right angles to a view's axis gives an infinite or undefined view point.

void mapViewToFisheye(std::vector<cv::Point2f>& out, const std::vector<cv::Point2f>& in, const MarkerLensParams& lens,
                      const MarkerLensRotation& angles, const Mat3f& viewRotation, int width, int height, float scale,
                      float extraAngle);
void mapFisheyeToView(std::vector<cv::Point2f>& out, const std::vector<cv::Point2f>& in, const MarkerLensParams& lens,
                      const MarkerLensRotation& angles, const Mat3f& viewRotation, int width, int height, float scale,
                      float extraAngle);
void mapFisheyeToSphere(std::vector<cv::Vec3f>& out, const std::vector<cv::Point2f>& in, const MarkerLensParams& lens,
                        const MarkerLensRotation& angles, float extraAngle);
// Points of a 2048 x 1024 panorama.
void mapFisheyeToPanorama(std::vector<cv::Point2f>& out, const std::vector<cv::Point2f>& in,
                          const MarkerLensParams& lens, const MarkerLensRotation& angles);
// Points of a panorama of the lens record's panorama size.
void mapPanoramaToFisheye(std::vector<cv::Point2f>& out, const std::vector<cv::Point2f>& in,
                          const MarkerLensParams& lens, const MarkerLensRotation& angles);
void mapDirectionsToFisheye(std::vector<cv::Point2f>& out, const std::vector<cv::Vec3f>& in,
                            const MarkerLensParams& lens, const MarkerLensRotation& angles, float extraAngle);
// Unit vectors in the lens frame.
void mapViewToDirections(std::vector<cv::Vec3f>& out, const std::vector<cv::Point2f>& in,
                         const MarkerLensRotation& angles, const Mat3f& viewRotation, int width, int height,
                         float scale, float extraAngle);
void mapDirectionsToView(std::vector<cv::Point2f>& out, const std::vector<cv::Vec3f>& in,
                         const MarkerLensRotation& angles, const Mat3f& viewRotation, int width, int height,
                         float scale, float extraAngle);

}  // namespace vel
