#pragma once

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

namespace vel {

// Rotations of a row-major 3x3 float matrix: m ← m · R(angle about the axis), the angle in
// degrees. Applied in turn to the identity, Y(a), Z(b), X(c) give Ry(a)·Rz(b)·Rx(c).
// m ← m · r for row-major 3x3 float matrices, in float.
void multiplyMat3(float* m, const float* r);
void rotateMatX(float angleDegrees, float* m);
void rotateMatY(float angleDegrees, float* m);
void rotateMatZ(float angleDegrees, float* m);

// Largest of the four bytes around `point` in a one-channel 8-bit image, the point clamped to the
// image (a coordinate that is not finite reads index 0). An empty image writes nothing.
void sampleMax4U8(const cv::Mat& image, const cv::Point2f& point, uint8_t* out);

// Unit ray of a fisheye pixel (lens model of the lens type, circle centre and radius in pixels),
// turned by a 3x3 CV_32F rotation (another matrix counts as the identity).
cv::Point3f fisheyePixelToRay(const cv::Point2f& pixel, float centreX, float centreY, float radius,
                              const cv::Mat& rotation, float fovDegrees, int lensType);
// Pixel of a ray given in the lens's own frame.
cv::Point2f fisheyeRayToPixel(const cv::Point3f& ray, float centreX, float centreY, float radius, float fovDegrees,
                              int lensType);

// Bilinear samples that wrap around on both axes: a coordinate is brought into [0, w) (or [0, h))
// by its remainder, the right neighbour of the last column is column 0 and the row below the
// last row is row 0. A coordinate that is not finite reads index 0. Images are interleaved and
// tightly packed; pixel centres sit on whole coordinates. Nothing is written for an empty size.
void sampleBilinearWrap(const float* image, float x, float y, float* out, int w, int h, int channels);
void sampleBilinearWrapU8(const uint8_t* image, float x, float y, float* out, int w, int h, int channels);
// Writes min(count, channels) values of a `channels`-channel image.
void sampleBilinearWrapU8N(const uint8_t* image, float x, float y, float* out, int w, int h, int channels, int count);
// As above, each weighted sum truncated to a byte.
void sampleBilinearWrapU8ToU8(const uint8_t* image, float x, float y, uint8_t* out, int w, int h, int channels,
                              int count);
// Through a two-channel remap table first: the table is sampled at (x, y); with `normalised` 1
// its values are fractions of (imageWidth - 1, imageHeight - 1).
void sampleViaMapU8(const uint8_t* image, const float* map, float x, float y, float* out, int imageWidth,
                    int imageHeight, int mapWidth, int mapHeight, int channels, int normalised);
void sampleViaMapU8N(const uint8_t* image, const float* map, float x, float y, float* out, int imageWidth,
                     int imageHeight, int mapWidth, int mapHeight, int channels, int count, int normalised);
void sampleViaMapU8ToU8(const uint8_t* image, const float* map, float x, float y, uint8_t* out, int imageWidth,
                        int imageHeight, int mapWidth, int mapHeight, int channels, int count, int normalised);

// out(x, y) = mapB sampled at mapA(x, y); mapA and out are width x height, mapB widthB x heightB.
void composeMapWrap(const float* mapA, const float* mapB, float* out, int width, int height, int widthB, int heightB);
std::unique_ptr<float[]> composeMapWrapNew(const float* mapA, const float* mapB, int width, int height, int widthB,
                                           int heightB);

// A one-channel float image sampled at every table position, rows top first.
void remapWrapF32(const float* image, float* out, const float* map, int imageWidth, int imageHeight, int mapWidth,
                  int mapHeight);
std::unique_ptr<float[]> remapWrapF32New(const float* image, const float* map, int imageWidth, int imageHeight,
                                         int mapWidth, int mapHeight);

// An 8-bit image remapped through a table (mapWidth x mapHeight pixels of `channels` bytes,
// each value rounded to nearest), its rows split over six parallel tasks.
void remapWrapU8Parallel(const uint8_t* image, const float* map, uint8_t* out, int imageWidth, int imageHeight,
                         int mapWidth, int mapHeight, int channels, int normalised);
std::unique_ptr<uint8_t[]> remapWrapU8ParallelNew(const uint8_t* image, const float* map, int imageWidth,
                                                  int imageHeight, int mapWidth, int mapHeight, int channels,
                                                  int normalised);
// An output of `outputChannels` bytes per pixel; image and output pixels are both read and written
// with the smaller of the two channel counts as their stride.
std::unique_ptr<uint8_t[]> remapWrapU8ParallelNNew(const uint8_t* image, const float* map, int imageWidth,
                                                   int imageHeight, int mapWidth, int mapHeight, int imageChannels,
                                                   int outputChannels, int normalised);

namespace detail {
// Row bands [first, last) of the parallel remap: five of mapHeight / 6 rows, the sixth the rest.
struct RowBand {
    int first;
    int last;
};
void remapBands(int mapHeight, RowBand bands[6]);
}  // namespace detail

}  // namespace vel
