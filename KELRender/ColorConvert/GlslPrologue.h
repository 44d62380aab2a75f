// The opening every GPU program of the colour converters and render objects shares.
#pragma once

namespace kelrender {

extern const char* const kGlslPrologue;

}  // namespace kelrender
