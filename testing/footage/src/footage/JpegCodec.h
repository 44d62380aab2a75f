#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "footage/Image.h"

namespace vel_testing {

std::vector<uint8_t> EncodeJpeg(const Image& image, int quality);
// A JPEG APP1 segment holding Exif IFD0 with the one tag Model (ASCII), to go right after SOI.
std::vector<uint8_t> ExifModelSegment(const std::string& model);
// JPEG, PNG or any format OpenCV reads. False when the bytes are not a picture. Bytes after the
// picture (a trailer) are ignored.
bool DecodePicture(const std::vector<uint8_t>& bytes, Image* image);
bool ReadPictureFile(const std::string& path, Image* image);
// Area-averaged resize, for thumbnails.
Image Resize(const Image& image, int width, int height);

}  // namespace vel_testing
