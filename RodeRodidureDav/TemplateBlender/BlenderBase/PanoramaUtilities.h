#pragma once

#include <opencv2/core.hpp>

namespace vel {

// Geometry on panorama-sized images. A disc is a square of N × N pixels (N its column count)
// whose inscribed circle is used, centre c = (N − 1) / 2; a strip's column j stands for the angle
// 2π − 2π·j / W around the disc's centre and its row i for the distance i·ρ / (H − 1).

void makeDiscMask(cv::Mat& mask);
void buildDiscToStripMap(cv::Mat& map, int stripWidth, int stripHeight);
void buildStripToDiscMap(cv::Mat& map, int discWidth, int discHeight);
void composeDiscMap(const cv::Mat& stripMap, cv::Mat& discMap);
void discFromStrip32F(const cv::Mat& strip, cv::Mat& disc);
void stripFromDisc32F(const cv::Mat& disc, cv::Mat& strip);
void stripFromDisc8U(const cv::Mat& disc, cv::Mat& strip);

// (x, y) ← the panorama position of the direction the sphere map holds at (x, y), turned by the
// 3 × 3 float rotation.
void rotatePanoramaPoint(float& x, float& y, const cv::Mat& rotation, const cv::Mat& sphereMap, int width, int height);
// In place: a float image turned +90° about Y, a mask −90°, a coordinate map +90°.
void rotatePanorama32F(cv::Mat& image, const cv::Mat& sphereMap);
void rotatePanoramaMask(cv::Mat& mask, const cv::Mat& sphereMap);
void rotatePanoramaMap(cv::Mat& map, const cv::Mat& sphereMap);

// 255 where alpha (widened to double) is above 0.2, else 0.
cv::Mat maskFromAlpha(const cv::Mat& alpha);
// The columns whose first-row value is positive, as one span that may wrap around the right
// edge: (x, 0, width, rows). No positive value gives x −1 and width 0; all positive the whole row.
cv::Rect positiveColumnSpan(cv::Mat values);
// Keeps per row the first run of non-zero bytes that starts after `column` (without its last
// byte), clears the rest, and reports in `column` where the last kept run starts.
void keepFirstRun(cv::Mat& mask, int& column);
void makeFullMask(cv::Mat& mask);

}  // namespace vel
