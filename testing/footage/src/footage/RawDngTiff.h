// TIFF pieces the raw DNG fixtures share.
#pragma once

#include <tiffio.h>

#include <cstdint>

#include "footage/RawDng.h"

namespace vel_testing {
namespace raw_dng_tiff {

// The cell's colours row by row (DNG CFAPattern values: 0 red, 1 green, 2 blue).
const uint8_t* Cell(CfaPattern pattern);

// Size and sample layout of an uncompressed image in single strips of rowsPerStrip rows.
void SetLayout(TIFF* t, int width, int height, int bits, int samples, int photometric, uint32_t rowsPerStrip);

}  // namespace raw_dng_tiff
}  // namespace vel_testing
