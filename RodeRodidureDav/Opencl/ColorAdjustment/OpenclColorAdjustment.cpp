/*
 * Measures how two lenses differ in colour where they overlap and turns that into gain maps for
 * the blend. The set-up calls turn the alphas and lens maps into the rotated grid through
 * rotateMapPlus90. update() then samples both images there, averages them along the seam, builds
 * the gain ramps and turns them back through rotateMapMinus90. The set-up order matters: the
 * rotation maps come from setSpherePoints(), setMaps() splits its stack by the lens count, and
 * setLensFlag() reads the circles and the lens map stack.
 */
#include "ColorAdjustment/OpenclColorAdjustment.h"

#include <algorithm>

#include "ColorAdjustment/OpenclColorAdjustmentImpl.h"
#include "Dewarp/OpenclDewarp.h"
#include "OpenclLaunch.h"
#include "calibration/Geometry.h"
#include "llog/llog.h"

namespace vel {

namespace {

using opencl::FirstFailure;

// The nine values are read row by row in kernel_getRotMap: r[0] to r[2] weigh x, y and z for the
// first rotated component.
cv::UMat turnAboutY(float degrees) {
    float r[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    rotateMatY(degrees, r);
    return opencl::deviceMatrix(r);
}

}  // namespace

void OpenclColorAdjustment::setLensGeometry(const LensOffset& offset) {
    offset.getScaledLensCircles(circleCentreX, circleCentreY, circleRadius);
    // The kernels address pixels by index: the offset's centre x + 0.5 is pixel x's centre.
    for (float& c : circleCentreX) c -= 0.5f;
    for (float& c : circleCentreY) c -= 0.5f;
    offset.getImageSizes(imageWidths, imageHeights);
    offset.getLensCount(lensCount);
}

int OpenclColorAdjustment::setSpherePoints(const cv::UMat& map) {
    panoWidth = map.cols;
    panoHeight = map.rows;
    sphereMap = map;
    // Zero-filled: a failing kernel leaves a defined map behind.
    rotateMapPlus90 = cv::UMat(map.size(), CV_32FC2, cv::Scalar::all(0));
    rotateMapMinus90 = cv::UMat(map.size(), CV_32FC2, cv::Scalar::all(0));
    // The second map is built even when the first fails; the first failing code is what the caller
    // gets.
    FirstFailure f;
    f << buildRotateMap(rotateMapPlus90, turnAboutY(90.0f));
    f << buildRotateMap(rotateMapMinus90, turnAboutY(-90.0f));
    return f.code;
}

int OpenclColorAdjustment::buildRotateMap(cv::UMat& map, const cv::UMat& rotation) {
    return opencl_color_adjustment::openclGetRotMap(map, sphereMap, rotation);
}

int OpenclColorAdjustment::setAlphas(const std::vector<cv::UMat>& alphas) {
    // Cleared before the check, so that a rejected call leaves update() with fewer than two masks
    // and it returns −1 instead of using old ones.
    rotatedAlphas.clear();
    rotatedMasks.clear();
    gainMaps.clear();
    if (alphas.empty() || alphas[0].empty()) return -1;
    const int n = static_cast<int>(alphas.size());
    const int H = alphas[0].rows, W = alphas[0].cols;
    rotatedAlphas.resize(n);
    // All alphas must have the size of alphas[0], because masks and stack bands are laid out with
    // its H and W. The gains stay 0 until update() writes them.
    gainMapStack = cv::UMat(n * H, W, CV_32FC3, cv::Scalar::all(0));
    FirstFailure f;
    for (int a = 0; a < n; ++a) {
        rotatedAlphas[a] = cv::UMat(alphas[a].size(), CV_32FC1, cv::Scalar::all(0));
        f << opencl_color_adjustment::openclGetImage(alphas[a], rotatedAlphas[a], rotateMapPlus90);
        cv::UMat mask(H, W, CV_8UC1, cv::Scalar::all(0));
        f << opencl_color_adjustment::getMaskFromAlpha(rotatedAlphas[a], mask);
        rotatedMasks.push_back(mask);
        gainMaps.emplace_back(H, W, CV_32FC3, cv::Scalar::all(0));
    }
    return f.code;
}

int OpenclColorAdjustment::setMaps(const cv::UMat& stack) {
    lensMapStack = stack;
    rotatedLensMaps.clear();
    if (lensCount <= 0) return 0;
    const int W = stack.cols, h = stack.rows / lensCount;
    FirstFailure f;
    for (int i = 0; i < lensCount; ++i) {
        // The kernels index bare buffers, so the block is cloned out of the stack rather than
        // passed as a view. A 1024-row stack of two lenses gives blocks of 512 rows.
        const cv::UMat block = stack(cv::Rect(0, i * h, W, h)).clone();
        cv::UMat turned(h, W, stack.type(), cv::Scalar::all(0));
        f << opencl_color_adjustment::openclGetImage(block, turned, rotateMapPlus90);
        rotatedLensMaps.push_back(turned);
    }
    return f.code;
}

int OpenclColorAdjustment::rotateImages(const std::vector<cv::UMat>& images) {
    // Fills the same vector as setMaps(), so whichever ran last decides what update() samples
    // through. The kernel reads floats, so the images must be float with 1 to 3 channels.
    rotatedLensMaps.clear();
    FirstFailure f;
    for (const cv::UMat& image : images) {
        cv::UMat turned(image.size(), image.type(), cv::Scalar::all(0));
        f << opencl_color_adjustment::openclGetImage(image, turned, rotateMapPlus90);
        rotatedLensMaps.push_back(turned);
    }
    return f.code;
}

int OpenclColorAdjustment::setLensFlag(bool on) {
    radialWeighting = on;
    if (!on) return 0;
    const int H = panoHeight, W = panoWidth;
    radialWeights = cv::UMat(2 * H, W, CV_32FC1, cv::Scalar::all(1));
    // Both lenses' circles and a map of two lens blocks are read.
    if (circleCentreX.size() < 2 || circleCentreY.size() < 2 || circleRadius.size() < 2 || imageWidths.empty() ||
        imageHeights.empty() || lensMapStack.rows < 2 * H || lensMapStack.cols != W) {
        LLOG(ERROR) << "setLensFlag: needs two lens circles and a two-lens map of the sphere map's width, "
                       "weights left at 1";
        return -1;
    }
    cv::UMat left(H, W, CV_32FC1, cv::Scalar::all(1)), right(H, W, CV_32FC1, cv::Scalar::all(1));
    // Weights rise only beyond 0.9 of a lens circle's radius. The image size of lens 0 scales the
    // map positions of both lenses.
    const int code = opencl_color_adjustment::openclBGRAlphaCompensate(
        lensMapStack, left, right, imageWidths[0], imageHeights[0], circleCentreX[0], circleCentreY[0], circleRadius[0],
        circleCentreX[1], circleCentreY[1], circleRadius[1], 0.9f);
    left.copyTo(radialWeights(cv::Rect(0, 0, W, H)));
    right.copyTo(radialWeights(cv::Rect(0, H, W, H)));
    return code;
}

void OpenclColorAdjustment::resetGains() {
    gainMapStack.setTo(cv::Scalar::all(1));
    for (cv::UMat& g : gainMaps) g.setTo(cv::Scalar::all(1));
}

int OpenclColorAdjustment::update(const std::vector<cv::UMat>& images) {
    if (images.size() < 2 || rotatedMasks.size() < 2 || rotatedLensMaps.size() < 2 || gainMaps.size() < 2) {
        LLOG(ERROR) << "update: needs the set-up of two lenses and two images, gains left at 1";
        // Before setAlphas() has allocated the stack there are no gains to reset.
        if (!gainMapStack.empty()) resetGains();
        return -1;
    }
    const int code = compensateOnDevice(images);
    if (code != 0) resetGains();
    return code;
}

int OpenclColorAdjustment::compensateOnDevice(const std::vector<cv::UMat>& images) {
    const int W = rotatedMasks[0].cols, H = rotatedMasks[0].rows;
    cv::UMat overlap;
    // 8-bit multiplication saturates: 255 · 255 stays 255 and anything times 0 is 0, so the
    // product is the intersection of both masks.
    cv::multiply(rotatedMasks[0], rotatedMasks[1], overlap, 1.0);
    FirstFailure f;
    cv::UMat lens[2];
    for (int i = 0; i < 2; ++i) {
        lens[i] = cv::UMat(H, W, images[0].type(), cv::Scalar::all(0));
        // The lens maps hold x / width, as the template blend reads them; the normalised read takes
        // x · (width − 1), so the map is stretched to match.
        const double cols = images[i].cols, rows = images[i].rows;
        cv::UMat at;
        // Column 960 of a 1920-wide image is stored as 0.5; stretched to 960 / 1919 it reads back
        // as column 960. The max keeps a one-pixel side from dividing by 0.
        cv::multiply(rotatedLensMaps[i], cv::Scalar(cols / std::max(cols - 1.0, 1.0), rows / std::max(rows - 1.0, 1.0)),
                     at);
        f << opencl_vel::mapMaskImageNorm(images[i], lens[i], at, overlap, 0);
    }
    if (f.code != 0) return f.code;
    cv::UMat meanL(W, 1, CV_32FC3, cv::Scalar::all(0)), meanR(W, 1, CV_32FC3, cv::Scalar::all(0));
    cv::UMat t0, t1, tOverlap;
    // getMean() averages per row, but a mean per column of the rotated grid is needed, across the
    // seam. Transposed, each column becomes a row, hence mean vectors of W rows.
    cv::transpose(lens[0], t0);
    cv::transpose(lens[1], t1);
    cv::transpose(overlap, tOverlap);
    f << opencl_color_adjustment::getMean(t0, t1, tOverlap, meanL, meanR, 0, 0);
    // Bands 0 and 1 are overwritten in full below; bands of further lenses keep 1.
    gainMapStack.setTo(cv::Scalar::all(1));
    f << opencl_color_adjustment::getBGRAlpha(meanL, meanR, gainMapStack, 0, 1, W, H);
    if (f.code != 0) return f.code;
    for (int i = 0; i < 2; ++i) {
        const cv::UMat band = gainMapStack(cv::Rect(0, i * H, W, H)).clone();
        f << opencl_color_adjustment::openclGetImage(band, gainMaps[i], rotateMapMinus90);
    }
    // From here on the stack holds panorama-grid gains instead of rotated ones, matching gainMaps.
    for (int i = 0; i < 2; ++i) gainMaps[i].copyTo(gainMapStack(cv::Rect(0, i * H, W, H)));
    // The radial weights reach only the stack; gainMaps stay unweighted. The weights cover two
    // lenses, so a stack of another size is left as it is.
    if (radialWeighting && f.code == 0 && radialWeights.size() == gainMapStack.size())
        f << opencl_color_adjustment::openclMulCompensate(gainMapStack, radialWeights);
    return f.code;
}

}  // namespace vel
