#pragma once

#include <opencv2/core.hpp>

namespace vel {

// The equirectangular position (x in (0, W], y in [0, H − 1]) of unit direction d turned by the
// row-major 3 × 3 float rotation r: the inverse of the blender's direction map, so that with
// r = Ry(+90°) the seam between the lenses (the meridians at a quarter and three quarters of the
// width) becomes the middle row.
cv::Vec2f turnedPanoramaPosition(const cv::Vec3f& d, const float* r, int width, int height);

// map (CV_32FC2, allocated) = turnedPanoramaPosition of every pixel of the direction map
// (CV_32FC3 of the map's size), on `threads` bands of ⌈rows / threads⌉ rows.
void fillRotationMap(cv::Mat& map, const cv::Mat& directions, const cv::Mat& rotation, int threads);

// A 3 × 3 CV_32F rotation about Y by `degrees`.
cv::Mat rotationAboutY(float degrees);

}  // namespace vel
