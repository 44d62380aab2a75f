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

using raw_dng_tiff::Cell;
using raw_dng_tiff::SetLayout;

bool SetRationals(TIFF* t, uint32_t tag, const double (&values)[3]) {
  const TIFFField* field = TIFFFindField(t, tag, TIFF_ANY);
  if (!field) return false;
  if (TIFFFieldSetGetSize(field) == 8) return TIFFSetField(t, tag, values) == 1;
  const float f[3] = {float(values[0]), float(values[1]), float(values[2])};
  return TIFFSetField(t, tag, f) == 1;
}

// A grey 8-bit RGB picture of every step-th sample.
bool WriteGreyPicture(TIFF* t, const RawMosaic& stored, int step, uint32_t subfileType) {
  const int w = std::max(1, stored.width / step), h = std::max(1, stored.height / step);
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, subfileType);
  SetLayout(t, w, h, 8, 3, PHOTOMETRIC_RGB, uint32_t(h));
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint16_t s = stored.samples[size_t(y) * size_t(step) * size_t(stored.width) + size_t(x) * size_t(step)];
      std::fill_n(&pixels[(size_t(y) * size_t(w) + size_t(x)) * 3], 3, uint8_t(s >> 4));
    }
  }
  return TIFFWriteEncodedStrip(t, 0, pixels.data(), tmsize_t(pixels.size())) >= 0;
}

void SetCameraTags(TIFF* t, const RawDngOptions& options, const std::string& model) {
  const uint8_t version[4] = {1, 4, 0, 0};
  const std::string unique = model.rfind(options.make, 0) == 0 ? model : options.make + " " + model;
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

bool WriteRawImage(TIFF* t, const RawMosaic& stored, const RawDngOptions& options) {
  const uint16_t repeat[2] = {2, 2};
  const uint32_t white[1] = {4095};
  const float black[1] = {0.0f};
  const uint16_t blackRepeat[2] = {1, 1};
  const float cropOrigin[2] = {0.0f, 0.0f};
  const float cropSize[2] = {float(stored.width), float(stored.height)};
  const uint8_t unique[16] = {'V', 'e', 'l', 'm', 'o', 'r', 'a', ' ', 's', 'o', 'u', 'r', 'c', 'e', '0', '1'};
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
  const uint32_t rowsPerStrip = uint32_t(std::max(1, std::min(stored.height, 16)));
  SetLayout(t, stored.width, stored.height, options.packed12 ? 12 : 16, 1, PHOTOMETRIC_CFA, rowsPerStrip);
  TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
  TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, Cell(options.pattern));
  TIFFSetField(t, TIFFTAG_BLACKLEVELREPEATDIM, blackRepeat);
  TIFFSetField(t, TIFFTAG_BLACKLEVEL, 1, black);
  TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, white);
  TIFFSetField(t, TIFFTAG_DEFAULTCROPORIGIN, cropOrigin);
  TIFFSetField(t, TIFFTAG_DEFAULTCROPSIZE, cropSize);
  TIFFSetField(t, TIFFTAG_RAWDATAUNIQUEID, unique);
  const size_t packedRow = (size_t(stored.width) * 12 + 7) / 8;  // each packed row starts on a byte
  for (uint32_t strip = 0, row = 0; row < uint32_t(stored.height); ++strip, row += rowsPerStrip) {
    const uint32_t rows = std::min(rowsPerStrip, uint32_t(stored.height) - row);
    const uint16_t* data = stored.samples.data() + size_t(row) * size_t(stored.width);
    if (!options.packed12) {
      if (TIFFWriteEncodedStrip(t, strip, const_cast<uint16_t*>(data), tmsize_t(rows) * stored.width * 2) < 0)
        return false;
      continue;
    }
    std::vector<uint8_t> packed(packedRow * rows, 0);
    for (uint32_t r = 0; r < rows; ++r) {
      for (int x = 0; x < stored.width; ++x) {
        const uint32_t v = data[size_t(r) * size_t(stored.width) + size_t(x)] & 0xFFF;
        const size_t bit = size_t(x) * 12;
        uint8_t* p = &packed[r * packedRow + bit / 8];
        if (bit % 8 == 0) {
          p[0] = uint8_t(v >> 4);
          p[1] = uint8_t(p[1] | (v & 0xF) << 4);
        } else {
          p[0] = uint8_t(p[0] | v >> 8);
          p[1] = uint8_t(v);
        }
      }
    }
    if (TIFFWriteRawStrip(t, strip, packed.data(), tmsize_t(packed.size())) < 0) return false;
  }
  return true;
}

// A maker note in the common form: a name and an IFD whose one entry points at an absolute
// offset of the file that holds it.
std::vector<uint8_t> MakerNote() {
  std::vector<uint8_t> note = {'V', 'E', 'L', 'M', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
  const uint8_t entry[] = {1, 0,                // one entry
                           0x01, 0x10, 7, 0,    // tag 0x1001, undefined
                           64, 0, 0, 0,         // 64 bytes
                           0x10, 0x01, 0, 0,    // at file offset 0x110
                           0, 0, 0, 0};         // no next IFD
  note.insert(note.end(), entry, entry + sizeof entry);
  return note;
}

// DNG private data as the DNG format keeps a maker note: "Adobe", "MakN", the length, the byte
// order and the note's offset in its original file.
std::vector<uint8_t> PrivateData(const std::vector<uint8_t>& note) {
  std::vector<uint8_t> data = {'A', 'd', 'o', 'b', 'e', 0, 'M', 'a', 'k', 'N'};
  const uint32_t length = uint32_t(note.size() + 6);
  for (int s = 24; s >= 0; s -= 8) data.push_back(uint8_t(length >> s));
  data.push_back('I');
  data.push_back('I');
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
  TIFFSetField(t, EXIFTAG_EXPOSURETIME, 1.0 / 120.0);
  TIFFSetField(t, EXIFTAG_FNUMBER, 2.0);
  const uint16_t iso[1] = {100};
  TIFFSetField(t, EXIFTAG_ISOSPEEDRATINGS, 1, iso);
  TIFFSetField(t, EXIFTAG_DATETIMEORIGINAL, "2026:01:01 12:00:00");
  TIFFSetField(t, EXIFTAG_FOCALLENGTH, 1.2);
  TIFFSetField(t, EXIFTAG_PIXELXDIMENSION, uint32_t(stored.width));
  TIFFSetField(t, EXIFTAG_PIXELYDIMENSION, uint32_t(stored.height));
  if (structure.makerData) TIFFSetField(t, EXIFTAG_MAKERNOTE, uint32_t(note.size()), note.data());
  uint64_t exifOffset = 0, gpsOffset = 0;
  if (!TIFFWriteCustomDirectory(t, &exifOffset)) return Fail(error, "cannot write the Exif IFD of " + path);
  TIFFFreeDirectory(t);
  TIFFCreateGPSDirectory(t);
  const uint8_t gpsVersion[4] = {2, 3, 0, 0};
  TIFFSetField(t, GPSTAG_VERSIONID, gpsVersion);
  TIFFSetField(t, GPSTAG_LATITUDEREF, "N");
  TIFFSetField(t, GPSTAG_LONGITUDEREF, "E");
  if (!SetRationals(t, GPSTAG_LATITUDE, {47.0, 22.0, 30.0}) || !SetRationals(t, GPSTAG_LONGITUDE, {8.0, 32.0, 15.0}) ||
      !TIFFWriteCustomDirectory(t, &gpsOffset)) {
    return Fail(error, "cannot write the GPS IFD of " + path);
  }
  TIFFFreeDirectory(t);
  TIFFCreateDirectory(t);

  // IFD0: the camera's tags with the preview or the raw image.
  if (structure.makerData) {
    static const TIFFFieldInfo info = {ttag_t(kPrivateOffsetTag), 2, 2, TIFF_LONG, FIELD_CUSTOM, 1, 0,
                                       const_cast<char*>("PrivateOffsets")};
    if (TIFFMergeFieldInfo(t, &info, 1) != 0) return Fail(error, "cannot register the private tag");
  }
  SetCameraTags(t, options, model);
  TIFFSetField(t, TIFFTAG_EXIFIFD, exifOffset);
  TIFFSetField(t, TIFFTAG_GPSIFD, gpsOffset);
  if (structure.makerData) {
    const std::vector<uint8_t> data = PrivateData(note);
    const uint32_t offsets[2] = {uint32_t(exifOffset), 64};
    TIFFSetField(t, TIFFTAG_DNGPRIVATEDATA, uint32_t(data.size()), data.data());
    TIFFSetField(t, TIFFTAG_MAKERNOTESAFETY, uint16_t(1));
    TIFFSetField(t, kPrivateOffsetTag, offsets);
  }
  if (structure.subImages) {
    uint64_t subIfds[2] = {0, 0};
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
  if (structure.thumbnail && (!WriteGreyPicture(t, stored, 16, FILETYPE_REDUCEDIMAGE) || !TIFFWriteDirectory(t)))
    return Fail(error, "cannot write the thumbnail of " + path);
  return true;
}

bool MakeStructuredRawDngPhoto(const FootageGenerator& generator, const std::string& folder,
                               const RawDngOptions& options, const RawDngStructure& structure, RawDngResult* result,
                               std::string* error) {
  RawDngOptions plain = options;
  plain.trailer = false;
  if (!MakeRawDngPhoto(generator, folder, plain, result, error)) return false;
  const std::string model = options.model.empty() ? generator.Rig().Camera().name : options.model;
  return WriteStructuredRawDng(result->dng, result->stored, options, structure, model, error);
}

}  // namespace vel_testing
