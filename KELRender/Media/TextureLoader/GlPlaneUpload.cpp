/*
 * Creates, fills and deletes the GL textures behind picture planes. Whole-plane uploads go through
 * the row-range upload, which hands GL the caller's memory directly when its stride can be
 * described to GL, and a tightly packed copy otherwise. Creation and upload each hold a
 * GlStateKeeper, so the binding and unpack settings they change are put back on return.
 */
#include "Media/TextureLoader/GlPlaneUpload.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Gfx/private/gl/glLoader.h"

namespace kelrender {
namespace {

// Keeps unit 0's 2D binding, the active unit and the unpack state across a loader call.
class GlStateKeeper {
public:
    // Unit 0 is made active before the binding is read, because GL_TEXTURE_BINDING_2D reports the
    // active unit's binding.
    GlStateKeeper() {
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit_);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding_);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment_);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength_);
    }
    // The binding goes back while unit 0 is still active; with the active unit restored first, it
    // would land on the caller's unit instead.
    ~GlStateKeeper() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment_);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength_);
        glBindTexture(GL_TEXTURE_2D, GLuint(binding_));
        glActiveTexture(GLenum(activeUnit_));
    }

private:
    GLint activeUnit_ = GL_TEXTURE0;
    GLint binding_ = 0;
    GLint alignment_ = 4;
    GLint rowLength_ = 0;
};

}  // namespace

uint32_t CreatePlaneTexture(uint32_t internalFormat, uint32_t format, int width, int height, bool linear) {
    GlStateKeeper keep;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    return texture;
}

void UploadPlane(uint32_t texture, uint32_t format, int bytesPerPixel, int width, int height, const uint8_t* data,
                 int lineSize) {
    UploadPlaneRows(texture, format, bytesPerPixel, width, 0, height, data, lineSize);
}

void UploadPlaneRows(uint32_t texture, uint32_t format, int bytesPerPixel, int width, int firstRow, int height,
                     const uint8_t* data, int lineSize) {
    const int rowBytes = width * bytesPerPixel;
    // Rows that overlap are no picture.
    if (width <= 0 || height <= 0 || firstRow < 0 || data == nullptr || std::abs(lineSize) < rowBytes) return;
    GlStateKeeper keep;
    // Row length and alignment 1 describe any stride that is a whole number of pixels exactly.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint8_t* pixels = data;
    // One buffer per thread, kept between calls so that its capacity is reused.
    thread_local std::vector<uint8_t> packed;
    // Row length counts pixels, not bytes. RGB rows 5 pixels wide take 15 bytes: a stride of 18
    // gives row length 6, while 16 is no multiple of 3 and is packed. Negative strides are packed
    // too, since GL takes no negative row length.
    if (lineSize > 0 && lineSize % bytesPerPixel == 0) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, lineSize == rowBytes ? 0 : lineSize / bytesPerPixel);
    } else {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        packed.resize(size_t(rowBytes) * size_t(height));
        for (int y = 0; y < height; ++y) {
            // A negative stride steps back through memory, so data must point at the first row to
            // upload, not at the lowest address.
            std::memcpy(packed.data() + size_t(y) * size_t(rowBytes), data + std::ptrdiff_t(y) * lineSize,
                        size_t(rowBytes));
        }
        pixels = packed.data();
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, firstRow, width, height, format, GL_UNSIGNED_BYTE, pixels);
}

void FinishUploads() { glFinish(); }

void DeleteTextures(int count, const uint32_t* textures) {
    if (count > 0) glDeleteTextures(count, textures);
}

}  // namespace kelrender
