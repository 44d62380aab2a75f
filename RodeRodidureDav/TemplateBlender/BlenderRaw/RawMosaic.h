#pragma once

#include <opencv2/core.hpp>

namespace vel {

// A colour-filter mosaic (one channel of unsigned 16-bit samples) as one full-size green plane
// and two half-size colour planes. The pattern code 0 .. 3 names the 2 × 2 cell; any other code
// acts as 3. With g the green offset, green sits at columns x mod 2 = g on even rows and 1 − g on
// odd rows; colour C0 at (2y, 2k + 1 − g), C1 at (2y + 1, 2k + g):
//   code 0: g 0, C0 → plane B, C1 → plane A      code 2: g 1, C0 → plane A, C1 → plane B
//   code 1: g 1, C0 → plane B, C1 → plane A      code 3: g 0, C0 → plane A, C1 → plane B
// An odd last row or column is dropped.

// Splits with repair of bright samples: a sample whose value / badPixelRate is above each of its
// four nearest same-colour neighbours (mirrored at the border) takes their mean rounded to
// nearest. Green at colour sites is the rounded mean of its four green neighbours. Planes are
// (re)created only when their size or type differs. A source that is not one 16-bit channel of
// at least 4 × 4 samples is refused with one ERROR line (returns false, outputs untouched).
bool splitRawWithFixBadPixels(const cv::Mat& source, cv::Mat& planeA, cv::Mat& green, cv::Mat& planeB, int pattern,
                              float badPixelRate);
// The inverse: every sample of `raw` (allocated by the caller, even non-zero sides) from green
// (same size; may be raw itself) and the half-size planes. Refuses, with one ERROR line, any
// other raw or planes smaller than that.
bool mergeRaw(const cv::Mat& planeA, const cv::Mat& green, const cv::Mat& planeB, cv::Mat& raw, int pattern);

// The fixed-pattern set: red at (even, even), blue at (odd, odd), green elsewhere, work shared by
// `threads` workers (at least one). The source is padded by 2 samples, mirrored without
// repeating the edge, and repaired before it is split; green at colour sites is the rounded mean
// of its four neighbours.
bool splitRaw(const cv::Mat& source, cv::Mat& green, cv::Mat& red, cv::Mat& blue, int threads);
// Repairs the inner samples (2 from every side) of a padded mosaic: a sample whose value /
// badPixelRate is above its four direct neighbours takes the mean, remainder dropped, of its four
// same-colour neighbours. Tests and means read the samples as they were before the call.
void fixBadPixels(cv::Mat& padded, float badPixelRate, int threads);
// raw (allocated by the caller, twice red's size) from the three planes of splitRaw.
bool joinRaw(const cv::Mat& green, const cv::Mat& red, const cv::Mat& blue, cv::Mat& raw, int threads);

}  // namespace vel
