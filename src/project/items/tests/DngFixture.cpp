/*
 * Writes a picture as an uncompressed 16-bit linear DNG, setting the tags first and then the rows
 * one by one. Orientation is only recorded in its tag; the pixels are stored as given.
 */
#include "DngFixture.h"

#include <tiffio.h>

#include <vector>

namespace project_testing {

bool WriteDng(const QString& path, const QImage& picture, int orientation) {
    TIFF* tiff = TIFFOpen(path.toLocal8Bit().constData(), "w");
    if (!tiff) return false;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const uint32_t width = uint32_t(rgb.width());
    const uint32_t height = uint32_t(rgb.height());
    static const uint8_t kVersion[4] = {1, 4, 0, 0};
    static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    static const float kNeutral[3] = {1, 1, 1};
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 34892);  // linear raw
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_MAKE, "Velmora");
    TIFFSetField(tiff, TIFFTAG_MODEL, "Velmora Arc2");
    TIFFSetField(tiff, TIFFTAG_DNGVERSION, kVersion);
    TIFFSetField(tiff, TIFFTAG_DNGBACKWARDVERSION, kVersion);
    TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Velmora Arc2");
    // libtiff fixes the length of the version tags at four, but takes a count for the matrix and
    // the neutral values.
    TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, kIdentity);
    TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, kNeutral);
    TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    // One strip holds the whole picture.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<uint16_t> row(size_t(width) * 3);
    bool ok = true;
    for (uint32_t y = 0; y < height && ok; ++y) {
        const uchar* line = rgb.constScanLine(int(y));
        // The factor 257 spreads 8 bits over 16 (255 becomes 65535); after the division the
        // brightest sample is 16383.
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint16_t(line[i] * 257 / 4);  // a quarter of full scale
        // A failed row ends the loop, but the file is still closed below before false is returned.
        ok = TIFFWriteScanline(tiff, row.data(), y, 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

}  // namespace project_testing
