// Raw DNG photos of a camera, written with libtiff by the fixture itself: the two lens pictures
// stacked (lens 0 above) or side by side, mosaicked into 16-bit samples of 12-bit range, with the
// usual DNG tags, an Exif IFD and optionally the camera trailer; and the foreign and damaged
// files a DNG reader must turn away.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "footage/FootageGenerator.h"
#include "footage/Image.h"

namespace vel_testing {

// The 2 x 2 cell, read row by row.
enum class CfaPattern { kRGGB, kBGGR, kGRBG, kGBRG };
// The colour (0 red, 1 green, 2 blue) at a sample position.
int CfaColour(CfaPattern pattern, int row, int column);

struct RawMosaic {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> samples;  // rows top to bottom, no padding
};

// Each sample is the pattern's colour of the pixel, 8 bits widened to 12: value * 16 + 8.
RawMosaic Mosaic(const Image& picture, CfaPattern pattern);
// The left half (lens 0) above the right half (lens 1).
Image Stacked(const Image& sideBySide);
// What is stored under an Exif orientation (1, 3, 6 or 8) so that a reader applying the tag
// shows `picture`.
Image StoredForOrientation(const Image& picture, int orientation);

struct RawDngOptions {
    CfaPattern pattern = CfaPattern::kRGGB;
    bool stacked = true;
    int orientation = 1;
    bool trailer = true;
    // 12 bits per sample packed most significant bit first, as some cameras store them (LibRaw
    // unpacks these); otherwise 16-bit samples.
    bool packed12 = false;
    std::string make = "Velmora";
    std::string model;  // the camera's name when empty
};

struct RawDngResult {
    std::string dng;
    std::string photo;       // the camera's own photo beside it (.velp)
    Image picture;           // the upright picture the DNG shows, lenses laid out as asked
    RawMosaic stored;        // the samples as the raw IFD holds them
    std::string offsetText;  // the offset of the DNG's layout (stacked or side by side)
};

// The camera's photo (under its camera name) and a raw DNG of the same moment beside it with the
// same stem. The DNG's trailer, when asked for, is the photo's with the offset, dimension and
// size of the DNG. False with a message.
bool MakeRawDngPhoto(const FootageGenerator& generator, const std::string& folder, const RawDngOptions& options,
                     RawDngResult* result, std::string* error);

// A DNG holding `stored` as its raw image (in a sub-IFD below an 8-bit preview), with make,
// model and unique camera model, DNG version 1.4, CFA pattern, black 0 and white 4095, a colour
// matrix of sRGB primaries, a neutral as-shot white, the orientation and an Exif IFD.
bool WriteRawDng(const std::string& path, const RawMosaic& stored, const RawDngOptions& options,
                 const std::string& model, std::string* error);
// An ordinary 8-bit RGB TIFF.
bool WritePlainTiff(const std::string& path, const Image& picture, std::string* error);
// The first `fraction` of a file's bytes under another name.
bool WriteTruncatedCopy(const std::string& from, const std::string& to, double fraction, std::string* error);

}  // namespace vel_testing
