/*
 * Forwards each call unchanged to the one CircleFinderImpl made in the constructor, which holds
 * the queues, threads and settings. Nothing is checked or converted here, so limits on arguments
 * and failure results come from the implementation.
 */
#include "CircleFinder/CircleFinder.h"

#include "CircleFinder/CircleFinderImpl.h"

namespace vel {

CircleFinder::CircleFinder() : impl_(std::make_unique<CircleFinderImpl>()) {}

// Defaulted here and not in the header because unique_ptr needs the complete CircleFinderImpl to
// delete it, and the header only declares that class.
CircleFinder::~CircleFinder() = default;

void CircleFinder::setPaddingMode(int mode) { impl_->setPaddingMode(mode); }

void CircleFinder::setLensInfo(int width, int height, int lensTypeCode, int offsetCode) {
    impl_->setLensInfo(width, height, lensTypeCode, offsetCode);
}

void CircleFinder::setRadiusRange(float minimum, float maximum) { impl_->setRadiusRange(minimum, maximum); }

void CircleFinder::setStrictAcceptance(bool strict) { impl_->setStrictAcceptance(strict); }

void CircleFinder::setRandomSeed(uint32_t seed) { impl_->setRandomSeed(seed); }

void CircleFinder::addSearchRegion(float x, float y, float width, float height) {
    impl_->addSearchRegion(x, y, width, height);
}

void CircleFinder::addImage(const cv::Mat& frame) { impl_->addImage(frame); }

void CircleFinder::addImageData(const uint8_t* data, int width, int height, int format) {
    impl_->addImageData(data, width, height, format);
}

void CircleFinder::addImageFile(const std::string& path) { impl_->addImageFile(path); }

int CircleFinder::getResult(std::vector<float>& x, std::vector<float>& y, std::vector<float>& radius) {
    return impl_->getResult(x, y, radius);
}

}  // namespace vel
