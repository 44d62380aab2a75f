/*
 * Develops a DNG with LibRaw into an 8-bit three-channel matrix and rearranges a picture twice as
 * high as wide into one twice as wide as high. On failure the caller's picture and sizes stay
 * untouched.
 */
#include "project/items/DngPicture.h"

#include <libraw/libraw.h>

#include <cstring>
#include <memory>

#include "llog/llog.h"

namespace vel {

namespace {
// LibRaw reads files up to this size into memory.
constexpr INT64 kMaxRawFileBytes = 262144000;
}  // namespace

bool LoadDng(const std::string& path, cv::Mat& picture, int& width, int& height) {
    auto raw = std::make_unique<LibRaw>();
    if (raw->open_file(path.c_str(), kMaxRawFileBytes) != LIBRAW_SUCCESS) {
        LLOG(VERBOSE) << "LibRaw: failed to open file: " << path;
        return false;
    }
    if (raw->unpack() != LIBRAW_SUCCESS) {
        LLOG(VERBOSE) << "LibRaw: failed to unpack: " << path;
        return false;
    }
    // Has to be set before dcraw_process, which reads these: the camera's white balance and a
    // fixed brightness instead of an automatic one.
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.bright = 2.0f;
    raw->imgdata.params.no_auto_bright = 1;
    if (raw->dcraw_process() != LIBRAW_SUCCESS) {
        LLOG(VERBOSE) << "LibRaw: failed to process raw file: " << path;
        return false;
    }
    int error = 0;
    libraw_processed_image_t* image = raw->dcraw_make_mem_image(&error);
    if (!image) {
        LLOG(VERBOSE) << "LibRaw: failed to make memory for image: " << path;
        return false;
    }
    // LibRaw allocated the picture, so LibRaw frees it, on the early return below as well.
    std::unique_ptr<libraw_processed_image_t, void (*)(libraw_processed_image_t*)> owned(
        image, [](libraw_processed_image_t* p) { LibRaw::dcraw_clear_mem(p); });
    // The developed picture has its own size: a turned DNG comes out turned.
    if (image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || image->colors != 3 || image->width == 0 ||
        image->height == 0 || size_t(image->data_size) < size_t(image->width) * image->height * 3) {
        LLOG(VERBOSE) << "LibRaw: not an 8-bit three-colour picture: " << path;
        return false;
    }
    width = image->width;
    height = image->height;
    picture = cv::Mat(height, width, CV_8UC3);
    // One copy is enough because neither side pads its rows. The bytes keep LibRaw's red, green,
    // blue order.
    std::memcpy(picture.data, image->data, size_t(width) * height * 3);
    owned.reset();
    raw->recycle();
    return true;
}

bool LoadDngPicture(const std::string& path, cv::Mat& picture, int& width, int& height) {
    cv::Mat source;
    int w = 0;
    int h = 0;
    if (!LoadDng(path, source, w, h)) return false;
    // A picture of 4000 by 8000 is split; other shapes pass through as they are.
    if (h != 2 * w) {
        picture = source;
        width = w;
        height = h;
        return true;
    }
    // Lens 0 above lens 1: put them side by side.
    picture = cv::Mat(w, h, source.type());
    source.rowRange(0, w).copyTo(picture.colRange(0, w));
    source.rowRange(w, h).copyTo(picture.colRange(w, h));
    width = h;
    height = w;
    return true;
}

}  // namespace vel
