#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/Geometry.h"
#include "calibration/LensOffset.h"
#include "marker_stitcher/MarkerView.h"

namespace vel {

// M ← M · R(angle about the axis), angle in degrees taken modulo 360 and turned into radians in
// double precision (calibration's rotateMatX/Y/Z convert in float); the product is
// multiplyMat3's (calibration/Geometry.h).
void rotateMatXd(float angleDegrees, float* m);
void rotateMatYd(float angleDegrees, float* m);
void rotateMatZd(float angleDegrees, float* m);

// Planes (a, b, c, d): the points with a·x + b·y + c·z + d = 0. Single precision; a plane
// parallel to the solved axis or containing the ray gives infinity or NaN unchecked.
void planeFromPoints(const float* p0, const float* p1, const float* p2, float* plane);
void planeSolveX(float& x, float y, float z, const float* plane);
float planeValue(float x, float y, float z, const float* plane);
// Moves the point along its ray from the origin onto the plane.
void scaleOntoPlane(float& x, float& y, float& z, const float* plane);

// Fisheye pixel of lens (params, rotation) for every pixel of a marker view (Wv x Hv, scale s,
// view rotation V, extra turn e about Z), (0, 0) where the lens does not show it or the position
// leaves [0, W − 1) x [0, H − 1).
std::unique_ptr<float[]> buildViewToFisheyeMap(const MarkerLensParams& lens, const MarkerLensRotation& angles,
                                               int viewWidth, int viewHeight, float scale, const Mat3f& viewRotation,
                                               float extraAngle);

// Fisheye position of every cell of a window of an equirectangular grid (gridWidth x gridHeight,
// polar angle 0 on row 0) for a lens turned by `rotation`, scaled to an output of
// outputWidth x outputHeight; with `normalise` 1 divided by (outputWidth − 1, outputHeight − 1)
// and the grid reaching both poles and the full turn. Window width or height 0 means the whole
// grid; fovOverride 0 reads the lens table. Cells the lens does not show hold (0, 0).
void buildSphereToFisheyeMap(float* out, float centreX, float centreY, float radius, int width, int height,
                             int outputWidth, int outputHeight, int gridWidth, int gridHeight, int lensType,
                             const float* rotation, int windowX, int windowY, int windowWidth, int windowHeight,
                             float unused, float fovOverride, int normalise);

// Normalised fisheye position (x / W, y / H), clamped into [0, (W − 1) / W] x [0, (H − 1) / H],
// of every direction (CV_32FC3) turned by `rotation` (3 x 3 CV_32F); (0, 0) outside the field of
// view. Eight row bands on their own threads. A call with mismatched matrices logs a warning and
// writes nothing.
void buildDirectionToFisheyeMap(cv::Mat& map, const cv::Mat& directions, float centreX, float centreY, float radius,
                                int lensType, int width, int height, int cols, int rows, const cv::Mat& rotation);

// Bilinear remap of a packed 8-bit image (channels interleaved) through a map of
// dstWidth x dstHeight positions, values rounded to nearest; with `normalised` 1 the positions
// are fractions of the source width and height. A negative position leaves the pixel 0; the
// right and lower neighbours are held inside the source. Eight row bands run as tasks.
void processInEightBands(const uint8_t* src, uint8_t* dst, const float* map, int srcWidth, int srcHeight, int dstWidth,
                         int dstHeight, int channels, int normalised);

// Lens `lens`'s view of the band of the sphere around the seam: `width` columns over the full
// turn and ⌊(90 − latitude)·width/180⌋ rows of an equirectangular grid of width x width/2 cells,
// starting at the latitude rounded down to a whole row. dst is replaced.
void renderLatitudeBand(const LensOffset& offset, const cv::Mat& src, cv::Mat& dst, int lens,
                        const std::vector<float>& radiusTable, float tableStep, int width, float latitude);

}  // namespace vel
