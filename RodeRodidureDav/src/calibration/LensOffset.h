#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

namespace vel {

// Cuts a text at every character of `delimiters`; empty pieces are kept, so "a__b" gives three
// tokens and an empty text gives one empty token.
std::vector<std::string> splitOffsetText(const std::string& text, const std::string& delimiters);

// The parsed lens offset: per lens the image circle, rotation angles, image size, lens-type code
// and pixel scale, plus the offset code of the rig. Three text forms, all joined by "_":
//   two lenses:    2_{r_cx_cy_yaw_pitch_roll}x2_width_height_(code<<8 | lensType0)
//   nine values:   N_{r_cx_cy_yaw_pitch_roll_width_height_lensType}xN_code
//   twelve values: N_{nine values_e0_e1_e2}xN_code
// A plain value: copy it to hand it to another thread. Getters return 1 and fill their outputs;
// a per-lens getter with an index outside 0 .. N-1 leaves its outputs alone and returns 0.
// Values that an array lacks (after setLensCount grew N) read as 0.
class LensOffset {
public:
    using Extra = std::array<float, 3>;

    LensOffset() = default;

    // Stores and parses the text, then resets every lens's scale to 1.
    void setOffset(const std::string& text);
    // Reads the stored text into the fields. A count below 0 or above the number of tokens reads
    // as 0 lenses; missing and empty tokens read as 0.
    void parse();
    int toString(std::string& out);
    // Writes only the lenses whose flag is non-zero (every lens when the flags do not number N).
    int toStringSelected(std::string& out, const std::vector<int>& selection);
    // Scale of each lens from a new image size of the same aspect ratio; 0 otherwise.
    void setScaleFromSizes(std::vector<int> newWidths, std::vector<int> newHeights);

    void setLensCount(int n);
    int getLensCount(int& n) const;
    void setOffsetCode(int code);
    int getOffsetCode(int& code) const;

    void setLensTypes(std::vector<int> types);
    int getLensTypes(std::vector<int>& types) const;
    int getLensType(int& type, int index) const;

    void setImageSizes(std::vector<int> widths, std::vector<int> heights);
    int getImageSizes(std::vector<int>& widths, std::vector<int>& heights) const;
    int getImageSize(int& width, int& height, int index) const;

    void setLensCircles(std::vector<float> centreX, std::vector<float> centreY, std::vector<float> radius);
    int getScaledLensCircles(std::vector<float>& centreX, std::vector<float>& centreY,
                             std::vector<float>& radius) const;
    int getScaledLensCircle(float& centreX, float& centreY, float& radius, int index) const;

    void setLensRotations(std::vector<float> roll, std::vector<float> pitch, std::vector<float> yaw);
    int getLensRotations(std::vector<float>& roll, std::vector<float>& pitch, std::vector<float>& yaw) const;
    int getLensRotation(float& roll, float& pitch, float& yaw, int index) const;

    void setExtraParams(const std::vector<Extra>& extras);
    int getExtraParams(std::vector<Extra>& extras) const;
    int getExtraParam(Extra& extra, int index) const;

    // The offset as a pinhole-plus-fisheye camera per lens (3x3 CV_32F matrices).
    int getNormalizedPolynomial(std::vector<float>& polynomial, int index) const;
    int getNormalizedPolynomials(std::vector<std::vector<float>>& polynomials) const;
    int getFocalLength(float& focal, int index) const;
    int getFocalLengths(std::vector<float>& focals) const;
    int getCameraMatrix(cv::Mat& matrix, int index) const;
    int getCameraMatrices(std::vector<cv::Mat>& matrices) const;
    // Rotation of lens i relative to lens 0; the identity for lens 0.
    int getRelativeRotation(cv::Mat& matrix, int index) const;
    int getRelativeRotations(std::vector<cv::Mat>& matrices) const;
    // Even-power distortion 1, k1 .. k4 fitted to the lens type's polynomial.
    int getFisheyeDistortion(std::vector<float>& distortion, int index) const;
    int getFisheyeDistortions(std::vector<std::vector<float>>& distortions) const;
    void printCameraParams() const;

private:
    int lenses() const { return lensCount_ > 0 ? lensCount_ : 0; }
    bool hasLens(int index) const { return index >= 0 && index < lensCount_; }
    float scaleOf(int index) const;
    // One lens's entry of a per-lens array; 0 and `out` untouched for an index outside the lenses.
    template <class T>
    int lensValue(T& out, const std::vector<T>& values, int index) const;
    // Radius, centre x, centre y, yaw, pitch and roll of one lens from the tokens at `at`.
    void readCircleAndAngles(const std::vector<std::string_view>& tokens, size_t at, size_t lens);
    void parseTwoLenses(const std::vector<std::string_view>& tokens);
    void parseLensBlocks(const std::vector<std::string_view>& tokens, int stride);
    void appendLensBlock(int lens, bool withExtras);
    // A null selection writes every lens.
    void writeText(unsigned count, const std::vector<int>* selected);

    std::string text_;
    int lensCount_ = 0;
    int offsetCode_ = 0;
    std::vector<float> scale_;
    std::vector<int> lensTypes_;
    std::vector<int> widths_, heights_;
    std::vector<float> centreX_, centreY_, radius_;
    std::vector<float> roll_, pitch_, yaw_;
    std::vector<Extra> extras_;
};

}  // namespace vel
