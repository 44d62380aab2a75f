// The circle finder's work: frame queues and worker threads, the detection of one lens circle in
// one search region, the lens-edge polarity filters and the random circle search with its
// robust refinement. CircleFinder is the public face; the static steps are open for tests.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

namespace vel {

class CircleFinderImpl {
public:
    CircleFinderImpl();
    ~CircleFinderImpl();
    CircleFinderImpl(const CircleFinderImpl&) = delete;
    CircleFinderImpl& operator=(const CircleFinderImpl&) = delete;

    void setPaddingMode(int mode) { paddingMode_ = mode; }
    void setLensInfo(int width, int height, int lensTypeCode, int offsetCode);
    void setRadiusRange(float minimum, float maximum);
    void setStrictAcceptance(bool strict) { strictAcceptance_ = strict; }
    void setRandomSeed(uint32_t seed) { seed_ = seed; }
    void addSearchRegion(float x, float y, float width, float height);
    void addImage(const cv::Mat& frame);
    void addImageData(const uint8_t* data, int width, int height, int format);
    void addImageFile(const std::string& path);
    int getResult(std::vector<float>& x, std::vector<float>& y, std::vector<float>& radius);

    int lensType() const { return lensType_; }
    int offsetCode() const { return offsetCode_; }
    float minRadius() const { return minRadius_; }
    float maxRadius() const { return maxRadius_; }

    // Detection of the lens circle in search region `index` of a one-channel 8-bit frame; writes
    // x, y, radius (frame pixels) into `slot`, radius 0 when no circle is accepted.
    void find(const cv::Mat& frame, float slot[3], int index) const;

    // The most frequent value; among equally frequent ones the largest; zeros end the count.
    static float findBestValue(std::vector<float> values);

    // Ring of the scaled region image where the rim is expected for the lens type.
    struct Ring {
        int h = 0;
        float p = 0;
        float q = 0;
        float minRadius = 0;  // frame pixels, for this search
        float maxRadius = 0;
    };
    Ring ringFor(int regionCols, int regionRows, bool wider, float regionX) const;
    static cv::Mat ringMask(int cols, int rows, const Ring& ring);
    // Otsu's threshold of the pixels under a non-zero mask (all pixels for an empty mask).
    static int otsuThreshold(const cv::Mat& image, const cv::Mat& mask);

    // Polarity filters: keep the edge pixels inside the mask whose brightness rises inward.
    static void filterEdges(const cv::Mat& region, cv::Mat& edges, const cv::Mat& mask);
    static void filterEdgesStrictRun(const cv::Mat& region, cv::Mat& edges, const cv::Mat& mask);
    static void filterEdgesLongRun(const cv::Mat& region, cv::Mat& edges, const cv::Mat& mask);
    // Clears an edge pixel when another lies 3 to 11 pixels further inward in its row or column.
    static void keepInnerEdges(const cv::Mat& region, cv::Mat& edges);

    // Measures offered beside the detection.
    void radialGradient(const cv::Mat& region, cv::Mat& out, const cv::Mat& mask, int direction) const;
    static void suppressNonMaxima(const cv::Mat& gradient, cv::Mat& out, double threshold, const cv::Mat& mask,
                                  int direction);
    static void thresholdAndSuppress(const cv::Mat& gradient, cv::Mat& out, double threshold, const cv::Mat& mask,
                                     int direction);
    static void collectRisingPoints(const cv::Mat& image, std::vector<cv::Point>& points);
    static void polarityMap(const cv::Mat& region, cv::Mat& out, const cv::Mat& mask);

    // Random three-point search for the circle with the most rim points; 0, 0, 0 when none is
    // accepted. Sizes of the scaled region image; radius bounds in its pixels.
    void findCenter(const std::vector<cv::Point2f>& points, float& x, float& y, float& radius, int cols, int rows,
                    float minRadius, float maxRadius) const;
    static void findCenter(const std::vector<cv::Point2f>& points, float& x, float& y, float& radius, int cols,
                           int rows, float minRadius, float maxRadius, bool strict, uint32_t seed);
    // 1 and the rounded circle through the points, 0 when they are collinear.
    static int circleFromThreePoints(float x1, float y1, float x2, float y2, float x3, float y3, int& radius,
                                     int& centerX, int& centerY);
    // Moves a circle found at the search's scale onto the rim of the full-size frame: the rim
    // crossing along rays from its centre, `reach` pixels either side of its radius, and a robust
    // fit to them (continuous coordinates). A circle with too few clear crossings stays as it is.
    static void refineAtFullSize(const cv::Mat& frame, float slot[3], float reach);
    static void refineCircle(const std::vector<cv::Point2f>& points, double& radius, double& centerX, double& centerY);
    static void weightCircleResiduals(const std::vector<cv::Point2f>& points, double radius, double centerX,
                                      double centerY, cv::Mat& jacobian, cv::Mat& residuals);

private:
    void findThread();
    void processFrame(const cv::Mat& frame);
    void queueImage(cv::Mat gray);
    uint32_t nextSeed() const;

    bool strictAcceptance_ = true;
    int lensType_ = 2;
    int offsetCode_ = 4;
    std::list<cv::Mat> images_;
    std::list<std::string> paths_;
    float minRadius_ = 700.0f;
    float maxRadius_ = 740.0f;
    int minOuterBrightness_ = 10;
    std::vector<cv::Vec4f> regions_;
    int targetSize_ = 400;
    std::vector<std::vector<float>> xValues_;
    std::vector<std::vector<float>> yValues_;
    std::vector<std::vector<float>> radiusValues_;
    std::atomic<bool> running_{true};
    std::atomic<int> workerCount_{2};
    std::atomic<int> busy_{0};
    std::mutex mutex_;
    std::condition_variable workArrived_;
    std::vector<std::thread> workers_;
    int paddingMode_ = 0;
    std::optional<uint32_t> seed_;
};

}  // namespace vel
