// Decoding of DNG raw photos into 8-bit RGB pictures for the preview.
#pragma once

#include <opencv2/core.hpp>
#include <string>

namespace vel {

// The processed picture (camera white balance, brightness 2) as it comes out of the raw
// development, turned upright by the file's orientation. False, with a VERBOSE line, when the
// file cannot be read or developed into 8-bit three-colour data.
bool LoadDng(const std::string& path, cv::Mat& picture, int& width, int& height);

// LoadDng, with a camera picture of the two lens images stacked (height exactly twice the width)
// laid side by side; any other picture as it is.
bool LoadDngPicture(const std::string& path, cv::Mat& picture, int& width, int& height);

}  // namespace vel
