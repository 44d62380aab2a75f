#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "calibration/LensOffset.h"

namespace vel {

// Turns one fisheye lens image into an equirectangular view of a window of the sphere: polar
// angles (from the pole, degrees) latitudeMin .. latitudeMax and longitudes longitudeMin ..
// longitudeMax, each direction turned by an optional rotation before it meets the lens. Rows are
// split into threadCount bands, one thread each, joined before a call returns.
class BandSampler {
public:
    BandSampler();
    ~BandSampler();

    void setThreadCount(int count);  // below 1 runs one band
    void setLatitudeRange(float a, float b);
    void setLongitudeRange(float a, float b);
    // Kept as a one-channel float matrix: float data is shared, other types converted. Anything
    // but nine values means no rotation.
    void setRotation(const cv::Mat& rotation);
    void setOffset(const LensOffset& offset);
    void setOffsetText(const std::string& text);

    // Fills dst (already sized, src's type: 8-bit, 1 or 3 channels) from lens `lens` of src. The
    // radius table holds the lens polynomial every `tableStep` degrees from 0. Pixels outside the
    // lens image, beyond half the field of view plus 10 degrees or past the table stay 0; any
    // other source type leaves dst all 0. A longitude maximum of 0 becomes 360.
    void sampleBand(const cv::Mat& src, cv::Mat& dst, int lens, const std::vector<float>& radiusTable, float tableStep);
    // The same window as a CV_32FC2 map of normalised lens positions, (0, 0) where not shown.
    void buildBandMap(cv::Mat& map, int lens);
    // A polar view around the lens axis, the angle growing linearly from the view centre.
    void buildPolarMap(cv::Mat& map, int lens);

    float latitudeMin() const { return latitudeMin_; }
    float latitudeMax() const { return latitudeMax_; }
    float longitudeMin() const { return longitudeMin_; }
    float longitudeMax() const { return longitudeMax_; }
    const std::string& offsetText() const { return offsetText_; }

private:
    struct Lens;
    struct Window;
    bool readLens(int lens, Lens& out) const;
    bool window(int cols, Window& out);
    bool rotateAndNormalise(float& x, float& y, float& z) const;
    // The normalised lens position of a direction by the lens polynomial, written only when the
    // lens shows it inside its image.
    void mapDirection(const Lens& l, float x, float y, float z, cv::Vec2f& out) const;

    std::string offsetText_;
    LensOffset offset_;
    int threadCount_ = 8;
    float latitudeMin_ = 0;
    float latitudeMax_ = 0;
    float longitudeMin_ = 0;
    float longitudeMax_ = 0;
    cv::Mat rotation_;
};

}  // namespace vel
