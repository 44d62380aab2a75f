#pragma once

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "BlenderBase/TemplateBlenderBase.h"
#include "BlenderBase/SeamFinder.h"
#include "color_adjustment/ColorAdjust.h"
#include "color_adjustment/ColorAdjustment.h"

namespace vel {

// The CPU template blender. setup builds, once, over an equirectangular template of the panorama
// size (W × H): the unit direction of every template pixel, each lens's fisheye map (normalised
// positions in the input frame), the lens alphas with their blend band across the seam, the lens
// mask and, for the stereo panorama, its fade weight. A blend then only samples: every output
// pixel is mapped onto the template and mixes the lenses whose alpha is above 0 there. Outputs
// may have any size; the caller allocates them and they are written in place.
class TemplateBlenderImpl : public TemplateBlenderBase {
public:
    TemplateBlenderImpl() = default;
    ~TemplateBlenderImpl() override = default;

    int setColorAdjustment(bool on) override;  // the CPU blender takes it for codes 0 and 13 only
    // A 3 × 3 float matrix, shared, not copied; an empty one clears the rotation, any other is
    // refused with an ERROR line.
    void setRotation(cv::InputArray rotation) override;
    int setup(const std::string& offsetText) override;
    void setAlpha(cv::InputArray alphas) override;
    void setFisheye2SphereMap(cv::InputArray map) override;
    // One plane, or a list of planes blended into the same number of caller-allocated outputs
    // (plane i with logo entry i). Returns the status word, or −1 when nothing could be blended.
    int blendImage(cv::InputArray src, cv::OutputArray dst) override;
    void getLeftAlpha(cv::OutputArray alpha) override;
    void getRightAlpha(cv::OutputArray alpha) override;
    void getLeftMap(cv::OutputArray map) override;
    void getRightMap(cv::OutputArray map) override;
    void getColorGainMap(cv::OutputArray map) override;
    void getLeftColorGainMap(cv::OutputArray map) override;
    void getRightColorGainMap(cv::OutputArray map) override;

    // Keeps entry i of both lists (shared pixels): logo plane i and its 8-bit alpha.
    void storeLogoImages(cv::InputArrayOfArrays logos, cv::InputArrayOfArrays alphas);
    // Keeps the planes (shared) with masks of their own: 255 for 8-bit planes of 1 to 3 channels,
    // the fourth channel of 8-bit 4-channel ones, empty for any other.
    void storeLogoImagesFromChannels(cv::InputArrayOfArrays logos);
    // Blends one plane holding both lens images into `output` (its size and type decide the
    // sampling); the logo is entry `planeIndex` when one is stored. Returns 0, or −1 when the
    // plane or output is refused.
    int blendPlane(const cv::Mat& input, cv::Mat& output, int planeIndex);
    void spherePoints(cv::Mat& out) const { out = directionMap; }
    void fisheye2SphereMap(cv::Mat& out) const { out = fisheyeMap; }
    void alphaMap(cv::Mat& out) const { out = alphas; }

    // Template geometry.
    void buildGeometry(int panoMode);
    void computeAlphas(int panoMode, float width);
    void computeSeamAlpha(cv::Mat& out, float width, int lensPosition, int threads);
    void buildLensMask(const std::vector<cv::Mat>& alphaBlocks, cv::Mat& mask, int threads);
    void buildStereoWeight();
    void rebuild(int panoMode);
    // (θ, φ) of every template pixel, two floats, on 6 threads.
    void buildSphereAngles(cv::Mat& out) const;
    // An angle matrix of buildSphereAngles sampled at (x, y), columns wrapping; across the right
    // edge φ of column 0 is taken 2π lower, so it continues from the last column.
    static cv::Vec2f sampleMapWrapXChecked(const cv::Mat& angles, float x, float y);
    // The OR of the lens-mask bytes that a bilinear sample at (x, y) touches (columns wrap).
    uint8_t lensMaskAt(float x, float y) const;
    void rotatePanoPosition(float& x, float& y) const;
    static void cubeToPano(float column, float row, float& x, float& y, int faceSize, int width, int height,
                           const cv::Mat& rotation);

    // Blend variants. Each checks the output type, splits the output rows into n bands (⌊rows/n⌋
    // each, the last the rest) on threads of their own and returns 0. The equirectangular and
    // stereo tasks stop before their next row once the status word is not 0.
    int alphaBlend(const std::vector<cv::Mat>& images, cv::Mat& out, const cv::Mat& map, const cv::Mat& alpha,
                   const cv::Mat& mask, const cv::Mat& directions, const cv::Mat& rotation, int width, int height,
                   int lenses, int threads);
    int alphaBlendLogo(const std::vector<cv::Mat>& images, cv::Mat& out, const cv::Mat& map, const cv::Mat& alpha,
                       const cv::Mat& gains, const cv::Mat& mask, const cv::Mat& directions, const cv::Mat& rotation,
                       const cv::Mat& logo, const cv::Mat& logoAlpha, int width, int height, int lenses, int threads);
    int alphaCubeBlendLogo(const std::vector<cv::Mat>& images, cv::Mat& out, const cv::Mat& map, const cv::Mat& alpha,
                           const cv::Mat& mask, const cv::Mat& directions, const cv::Mat& rotation, const cv::Mat& logo,
                           const cv::Mat& logoAlpha, int width, int height, int lenses, int threads);
    int alphaBlend3d_PanoLeftRight(const std::vector<cv::Mat>& images, cv::Mat& out, const cv::Mat& weight,
                                   const cv::Mat& map, const cv::Mat& directions, const cv::Mat& rotation, int width,
                                   int height, int lenses, int background, int threads);
    int alphaBlend3d(const std::vector<cv::Mat>& images, cv::Mat& out, const cv::Mat& map, const cv::Mat& alpha,
                     const cv::Mat& mask, const cv::Mat& directions, const cv::Mat& rotation, int width, int height,
                     int lenses, int threads, int layoutCode);
    // Each sampled 8-bit value goes through its lens's table (256 entries of 3 bytes) first.
    int alphaBlend(const std::vector<cv::Mat>& images, cv::Mat& out, const cv::Mat& map, const cv::Mat& alpha,
                   const cv::Mat& mask, const std::vector<cv::Vec3b>& table0, const std::vector<cv::Vec3b>& table1,
                   const cv::Mat& directions, const cv::Mat& rotation, int width, int height, int lenses, int threads);

protected:
    // Set-up of the companions: colour adjustment, seam finder and protective-case gains.
    void setupCompanions(int panoMode);

    int colorAdjustmentMode = 1;
    std::shared_ptr<ColorAdjustment> colorAdjuster;
    std::shared_ptr<SeamFinder> seamFinder;
    std::shared_ptr<ColorAdjust> caseColorAdjust;
    std::vector<cv::Mat> logoPlanes;
    std::vector<cv::Mat> logoAlphas;
    cv::Mat rotationMatrix;
    cv::Mat directionMap;
    cv::Mat lensMask;
    cv::Mat alphas;
    cv::Mat leftAlpha, rightAlpha;
    cv::Mat fisheyeMap;
    std::vector<cv::Rect> lensBlocks;
    cv::Mat colorGainMap;
    cv::Mat stereoWeight;
    bool ready = false;  // set by a setup that built the maps

public:
    struct Frame;  // what the blend tasks read

private:
    Frame makeFrame(const std::vector<cv::Mat>& images, const cv::Mat& out, const cv::Mat& map, const cv::Mat& alpha,
                    int width, int height, int lenses) const;
};

// Replaces the second float y of every element of a two-float matrix by 1 − y.
void invertSecondChannel(cv::Mat& map);

}  // namespace vel
