#pragma once

#include <memory>

namespace vel {

// Remap tables between a full equirectangular panorama and a cube map (six faces of ⌊W/3⌋
// pixels: +Y −Y +Z over −Z −X +X) or a square pyramid layout (the base, facing −X, as the inscribed
// diamond and the four sides folded out into the corners). A table has the size of the image it
// produces (W x H, rows top first, two floats per pixel: source x, source y). `rotation` (nine
// floats, row-major; null for none) turns every direction before it is mapped.
// Normalisation: tables of equirectangular positions hold fractions (0 … 1) when `flag` is 1 and
// pixels otherwise; tables of cube or pyramid positions hold pixels when `flag` is 0 and fractions
// otherwise. Rows beyond H are not written when H is below the layout's own height.
std::unique_ptr<float[]> buildCubeFromEquirectMap(int srcW, int srcH, int w, int h, const float* rotation, int flag);
std::unique_ptr<float[]> buildEquirectFromCubeMap(int srcW, int srcH, int w, int h, const float* rotation, int flag);
std::unique_ptr<float[]> buildPyramidFromEquirectMap(int srcW, int srcH, int w, int h, const float* rotation, int flag);
std::unique_ptr<float[]> buildEquirectFromPyramidMap(int srcW, int srcH, int w, int h, const float* rotation, int flag);

void fillCubeFromEquirectMap(float* table, int srcW, int srcH, int w, int h, const float* rotation, int flag);
void fillEquirectFromCubeMap(float* table, int srcW, int srcH, int w, int h, const float* rotation, int flag);
void fillPyramidFromEquirectMap(float* table, int srcW, int srcH, int w, int h, const float* rotation, int flag);
// Pixels whose direction passes none of the layout's face tests keep their value.
void fillEquirectFromPyramidMap(float* table, int srcW, int srcH, int w, int h, const float* rotation, int flag);

}  // namespace vel
