// Raw DNG stills: the raw mosaic of a DNG file (or the picture LibRaw develops from it) read into
// a matrix, and a stitched matrix written back as a DNG that keeps the source's tags. Each call
// works on its own; a negative belongs to one caller at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vel {

// Result codes of the DNG reader and writer.
enum DngResult : int {
    kDngOk = 0,
    kDngUnknownError = 100000,
    kDngMemoryError = 100005,
    kDngBadFormat = 100006,      // not a DNG (or a DNG without a raw image)
    kDngOpenFileError = 100008,  // the file cannot be opened or created
    kDngReadFileError = 100009,
    kDngWriteFileError = 100010,
    kDngEndOfFile = 100011,
    kDngFileDamaged = 100012,  // the raw image or its layout is damaged or truncated
    kDngUnsupported = 100015,  // a sample layout or matrix depth outside the tables
};

// One TIFF entry as the file held it: the values in host byte order, rationals as numerator and
// denominator pairs.
struct DngTag {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    std::vector<uint8_t> data;
};

// What a read keeps for the write: the source file and the entries of its main, raw, Exif and
// GPS IFDs. The raw IFD is the main one when the file keeps its raw image there.
struct DngNegative {
    std::string sourcePath;
    std::vector<DngTag> mainTags;
    std::vector<DngTag> rawTags;
    std::vector<DngTag> exifTags;
    std::vector<DngTag> gpsTags;

    const DngTag* rawTag(uint16_t tag) const;
    // The raw IFD's CFA cell as DNG colours (0 red, 1 green, 2 blue), row by row; empty when the
    // raw image is no 2 x 2 mosaic.
    std::vector<uint8_t> cfaPattern() const;
};

// mode 1: the picture developed by LibRaw with the file's own levels, as-shot white and colour
// matrix into sRGB, without a tone curve or brightening, 8-bit BGR. Any other mode: the raw IFD's
// samples as stored (depth by sample format: 8-bit unsigned, 16-bit unsigned or signed, 32-bit
// signed; LibRaw's unpacked 16-bit samples for compressed data). On success the holder keeps the file's tags and
// width and height are set. A file that is no DNG gives kDngBadFormat and touches neither the
// holder nor the matrix; one that cannot be opened gives kDngOpenFileError; any later failure
// another non-zero code, the holder already replaced and the matrix not to be used.
int ReadDngImage(std::unique_ptr<DngNegative>& negative, const std::string& path, cv::Mat& image, int mode, int& width,
                 int& height);

// Writes the matrix (8-bit unsigned, 16-bit unsigned or signed, 32-bit signed or float samples)
// as the raw image of a new DNG: one IFD with new size, crop, active area and original sizes,
// the source's camera and colour tags, and its Exif and GPS IFDs written anew. Nothing that
// points into the source's data (sub-IFDs, strips, thumbnails, maker data) is carried over. The file is written beside the destination and renamed into place only
// when complete: on any failure (no negative, a refused depth, an I/O or libtiff error) the
// destination keeps what it held and a non-zero code comes back.
int WriteDngImage(const std::unique_ptr<DngNegative>& negative, const std::string& path, const cv::Mat& image);

}  // namespace vel
