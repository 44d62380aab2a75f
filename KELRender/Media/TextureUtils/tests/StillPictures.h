// Pictures in files for the texture tests, with their pixels as the ffmpeg command decodes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Resource/Id.h"

namespace Oryol {
class Gfx;
}

namespace vel_testing {

struct Still {
    std::string path;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top row first
};

// ffmpeg's decoding of a picture file into RGB24.
Still Decode(const std::string& path);
// A picture made by the ffmpeg command from a lavfi source (e.g. "testsrc2=s=64x32").
std::string MakePicture(const std::string& path, const std::string& source);
// The pixels of an engine texture, read with GL, RGB rows top row first as stored.
std::vector<uint8_t> ReadTexture(Oryol::Gfx* gfx, const Oryol::Id& texture, int width, int height);
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace vel_testing
