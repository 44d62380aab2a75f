// GL texture storage and uploads shared by the texture loaders. Every call runs on a thread with a
// current GL context and leaves the texture binding of unit 0 and the unpack state as it found them,
// so the engine's cached GL state stays true.
#pragma once

#include <cstdint>

namespace kelrender {

// A 2D texture with level 0 allocated (not filled), clamped at the edges.
// internalFormat/format: GL_R8/GL_RED, GL_RG8/GL_RG, GL_RGB8/GL_RGB or GL_RGBA8/GL_RGBA.
uint32_t CreatePlaneTexture(uint32_t internalFormat, uint32_t format, int width, int height, bool linear);

// Replaces level 0 of a 2D texture with width x height pixels of bytesPerPixel bytes whose rows lie
// lineSize bytes apart (negative for bottom-up pictures). Rows that are not a whole number of
// pixels apart are packed tight first.
void UploadPlane(uint32_t texture, uint32_t format, int bytesPerPixel, int width, int height, const uint8_t* data,
                 int lineSize);

// The same for rows firstRow .. firstRow + height - 1 of level 0.
void UploadPlaneRows(uint32_t texture, uint32_t format, int bytesPerPixel, int width, int firstRow, int height,
                     const uint8_t* data, int lineSize);

// Waits until the uploads are complete, so that another context may sample the textures.
void FinishUploads();

void DeleteTextures(int count, const uint32_t* textures);

}  // namespace kelrender
