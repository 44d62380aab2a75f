// The look-up and overlay images the filters read from the filter asset folder, made by our own
// code: colour curves read along u (every row holds the same red, green and blue curves, so both
// the one-row and the three-row readings see them), two-dimensional maps, textures placed over
// the picture, and the 512 x 512 colour table of 8 x 8 tiles. The identity set gives every
// look-up its input back (within the rounding of an 8-bit texel), for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelrender {

// width x height RGBA8 texels, first row first (texture row 0).
struct FilterAssetImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class FilterAssetMaker {
public:
    // Every file name the built-in filters read.
    static const std::vector<std::string>& Names();
    // The image of that name; empty for a name not in Names().
    static FilterAssetImage Make(const std::string& name, bool identity);
    // Writes every image as PNG into the folder (made when missing); false with a message on
    // stderr when a file cannot be written.
    static bool WriteAll(const std::string& folder, bool identity);
};

}  // namespace kelrender
