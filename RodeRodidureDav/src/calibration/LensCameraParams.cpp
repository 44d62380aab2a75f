// The lens offset expressed as pinhole-plus-fisheye cameras: focal lengths, camera matrices,
// rotations relative to lens 0 and even-power distortions fitted to the lens model.
#include "calibration/LensCameraParams.h"
#include "calibration/LensRotation.h"

#include <iostream>

#include "calibration/Geometry.h"
#include "calibration/LensModel.h"
#include "calibration/LensOffset.h"

namespace vel {

namespace {
// One entry per lens, each filled by the per-lens getter.
template <class T, class Getter>
int perLens(std::vector<T>& out, int lenses, Getter get) {
    // Clearing before resizing gives each entry a fresh default value, so nothing from an earlier
    // call survives. The getter's return value is dropped: i stays within 0 .. lenses - 1, where
    // the per-lens getters do not fail.
    out.clear();
    out.resize(static_cast<size_t>(lenses));
    for (int i = 0; i < lenses; ++i) get(out[static_cast<size_t>(i)], i);
    return 1;
}
}  // namespace

namespace detail {
// Linear least squares on the factor beside θ, not on the radius: θ is divided out of both sides,
// and both leading terms are taken as 1. polynomial[0] is therefore never read, which fits
// normalizedLensPolynomial, whose q0 is 1.
int fitEvenDistortion(const std::vector<float>& polynomial, std::vector<float>& distortion, float fovDegrees,
                      double stepDegrees) {
    // Coefficients missing from a short polynomial count as 0.
    auto q = [&](size_t i) { return i < polynomial.size() ? static_cast<double>(polynomial[i]) : 0.0; };
    // Normal equations accumulated sample by sample: (AᵀA) k = Aᵀy.
    cv::Matx44d ata = cv::Matx44d::zeros();
    cv::Vec4d aty(0, 0, 0, 0);
    int samples = 0;
    const double limit = static_cast<double>(fovDegrees * 0.5f);
    // Both ends are included: 200 degrees at a step of 0.5 gives 0, 0.5 .. 100, that is 201
    // samples. The cap on samples ends the loop for a step that is zero or negative. The sample at
    // 0 adds nothing to the sums.
    for (double a = 0; limit >= a && samples < 1000000; a += stepDegrees, ++samples) {
        const double t = a * 3.141592653589793 / 180;
        const double t2 = t * t;
        const double row[4] = {t2, t2 * t2, t2 * t2 * t2, t2 * t2 * t2 * t2};
        const double target = q(1) * t + q(2) * t2 + q(3) * t2 * t;
        for (int i = 0; i < 4; ++i) {
            aty[i] += row[i] * target;
            for (int j = 0; j < 4; ++j) ata(i, j) += row[i] * row[j];
        }
    }
    // With no sample off the axis, as for a field of view of 0 or less, the matrix is all zeros;
    // inv then returns zeros and the result is 1, 0, 0, 0, 0.
    const cv::Vec4d k = ata.inv(cv::DECOMP_LU) * aty;
    distortion.clear();
    // The leading 1 makes distortion[i] the factor of θ^(2i).
    distortion.push_back(1.0f);
    for (int i = 0; i < 4; ++i) distortion.push_back(static_cast<float>(k[i]));
    return samples;
}
}  // namespace detail

void fitFisheyeDistortion(const std::vector<float>& polynomial, std::vector<float>& distortion, float fovDegrees) {
    detail::fitEvenDistortion(polynomial, distortion, fovDegrees, 0.05);
}

void fitFisheyeDistortionCoarse(const std::vector<float>& polynomial, std::vector<float>& distortion,
                                float fovDegrees) {
    detail::fitEvenDistortion(polynomial, distortion, fovDegrees, 0.5);
}

// The output is cleared only once the index is accepted, so a failed call leaves it as it was.
int LensOffset::getNormalizedPolynomial(std::vector<float>& polynomial, int index) const {
    int type = 0;
    if (!getLensType(type, index)) return 0;
    polynomial.clear();
    for (double q : detail::normalizedLensPolynomial(type)) polynomial.push_back(static_cast<float>(q));
    return 1;
}

int LensOffset::getNormalizedPolynomials(std::vector<std::vector<float>>& polynomials) const {
    return perLens(polynomials, lenses(), [this](auto& value, int i) { getNormalizedPolynomial(value, i); });
}

// The focal length is proportional to the radius, so scaling the result equals scaling the circle:
// a scale of 0.5 halves it, and a scale of 0 gives 0.
int LensOffset::getFocalLength(float& focal, int index) const {
    int type = 0;
    if (!getLensType(type, index)) return 0;
    // The stored radius; the scale applies to the result.
    focal = lensFocalLength(type, radius_.size() > static_cast<size_t>(index) ? radius_[index] : 0.0f) * scaleOf(index);
    return 1;
}

int LensOffset::getFocalLengths(std::vector<float>& focals) const {
    return perLens(focals, lenses(), [this](auto& value, int i) { getFocalLength(value, i); });
}

// The focal length arrives already scaled from getFocalLength, while the stored centre is in
// unscaled pixels and is multiplied here. Scaling the focal length again would apply the factor
// twice.
int LensOffset::getCameraMatrix(cv::Mat& matrix, int index) const {
    float focal = 0;
    if (!getFocalLength(focal, index)) return 0;
    const float s = scaleOf(index);
    matrix = cv::Mat::eye(3, 3, CV_32F);
    matrix.at<float>(0, 0) = focal;
    matrix.at<float>(1, 1) = focal;
    matrix.at<float>(0, 2) = (centreX_.size() > static_cast<size_t>(index) ? centreX_[index] : 0.0f) * s;
    matrix.at<float>(1, 2) = (centreY_.size() > static_cast<size_t>(index) ? centreY_[index] : 0.0f) * s;
    return 1;
}

int LensOffset::getCameraMatrices(std::vector<cv::Mat>& matrices) const {
    return perLens(matrices, lenses(), [this](auto& value, int i) { getCameraMatrix(value, i); });
}

int LensOffset::getRelativeRotation(cv::Mat& matrix, int index) const {
    if (!hasLens(index)) return 0;
    matrix = cv::Mat::eye(3, 3, CV_32F);
    // Lens 0 returns the exact identity instead of a product that carries rounding errors.
    if (index == 0) return 1;
    // The transpose serves as the inverse, which holds because the matrix is a pure rotation.
    const cv::Matx33f relative = lensRotationMatrix(*this, index) * lensRotationMatrix(*this, 0).t();
    cv::Mat(relative).copyTo(matrix);
    return 1;
}

int LensOffset::getRelativeRotations(std::vector<cv::Mat>& matrices) const {
    return perLens(matrices, lenses(), [this](auto& value, int i) { getRelativeRotation(value, i); });
}

// Depends on the lens type alone; radius, centre and scale play no part. The second getLensType
// call cannot fail, since getNormalizedPolynomial has just accepted the same index.
int LensOffset::getFisheyeDistortion(std::vector<float>& distortion, int index) const {
    std::vector<float> polynomial;
    if (!getNormalizedPolynomial(polynomial, index)) return 0;
    int type = 0;
    getLensType(type, index);
    fitFisheyeDistortion(polynomial, distortion, static_cast<float>(getLensFov(type)));
    return 1;
}

int LensOffset::getFisheyeDistortions(std::vector<std::vector<float>>& distortions) const {
    return perLens(distortions, lenses(), [this](auto& value, int i) { getFisheyeDistortion(value, i); });
}

// The loop passes only valid indices, so q has four entries and d has five when they are read
// below. Their first entries are both 1 and appear as the literal 1 in the printed formulas.
void LensOffset::printCameraParams() const {
    for (int i = 0; i < lenses(); ++i) {
        cv::Mat k, r;
        getCameraMatrix(k, i);
        getRelativeRotation(r, i);
        std::vector<float> q, d;
        getNormalizedPolynomial(q, i);
        getFisheyeDistortion(d, i);
        std::cout << "Cam" << i << std::endl;
        std::cout << "K:" << std::endl << k << std::endl << std::endl;
        std::cout << "R:" << std::endl << r << std::endl << std::endl;
        std::cout << "distortion:\r\nradius = theta*(1 + " << q[1] << " * theta + " << q[2] << " * theta^2 +" << q[3]
                  << " * theta^3)" << std::endl
                  << std::endl;
        std::cout << "distortion:\r\nradius = theta*(1 + " << d[1] << " * theta^2 + " << d[2] << " * theta^4 + " << d[3]
                  << " * theta^6 + " << d[4] << " * theta^8)" << std::endl
                  << std::endl;
    }
}

}  // namespace vel
