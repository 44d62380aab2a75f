/*
 * Turns a rendered picture into a colour filter mosaic and stores it as a DNG, with helpers for an
 * ordinary TIFF and a cut-off copy. MakeRawDngPhoto drives the main path: it stacks the picture if
 * asked, turns it for the orientation tag, mosaics it, calls WriteRawDng and appends the trailer
 * last. The raw_dng_tiff functions fill whichever directory is current in the TIFF handle, so
 * their caller chooses the IFD and writes it out. Failures come back as false with a message, and
 * a file already begun stays on disk.
 */
#include "footage/RawDng.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "extra_info/serializer/metadata_keys.h"
#include "footage/JpegCodec.h"
#include "footage/RawDngTiff.h"

namespace vel_testing {

namespace raw_dng_tiff {

// The rows follow the order of the CfaPattern enumerators, so the two have to change together. The
// table is static, so the returned pointer stays valid.
const uint8_t* Cell(CfaPattern pattern) {
    static const uint8_t cells[4][4] = {{0, 1, 1, 2}, {2, 1, 1, 0}, {1, 0, 2, 1}, {1, 2, 0, 1}};
    return cells[int(pattern)];
}

// TIFFSetField takes variable arguments and reads each by the tag's own type, without conversion
// by the compiler. That is why the sizes and the strip rows are passed as 32-bit unsigned values.
void SetLayout(TIFF* t, int width, int height, int bits, int samples, int photometric, uint32_t rowsPerStrip) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
}

// An Exif directory has to be current, because libtiff does not know these tags in an ordinary
// IFD. The values are constants, so each fixture carries the same shot data.
void SetShotExif(TIFF* t) {
    TIFFSetField(t, EXIFTAG_EXPOSURETIME, 1.0 / 120.0);
    TIFFSetField(t, EXIFTAG_FNUMBER, 2.0);
    const uint16_t iso[1] = {100};
    // This tag takes a count before its array, unlike the single values around it.
    TIFFSetField(t, EXIFTAG_ISOSPEEDRATINGS, 1, iso);
    TIFFSetField(t, EXIFTAG_DATETIMEORIGINAL, "2026:01:01 12:00:00");
    TIFFSetField(t, EXIFTAG_FOCALLENGTH, 1.2);
}

// Sizes round down but stay at least one pixel: 100 samples at step 8 give 12 pixels.
bool WriteGreyPicture(TIFF* t, const RawMosaic& stored, int step, uint32_t subfileType) {
    const int w = std::max(1, stored.width / step), h = std::max(1, stored.height / step);
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, subfileType);
    SetLayout(t, w, h, 8, 3, PHOTOMETRIC_RGB, uint32_t(h));
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // With an even step each picked sample has the same place in the 2 x 2 cell, so the
            // grey comes from one colour alone; for kRGGB that is red.
            const uint16_t s =
                stored.samples[size_t(y) * size_t(step) * size_t(stored.width) + size_t(x) * size_t(step)];
            // Dropping four bits undoes the widening in Mosaic: 160 was stored as 160 * 16 + 8 =
            // 2568, and 2568 >> 4 is 160 again.
            std::fill_n(&pixels[(size_t(y) * size_t(w) + size_t(x)) * 3], 3, uint8_t(s >> 4));
        }
    }
    // SetLayout was given h rows per strip, so strip 0 holds the whole picture. libtiff returns a
    // negative size on failure. The directory itself is left for the caller to write.
    return TIFFWriteEncodedStrip(t, 0, pixels.data(), tmsize_t(pixels.size())) >= 0;
}

void SetCameraTags(TIFF* t, const RawDngOptions& options, const std::string& model) {
    const uint8_t version[4] = {1, 4, 0, 0};
    // The make is put in front unless the model already starts with it: with make "A", model "A1"
    // stays "A1" and model "B2" becomes "A B2".
    const std::string unique = model.rfind(options.make, 0) == 0 ? model : options.make + " " + model;
    // Row by row from XYZ to linear sRGB, the direction DNG expects (XYZ to camera colours). With
    // the neutral of ones below, equal red, green and blue count as white.
    const float colourMatrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f};
    const float neutral[3] = {1.0f, 1.0f, 1.0f};
    TIFFSetField(t, TIFFTAG_MAKE, options.make.c_str());
    TIFFSetField(t, TIFFTAG_MODEL, model.c_str());
    TIFFSetField(t, TIFFTAG_SOFTWARE, "footage fixture");
    TIFFSetField(t, TIFFTAG_ORIENTATION, uint16_t(options.orientation));
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, unique.c_str());
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, colourMatrix);
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, uint16_t(21));  // D65
}

// Writes the strips but not the directory. The sample count of `stored` has to be width * height,
// since strips are cut from it by pointer.
bool WriteRawImage(TIFF* t, const RawMosaic& stored, const RawDngOptions& options, int maxRowsPerStrip,
                   const uint8_t* rawDataUniqueId) {
    const uint16_t repeat[2] = {2, 2};
    // The white level is the 12-bit maximum for both storage forms; 16-bit samples are not scaled
    // up.
    const uint32_t white[1] = {4095};
    const float black[1] = {0.0f};
    // A 1 x 1 repeat lets the single black value serve all four places of the cell.
    const uint16_t blackRepeat[2] = {1, 1};
    const float cropOrigin[2] = {0.0f, 0.0f};
    const float cropSize[2] = {float(stored.width), float(stored.height)};
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    // At least one row, so that the strip loop advances. A height of 100 with a limit of 32 gives
    // strips of 32, 32, 32 and 4 rows.
    const uint32_t rowsPerStrip = uint32_t(std::max(1, std::min(stored.height, maxRowsPerStrip)));
    SetLayout(t, stored.width, stored.height, options.packed12 ? 12 : 16, 1, PHOTOMETRIC_CFA, rowsPerStrip);
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, Cell(options.pattern));
    TIFFSetField(t, TIFFTAG_BLACKLEVELREPEATDIM, blackRepeat);
    TIFFSetField(t, TIFFTAG_BLACKLEVEL, 1, black);
    TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, white);
    TIFFSetField(t, TIFFTAG_DEFAULTCROPORIGIN, cropOrigin);
    TIFFSetField(t, TIFFTAG_DEFAULTCROPSIZE, cropSize);
    if (rawDataUniqueId) TIFFSetField(t, TIFFTAG_RAWDATAUNIQUEID, rawDataUniqueId);
    // Rounds up to whole bytes: 3 samples are 36 bits and take 5 bytes.
    const size_t packedRow = (size_t(stored.width) * 12 + 7) / 8;  // each packed row starts on a byte
    for (uint32_t strip = 0, row = 0; row < uint32_t(stored.height); ++strip, row += rowsPerStrip) {
        const uint32_t rows = std::min(rowsPerStrip, uint32_t(stored.height) - row);
        const uint16_t* data = stored.samples.data() + size_t(row) * size_t(stored.width);
        if (!options.packed12) {
            // The cast is there because libtiff takes a non-const buffer. Each sample is 2 bytes,
            // and libtiff puts them in the file's byte order.
            if (TIFFWriteEncodedStrip(t, strip, const_cast<uint16_t*>(data), tmsize_t(rows) * stored.width * 2) < 0)
                return false;
            continue;
        }
        // Starts zeroed because two neighbouring samples share a byte that is put together with
        // OR; the spare half byte of an odd-width row stays 0.
        std::vector<uint8_t> packed(packedRow * rows, 0);
        for (uint32_t r = 0; r < rows; ++r) {
            for (int x = 0; x < stored.width; ++x) {
                const uint32_t v = data[size_t(r) * size_t(stored.width) + size_t(x)] & 0xFFF;
                const size_t bit = size_t(x) * 12;
                uint8_t* p = &packed[r * packedRow + bit / 8];
                // Even columns start on a byte, odd ones in the middle of one. The samples 0xABC
                // and 0x123 become the bytes AB C1 23: the first leaves C in the high half of the
                // second byte, and the next adds its 1 there.
                if (bit % 8 == 0) {
                    p[0] = uint8_t(v >> 4);
                    p[1] = uint8_t(p[1] | (v & 0xF) << 4);
                } else {
                    p[0] = uint8_t(p[0] | v >> 8);
                    p[1] = uint8_t(v);
                }
            }
        }
        // The bytes already have their final form, so the raw call stores them without encoding
        // them.
        if (TIFFWriteRawStrip(t, strip, packed.data(), tmsize_t(packed.size())) < 0) return false;
    }
    return true;
}

}  // namespace raw_dng_tiff

namespace {

using raw_dng_tiff::Cell;
using raw_dng_tiff::SetCameraTags;
using raw_dng_tiff::SetLayout;
using raw_dng_tiff::SetShotExif;
using raw_dng_tiff::WriteGreyPicture;
using raw_dng_tiff::WriteRawImage;

namespace key = extra_info::metadata_key;
using extra_info::MetadataValue;
using extra_info::PodValue;

// Lets the handle close the file on each return path, errors included.
struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// `error` may be null when the caller wants no message. Returning false lets callers fail in one
// statement.
bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The offset of the stacked layout: lens 1 moves from the right half to below lens 0.
LensOffset StackedOffset(LensOffset offset) {
    offset.lenses[1].centerX -= offset.width / 2.0;
    offset.lenses[1].centerY += offset.height;
    offset.width /= 2;
    offset.height *= 2;
    return offset;
}

}  // namespace

// Only the lowest bit of row and column counts, as the cell repeats every two samples. Row 3,
// column 2 of kRGGB is entry 1 * 2 + 0 = 2, which is green.
int CfaColour(CfaPattern pattern, int row, int column) { return Cell(pattern)[(row & 1) * 2 + (column & 1)]; }

// The colour is picked by the position in `picture`, so the picture must already be turned the way
// it is to be stored. The range runs from 8 for 0 to 4088 for 255, which fits 12 bits.
RawMosaic Mosaic(const Image& picture, CfaPattern pattern) {
    RawMosaic m;
    m.width = picture.width;
    m.height = picture.height;
    m.samples.resize(size_t(m.width) * size_t(m.height));
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            m.samples[size_t(y) * size_t(m.width) + size_t(x)] =
                uint16_t(picture.Pixel(x, y)[CfaColour(pattern, y, x)] * 16 + 8);
        }
    }
    return m;
}

// A 200 x 100 picture becomes 100 x 200. With an odd width the last column is dropped.
Image Stacked(const Image& sideBySide) {
    const int half = sideBySide.width / 2;
    Image out(half, sideBySide.height * 2);
    for (int y = 0; y < sideBySide.height; ++y) {
        std::copy_n(sideBySide.Pixel(0, y), half * 3, out.Pixel(0, y));
        std::copy_n(sideBySide.Pixel(half, y), half * 3, out.Pixel(0, y + sideBySide.height));
    }
    return out;
}

// Orientations other than 3, 6 and 8 return the picture as it is. 6 and 8 swap width and height.
Image StoredForOrientation(const Image& picture, int orientation) {
    if (orientation != 3 && orientation != 6 && orientation != 8) return picture;
    const bool quarter = orientation != 3;
    Image out(quarter ? picture.height : picture.width, quarter ? picture.width : picture.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Where stored pixel (x, y) is shown: 6 turns the stored picture clockwise, 8 the other way.
            int px = x, py = y;
            if (orientation == 3) {
                px = picture.width - 1 - x;
                py = picture.height - 1 - y;
            } else if (orientation == 6) {
                // out.height is picture.width here. For a 4 x 2 picture the stored one is 2 x 4,
                // and its pixel (0, 0) comes from (3, 0), the top right corner, where a clockwise
                // turn shows it.
                px = out.height - 1 - y;
                py = x;
            } else {
                // In the same 4 x 2 picture, stored (0, 0) comes from (0, 1), the bottom left
                // corner.
                px = y;
                py = out.width - 1 - x;
            }
            std::copy_n(picture.Pixel(px, py), 3, out.Pixel(x, y));
        }
    }
    return out;
}

bool WriteRawDng(const std::string& path, const RawMosaic& stored, const RawDngOptions& options,
                 const std::string& model, std::string* error) {
    // "w" replaces an existing file, and "l" fixes little-endian order whatever the host uses.
    TiffHandle tif(TIFFOpen(path.c_str(), "wl"));
    if (!tif) return Fail(error, "cannot create " + path);
    TIFF* t = tif.get();

    // The Exif IFD goes first, so that the main IFD can point at it when it is written.
    TIFFCreateEXIFDirectory(t);
    SetShotExif(t);
    uint64_t exifOffset = 0;
    // A custom directory is not linked into the IFD chain, so the offset returned here has to be
    // kept for IFD0.
    if (!TIFFWriteCustomDirectory(t, &exifOffset)) return Fail(error, "cannot write the Exif IFD of " + path);
    TIFFFreeDirectory(t);  // the Exif values, which starting the main IFD would not release
    TIFFCreateDirectory(t);

    // IFD0: a small 8-bit preview with the camera's tags; the raw image below it.
    uint64_t subIfd[1] = {0};
    SetCameraTags(t, options, model);
    TIFFSetField(t, TIFFTAG_EXIFIFD, exifOffset);
    // The zero is a placeholder. One entry tells libtiff to make the next directory written a
    // sub-IFD and to fill in its offset then.
    TIFFSetField(t, TIFFTAG_SUBIFD, 1, subIfd);
    // TIFFWriteDirectory also starts a new empty directory, which the raw image then fills.
    if (!WriteGreyPicture(t, stored, 8, FILETYPE_REDUCEDIMAGE) || !TIFFWriteDirectory(t)) {
        return Fail(error, "cannot write the preview of " + path);
    }

    // The raw IFD.
    if (!WriteRawImage(t, stored, options, 32)) return Fail(error, "cannot write the raw image of " + path);
    if (!TIFFWriteDirectory(t)) return Fail(error, "cannot write the raw IFD of " + path);
    return true;
}

// `result` is reset only once the photo exists and is a single file, so an earlier failure leaves
// it unchanged.
bool MakeRawDngPhoto(const FootageGenerator& generator, const std::string& folder, const RawDngOptions& options,
                     RawDngResult* result, std::string* error) {
    FootageResult photo;
    if (!generator.MakePhoto(folder, &photo, error)) return false;
    // The steps below use just the first file, picture and trailer.
    if (photo.files.size() != 1) return Fail(error, "raw photos need a camera that stores one picture");
    *result = RawDngResult();
    result->photo = photo.files[0];
    std::vector<Image> pictures;
    generator.RenderPhoto(&pictures);
    result->picture = options.stacked ? Stacked(pictures[0]) : pictures[0];
    // The picture is turned before it is mosaicked, because turning a finished mosaic would move
    // the colours to other places of the cell.
    result->stored = Mosaic(StoredForOrientation(result->picture, options.orientation), options.pattern);
    const LensOffset offset = generator.Rig().Offset();
    result->offsetText = options.stacked ? StackedOffset(offset).ToText() : offset.ToText();
    result->dng = std::filesystem::path(result->photo).replace_extension(".dng").string();
    const std::string model = options.model.empty() ? generator.Rig().Camera().name : options.model;
    // The file is closed when WriteRawDng returns, so the size and the trailer below apply to a
    // complete DNG.
    if (!WriteRawDng(result->dng, result->stored, options, model, error)) return false;
    if (!options.trailer) return true;

    // Entries that are not replaced below keep the photo's values.
    TrailerContent trailer = photo.trailers[0];
    trailer.metadata[key::kOffset] = MetadataValue(result->offsetText);
    trailer.metadata[key::kOriginalOffset] = MetadataValue(result->offsetText);
    trailer.metadata[key::kDimension] =
        PodValue(extra_info::MetadataVector2{result->picture.width, result->picture.height});
    std::error_code ec;
    // Taken before the trailer is appended, so it counts the TIFF bytes alone.
    trailer.metadata[key::kFileSize] = MetadataValue(uint64_t(std::filesystem::file_size(result->dng, ec)));
    return AppendTrailer(result->dng, trailer, generator.Config().trailerVersion, error);
}

bool WritePlainTiff(const std::string& path, const Image& picture, std::string* error) {
    TiffHandle tif(TIFFOpen(path.c_str(), "w"));
    if (!tif) return Fail(error, "cannot create " + path);
    TIFF* t = tif.get();
    SetLayout(t, picture.width, picture.height, 8, 3, PHOTOMETRIC_RGB, uint32_t(picture.height));
    // The same make as the default of RawDngOptions, but without a DNG version tag, so a reader
    // cannot go by the make alone.
    TIFFSetField(t, TIFFTAG_MAKE, "Velmora");
    if (TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t*>(picture.rgb.data()), tmsize_t(picture.rgb.size())) < 0 ||
        !TIFFWriteDirectory(t)) {
        return Fail(error, "cannot write " + path);
    }
    return true;
}

bool WriteTruncatedCopy(const std::string& from, const std::string& to, double fraction, std::string* error) {
    std::ifstream in(from, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened sets the fail bit without the end bit, so it ends here instead
    // of giving an empty copy.
    if (!in.eof() && !in) return Fail(error, "cannot read " + from);
    // Rounds down: half of 1001 bytes is 500. Fractions outside 0 to 1 give an empty or a complete
    // copy.
    bytes.resize(size_t(double(bytes.size()) * std::clamp(fraction, 0.0, 1.0)));
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out ? true : Fail(error, "cannot write " + to);
}

}  // namespace vel_testing
