// Finds the lens circles (centre and radius) of dual-fisheye frames, one per search region, on
// worker threads of its own. Configure first (padding mode, lens information, radius range,
// acceptance, seed, regions), then hand in frames or image paths, then ask for the result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vel {

class CircleFinderImpl;

class CircleFinder {
public:
    CircleFinder();
    // Returns once every frame and path handed in has been processed.
    ~CircleFinder();
    CircleFinder(const CircleFinder&) = delete;
    CircleFinder& operator=(const CircleFinder&) = delete;

    // 1: each frame is the lower half of a picture twice its height.
    void setPaddingMode(int mode);
    // Lens type = low byte of lensTypeCode; sets the radius range for the frame size.
    void setLensInfo(int width, int height, int lensTypeCode, int offsetCode);
    void setRadiusRange(float minimum, float maximum);
    void setStrictAcceptance(bool strict);
    // Makes the random circle search repeatable; without it each search seeds from the clock.
    void setRandomSeed(uint32_t seed);
    // x, y, width and height as fractions of the frame.
    void addSearchRegion(float x, float y, float width, float height);

    // Gray, BGR or BGRA frames (by channel count); other channel counts are ignored.
    void addImage(const cv::Mat& frame);
    // Tightly packed pixels: format 1 gray, 2 RGB, 3 BGR, 4 RGBA, 5 BGRA; others are ignored.
    void addImageData(const uint8_t* data, int width, int height, int format);
    void addImageFile(const std::string& path);

    // Waits for all queued work, then gives per region the most frequent centre x, centre y and
    // radius over the frames processed since the last call. 0, or -1 on failure.
    int getResult(std::vector<float>& x, std::vector<float>& y, std::vector<float>& radius);

private:
    std::unique_ptr<CircleFinderImpl> impl_;
};

}  // namespace vel
