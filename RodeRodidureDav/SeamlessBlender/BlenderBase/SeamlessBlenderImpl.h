#pragma once

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "BlenderBase/SeamlessBlenderCommon.h"
#include "BlenderBase/TemplateBlenderImpl.h"

namespace vel {

// The CPU seamless blender. An owned template blender remaps and blends both fisheye images; this
// class keeps that blender's fisheye map up to date frame by frame. It unrolls the band around
// the seam circle into a strip seen once by each lens, measures the lenses' disagreement there
// with dense optical flow, and rewrites both lenses' maps inside the blend band so that each lens
// follows the other in proportion to the other's weight. Needs an offset of exactly two lenses.
class SeamlessBlenderImpl : public SeamlessBlenderCommon<TemplateBlenderImpl, cv::Mat> {
public:
    SeamlessBlenderImpl() = default;
    ~SeamlessBlenderImpl() override = default;

    // Takes the map over (shared): two floats, the output width by lens count × output height.
    void setFisheye2SphereMap(cv::InputArray map) override;
    void setLogoImage(cv::InputArray logo) override;
    void setRotationMatrix(cv::InputArray rotation) override;
    // −1 (ERROR line, nothing built) for an offset of other than two lenses, a strip without
    // pixels, or a template blender that refuses the offset.
    int init(const std::string& offsetText) override;
    int blendImageWithNotSetImage(cv::InputArray src, cv::OutputArray dst) override;
    int blendImage(cv::InputArray src, cv::OutputArray dst) override;
    int blendFrame(cv::InputArray src, cv::OutputArray dst) override;

    // The source is a list of planes whose first is the 8-bit one-channel picture of both lenses
    // side by side (or that picture alone); 0, or −1 when it cannot be matched.
    int matchImage(cv::InputArray src, cv::Mat& map, bool history) override;

    // Seam geometry.
    void fillStripMapLens0(cv::Mat& stripToPano, int threads) const;
    void fillStripMapLens1(cv::Mat& stripToPano, int threads) const;
    void computeLeftAlpha(cv::Mat& alpha, int lensIndex, int threads) const;
    void fillStripCoordinates(int threads);
    // Blends the strip's first 40 degrees with the same directions one turn later.
    void wrapFlowEnds(cv::Mat& flow) const;
    void warpSphereMapLens0(int threads);
    void warpSphereMapLens1(int threads);
    void buildSeamMaps();
    void refreshSphereMaps();

protected:
    // The source as a list of planes: a list as it is, a single image as a list of one.
    static std::vector<cv::Mat> planesOf(cv::InputArray src);
    // Rotation from lens `lens`'s strip frame to the sphere (row-major 3 × 3).
    void stripRotation(int lens, float* m) const;
    float seamAzimuth(int lens) const;
    void fillStripMap(cv::Mat& stripToPano, int lens, int threads) const;
    void composeStripSampling(const cv::Mat& stripToPano, int lens, cv::Mat& sampling) const;
    // Lens `lens`'s band pixels: rewritten in `map` from `sampling` moved along `flow`.
    void warpSphereMap(int lens, const cv::Mat& flow, const cv::Mat& sampling, cv::Mat& map, int threads);
    // The pixels of the band (alpha strictly between 0 and 1) of each lens, row by row, so that
    // a frame's warp visits nothing else.
    void listBandPixels();

    struct BandPixel {
        int column;
        float follow;     // 1 − the lens's alpha: how far the pixel follows the flow
        cv::Vec2f strip;  // its position in the seam strip
    };
    struct BandList {
        std::vector<BandPixel> pixels;
        std::vector<size_t> rowStart;  // pixels of row i: [rowStart[i], rowStart[i + 1])
    };
    BandList bandPixels[2];

    cv::Mat directionMap;
    cv::Mat stripCoordinates;
    cv::Mat stripSamplingLens0, stripSamplingLens1;
};

}  // namespace vel
