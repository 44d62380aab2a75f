/*
 * Writes a mosaic as a DNG whose directory layout is chosen by RawDngStructure, using the tag and
 * picture writers of raw_dng_tiff. MakeStructuredRawDngPhoto first has MakeRawDngPhoto make the
 * photo, the samples and a plain DNG, then WriteStructuredRawDng replaces that DNG under the same
 * path. Inside it the order of directories is fixed: Exif and GPS come first because IFD0 stores
 * their offsets, then IFD0, its sub-IFDs, and the thumbnail at the end.
 */
#include "footage/RawDngStructure.h"

#include "footage/RawDngTiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace vel_testing {
namespace {

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

using raw_dng_tiff::SetCameraTags;
using raw_dng_tiff::SetShotExif;
using raw_dng_tiff::WriteGreyPicture;

// Sets three rationals whether libtiff keeps this tag's values as doubles or as floats. The call
// passes a bare pointer, so an array of the wrong width would be misread rather than converted.
// False when the current directory does not know the tag.
bool SetRationals(TIFF* t, uint32_t tag, const double (&values)[3]) {
    const TIFFField* field = TIFFFindField(t, tag, TIFF_ANY);
    if (!field) return false;
    if (TIFFFieldSetGetSize(field) == 8) return TIFFSetField(t, tag, values) == 1;
    const float f[3] = {float(values[0]), float(values[1]), float(values[2])};
    return TIFFSetField(t, tag, f) == 1;
}

// The raw image in strips of 16 rows, with the raw data's unique id.
bool WriteRawImage(TIFF* t, const RawMosaic& stored, const RawDngOptions& options) {
    // The tag has a fixed length and no count is passed, so the array must hold exactly 16 bytes.
    const uint8_t unique[16] = {'V', 'e', 'l', 'm', 'o', 'r', 'a', ' ', 's', 'o', 'u', 'r', 'c', 'e', '0', '1'};
    return raw_dng_tiff::WriteRawImage(t, stored, options, 16, unique);
}

// A maker note in the common form: a name and an IFD whose one entry points at an absolute
// offset of the file that holds it.
std::vector<uint8_t> MakerNote() {
    // Six bytes of name, then an 8-byte little-endian TIFF header. Its IFD offset 8 counts from
    // the "II" at byte 6, so the IFD starts at byte 14, right where the entry is appended. The
    // whole note is 14 + 18 = 32 bytes.
    std::vector<uint8_t> note = {'V', 'E', 'L', 'M', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    const uint8_t entry[] = {1,    0,            // one entry
                             0x01, 0x10, 7, 0,   // tag 0x1001, undefined
                             64,   0,    0, 0,   // 64 bytes
                             0x10, 0x01, 0, 0,   // at file offset 0x110
                             0,    0,    0, 0};  // no next IFD
    note.insert(note.end(), entry, entry + sizeof entry);
    return note;
}

// DNG private data as the DNG format keeps a maker note: "Adobe", "MakN", the length, the byte
// order and the note's offset in its original file.
std::vector<uint8_t> PrivateData(const std::vector<uint8_t>& note) {
    std::vector<uint8_t> data = {'A', 'd', 'o', 'b', 'e', 0, 'M', 'a', 'k', 'N'};
    // The length covers the 2 bytes of byte order and the 4 bytes of offset as well as the note:
    // 32 + 6 = 38.
    const uint32_t length = uint32_t(note.size() + 6);
    // Most significant byte first, so 38 is written as 0, 0, 0, 38, although the note itself is
    // little-endian.
    for (int s = 24; s >= 0; s -= 8) data.push_back(uint8_t(length >> s));
    data.push_back('I');
    data.push_back('I');
    // The original offset 0x120, again most significant byte first.
    for (uint8_t b : {0, 0, 0x01, 0x20}) data.push_back(b);
    data.insert(data.end(), note.begin(), note.end());
    return data;
}

}  // namespace

bool WriteStructuredRawDng(const std::string& path, const RawMosaic& stored, const RawDngOptions& options,
                           const RawDngStructure& structure, const std::string& model, std::string* error) {
    TiffHandle tif(TIFFOpen(path.c_str(), "wl"));
    if (!tif) return Fail(error, "cannot create " + path);
    TIFF* t = tif.get();
    const std::vector<uint8_t> note = MakerNote();

    // The Exif and GPS IFDs first, so that IFD0 can point at them.
    TIFFCreateEXIFDirectory(t);
    SetShotExif(t);
    TIFFSetField(t, EXIFTAG_PIXELXDIMENSION, uint32_t(stored.width));
    TIFFSetField(t, EXIFTAG_PIXELYDIMENSION, uint32_t(stored.height));
    // The Exif directory is still current here; after it is written the note can no longer be
    // added to it.
    if (structure.makerData) TIFFSetField(t, EXIFTAG_MAKERNOTE, uint32_t(note.size()), note.data());
    uint64_t exifOffset = 0, gpsOffset = 0;
    if (!TIFFWriteCustomDirectory(t, &exifOffset)) return Fail(error, "cannot write the Exif IFD of " + path);
    // Releases the Exif values before the GPS directory is set up in the same handle.
    TIFFFreeDirectory(t);
    TIFFCreateGPSDirectory(t);
    const uint8_t gpsVersion[4] = {2, 3, 0, 0};
    TIFFSetField(t, GPSTAG_VERSIONID, gpsVersion);
    TIFFSetField(t, GPSTAG_LATITUDEREF, "N");
    TIFFSetField(t, GPSTAG_LONGITUDEREF, "E");
    // Degrees, minutes and seconds: 47, 22, 30 is 47.375 degrees. SetRationals needs the GPS
    // directory to be current.
    if (!SetRationals(t, GPSTAG_LATITUDE, {47.0, 22.0, 30.0}) ||
        !SetRationals(t, GPSTAG_LONGITUDE, {8.0, 32.0, 15.0}) || !TIFFWriteCustomDirectory(t, &gpsOffset)) {
        return Fail(error, "cannot write the GPS IFD of " + path);
    }
    TIFFFreeDirectory(t);
    TIFFCreateDirectory(t);

    // IFD0: the camera's tags with the preview or the raw image.
    if (structure.makerData) {
        // TIFFSetField refuses a tag it has no field for. The field is registered after
        // TIFFCreateDirectory, which sets the known fields back to the defaults. It has a fixed
        // count of 2 and passes no count, so setting it takes just a pointer.
        static const TIFFFieldInfo info = {ttag_t(kPrivateOffsetTag),          2, 2, TIFF_LONG, FIELD_CUSTOM, 1, 0,
                                           const_cast<char*>("PrivateOffsets")};
        if (TIFFMergeFieldInfo(t, &info, 1) != 0) return Fail(error, "cannot register the private tag");
    }
    SetCameraTags(t, options, model);
    TIFFSetField(t, TIFFTAG_EXIFIFD, exifOffset);
    TIFFSetField(t, TIFFTAG_GPSIFD, gpsOffset);
    if (structure.makerData) {
        const std::vector<uint8_t> data = PrivateData(note);
        // An absolute position in this very file, that of the Exif IFD, and a length. The position
        // fits 32 bits because the file is a classic TIFF.
        const uint32_t offsets[2] = {uint32_t(exifOffset), 64};
        TIFFSetField(t, TIFFTAG_DNGPRIVATEDATA, uint32_t(data.size()), data.data());
        // The value 1 declares that the maker note may be copied into another file, although the
        // note holds absolute offsets.
        TIFFSetField(t, TIFFTAG_MAKERNOTESAFETY, uint16_t(1));
        TIFFSetField(t, kPrivateOffsetTag, offsets);
    }
    if (structure.subImages) {
        uint64_t subIfds[2] = {0, 0};
        // Two entries make the next two directories written sub-IFDs, in that order. The raw image
        // and the half-size preview therefore have to follow IFD0 directly, with nothing written
        // between them.
        TIFFSetField(t, TIFFTAG_SUBIFD, 2, subIfds);
        if (!WriteGreyPicture(t, stored, 8, FILETYPE_REDUCEDIMAGE) || !TIFFWriteDirectory(t))
            return Fail(error, "cannot write the preview of " + path);
        if (!WriteRawImage(t, stored, options) || !TIFFWriteDirectory(t))
            return Fail(error, "cannot write the raw IFD of " + path);
        if (!WriteGreyPicture(t, stored, 2, FILETYPE_REDUCEDIMAGE) || !TIFFWriteDirectory(t))
            return Fail(error, "cannot write the half-size preview of " + path);
    } else if (!WriteRawImage(t, stored, options) || !TIFFWriteDirectory(t)) {
        return Fail(error, "cannot write the raw IFD0 of " + path);
    }
    // Any sub-IFDs have been used up by now, so this directory joins the main chain after IFD0.
    if (structure.thumbnail && (!WriteGreyPicture(t, stored, 16, FILETYPE_REDUCEDIMAGE) || !TIFFWriteDirectory(t)))
        return Fail(error, "cannot write the thumbnail of " + path);
    return true;
}

bool MakeStructuredRawDngPhoto(const FootageGenerator& generator, const std::string& folder,
                               const RawDngOptions& options, const RawDngStructure& structure, RawDngResult* result,
                               std::string* error) {
    // The plain DNG is only an intermediate that gets overwritten, so a trailer on it would be
    // lost.
    RawDngOptions plain = options;
    plain.trailer = false;
    if (!MakeRawDngPhoto(generator, folder, plain, result, error)) return false;
    // Resolved as in MakeRawDngPhoto, so both writers use the same model name.
    const std::string model = options.model.empty() ? generator.Rig().Camera().name : options.model;
    return WriteStructuredRawDng(result->dng, result->stored, options, structure, model, error);
}

}  // namespace vel_testing
