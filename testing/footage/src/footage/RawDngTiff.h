// TIFF pieces the raw DNG fixtures share.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>

#include "footage/RawDng.h"

namespace vel_testing {
namespace raw_dng_tiff {

// The cell's colours row by row (DNG CFAPattern values: 0 red, 1 green, 2 blue).
const uint8_t* Cell(CfaPattern pattern);

// Size and sample layout of an uncompressed image in single strips of rowsPerStrip rows.
void SetLayout(TIFF* t, int width, int height, int bits, int samples, int photometric, uint32_t rowsPerStrip);

// The exposure, aperture, ISO, time and focal length of the shot, in the Exif IFD being made.
void SetShotExif(TIFF* t);
// The make, model, software, orientation, DNG version and colour tags of the camera.
void SetCameraTags(TIFF* t, const RawDngOptions& options, const std::string& model);
// A grey 8-bit RGB picture of every step-th sample, written as the directory's one strip.
bool WriteGreyPicture(TIFF* t, const RawMosaic& stored, int step, uint32_t subfileType);
// The mosaic as the directory's CFA image (16 bits, or 12 packed), in strips of at most
// maxRowsPerStrip rows, with its black and white levels, crop and, when given, the 16 bytes of its
// unique id.
bool WriteRawImage(TIFF* t, const RawMosaic& stored, const RawDngOptions& options, int maxRowsPerStrip,
                   const uint8_t* rawDataUniqueId = nullptr);

}  // namespace raw_dng_tiff
}  // namespace vel_testing
