/*
 * Reads a DNG into an OpenCV matrix, either as stored samples or as a developed picture, and
 * writes a stitched matrix back as a new DNG that carries over the source's camera and colour
 * tags. Reading first walks the TIFF directories with a bounded parser, keeps their tags in a
 * DngNegative, checks that the raw data lies inside the file, and then hands the pixels to libtiff
 * or LibRaw. Writing needs that DngNegative: it lays down the Exif and GPS directories, then the
 * main one with the kept tags, new size tags and strips. The output goes to a temporary file that
 * is renamed over the destination at the end. Failures come back as kDng codes, and exceptions
 * from decoding or writing are turned into such codes.
 */
#include "utilities/raw_dng_utils.h"

#include <fcntl.h>
#include <libraw/libraw.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <set>

#include <opencv2/imgproc.hpp>

#include "llog/llog.h"

namespace vel {

namespace {

// TIFF and DNG tag numbers used here.
enum : uint16_t {
    kNewSubFileType = 254,
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kOrientation = 274,
    kSamplesPerPixel = 277,
    kStripByteCounts = 279,
    kPlanarConfig = 284,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSubIfds = 330,
    kSampleFormat = 339,
    kCfaRepeatPatternDim = 33421,
    kCfaPattern = 33422,
    kExifIfd = 34665,
    kGpsIfd = 34853,
    kDngVersion = 50706,
    kDngBackwardVersion = 50707,
    kCfaPlaneColor = 50710,
    kCfaLayout = 50711,
    kDefaultCropOrigin = 50719,
    kDefaultCropSize = 50720,
    kActiveArea = 50829,
    kOriginalDefaultFinalSize = 51089,
    kOriginalBestQualityFinalSize = 51090,
    kOriginalDefaultCropSize = 51091,
};
// Photometric values that mark raw samples: a colour filter mosaic with one sample per pixel, or
// linear samples already separated into channels. isRawIfd accepts either, and writeDng chooses
// between them.
constexpr uint16_t kPhotometricCfa = 32803;
constexpr uint16_t kPhotometricLinearRaw = 34892;

// The source's main and raw IFD entries that stay true of the stitched image: what the camera
// is and how its colours read. Everything else (the image's layout, directories and offsets into
// the source, previews, digests, maker data, opcodes and areas in source coordinates) is left out
// or written anew.
bool keptTag(uint16_t tag) {
    static const std::set<uint16_t> tags = {
        269,   270,   271,   272,   305,   306,   315,   316,   33432,  // names, make, model, software, dates, copyright
        37398,                                                          // TIFF/EP standard id
        50706, 50708, 50709,                                            // DNG version, camera models
        50710, 33421, 33422,                                            // CFA plane colours, repeat size and pattern
        50712, 50713, 50714, 50717,                                     // linearisation, black and white levels
        50718, 50721, 50722, 50723, 50724, 50725, 50726, 50727, 50728, 50729, 50730, 50731, 50732, 50733,
        50734, 50735, 50736, 50737, 50738, 50739, 50778, 50779, 50780, 50831, 50832, 50879, 50931, 50932,
        50934, 50935, 50936, 50937, 50938, 50939, 50940, 50941, 50942, 50964, 50965, 50981, 50982, 51041,
        51107, 51108, 51109, 51110, 52529, 52530, 52531, 52532, 52533, 52534, 52535, 52537, 52538, 52543};
    return tags.count(tag) != 0;
}

// Exif entries that are not the shot's: offsets (maker note, interoperability IFD) and sizes or
// places in the source's pixels.
bool droppedExifTag(uint16_t tag) {
    return tag == 37500 || tag == 40965 || tag == 40962 || tag == 40963 || tag == 37396 || tag == 41492;
}

// Zero stands for a type unknown here, which readIfd takes as the sign to skip the entry. Sizes
// are those in the file, not those libtiff uses in memory.
int typeSize(uint16_t type) {
    switch (type) {
        case TIFF_BYTE:
        case TIFF_ASCII:
        case TIFF_SBYTE:
        case TIFF_UNDEFINED: return 1;
        case TIFF_SHORT:
        case TIFF_SSHORT: return 2;
        case TIFF_LONG:
        case TIFF_SLONG:
        case TIFF_FLOAT:
        case TIFF_IFD: return 4;
        case TIFF_RATIONAL:
        case TIFF_SRATIONAL:
        case TIFF_DOUBLE: return 8;
        default: return 0;
    }
}

// The size of one byte-swapped unit: rationals swap as two 32-bit halves.
int unitSize(uint16_t type) { return type == TIFF_RATIONAL || type == TIFF_SRATIONAL ? 4 : typeSize(type); }

// Copies through memcpy because the byte vector promises no alignment for T. There is no bounds
// test here; numberAt compares the index with the count first.
template <typename T>
T valueOf(const DngTag& t, size_t i) {
    T v;
    std::memcpy(&v, t.data.data() + i * sizeof(T), sizeof(T));
    return v;
}

// Element i of a numeric entry, rationals divided out; 0 past the end.
double numberAt(const DngTag& t, size_t i) {
    // readIfd sizes data as count times the type size, so this one test bounds every read below.
    if (i >= t.count) return 0;
    switch (t.type) {
        case TIFF_BYTE:
        case TIFF_UNDEFINED:
        case TIFF_ASCII: return t.data[i];
        case TIFF_SBYTE: return int8_t(t.data[i]);
        case TIFF_SHORT: return valueOf<uint16_t>(t, i);
        case TIFF_SSHORT: return valueOf<int16_t>(t, i);
        case TIFF_LONG:
        case TIFF_IFD: return valueOf<uint32_t>(t, i);
        case TIFF_SLONG: return valueOf<int32_t>(t, i);
        case TIFF_FLOAT: return valueOf<float>(t, i);
        case TIFF_DOUBLE: return valueOf<double>(t, i);
        case TIFF_RATIONAL: {
            // A rational takes two 32-bit words, so element i has its numerator at word 2i and its
            // denominator at 2i + 1. A zero denominator reads as 0 instead of dividing.
            const uint32_t d = valueOf<uint32_t>(t, 2 * i + 1);
            return d ? double(valueOf<uint32_t>(t, 2 * i)) / d : 0;
        }
        case TIFF_SRATIONAL: {
            const int32_t d = valueOf<int32_t>(t, 2 * i + 1);
            return d ? double(valueOf<int32_t>(t, 2 * i)) / d : 0;
        }
        default: return 0;
    }
}

// Returns the first match as a pointer into the vector, valid only until the vector is changed or
// destroyed. Null means the tag is absent.
const DngTag* findTag(const std::vector<DngTag>& tags, uint16_t tag) {
    for (const DngTag& t : tags)
        if (t.tag == tag) return &t;
    return nullptr;
}

// An entry that is present but holds no values also gives the fallback.
double tagNumber(const std::vector<DngTag>& tags, uint16_t tag, double fallback) {
    const DngTag* t = findTag(tags, tag);
    return t && t->count > 0 ? numberAt(*t, 0) : fallback;
}

// A bounded reader of a TIFF file's directories: every offset and size is checked against the
// file before it is read.
class TiffStructure {
public:
    // If the seek fails the size stays 0, and then readHeader fails because its eight bytes do not
    // fit.
    explicit TiffStructure(FILE* file) : file_(file) {
        if (fseeko(file_, 0, SEEK_END) == 0) size_ = uint64_t(ftello(file_));
    }

    // false: no TIFF header at all.
    bool readHeader(uint32_t& firstIfd) {
        uint8_t h[8];
        if (!readAt(0, h, 8)) return false;
        if (h[0] == 'I' && h[1] == 'I') {
            little_ = true;
        } else if (h[0] == 'M' && h[1] == 'M') {
            little_ = false;
        } else {
            return false;
        }
        // Only classic TIFF passes, with its 32-bit offsets and 12-byte entries. BigTIFF carries
        // 43 here and is refused.
        if (u16(h + 2) != 42) return false;
        firstIfd = u32(h + 4);
        return true;
    }

    // false when the directory lies outside the file.
    bool readIfd(uint64_t offset, std::vector<DngTag>& tags) {
        uint8_t n[2];
        // The first eight bytes are the header, so no directory can start there. This also turns
        // away an offset of 0.
        if (offset < 8 || !readAt(offset, n, 2)) return false;
        const uint16_t count = u16(n);
        std::vector<uint8_t> entries(size_t(count) * 12);
        if (!readAt(offset + 2, entries.data(), entries.size())) return false;
        for (uint16_t k = 0; k < count; ++k) {
            const uint8_t* e = entries.data() + size_t(k) * 12;
            DngTag t;
            t.tag = u16(e);
            t.type = u16(e + 2);
            t.count = u32(e + 4);
            const int size = typeSize(t.type);
            if (size == 0) continue;  // a type this reader does not know: the entry is skipped
            const uint64_t bytes = uint64_t(t.count) * uint64_t(size);
            // Tested before the allocation, so a bogus count cannot ask for more memory than the
            // file has bytes. The product is formed in 64 bits: a count near 4 billion of 8-byte
            // values would overflow 32.
            if (bytes > size_) return false;
            t.data.resize(size_t(bytes));
            // Values of up to four bytes sit in the entry itself, left-aligned; longer ones are
            // stored elsewhere and the field holds their offset. Two SHORTs are read in place,
            // while a single RATIONAL of eight bytes is fetched through the offset.
            if (bytes <= 4) {
                std::memcpy(t.data.data(), e + 8, size_t(bytes));
            } else if (!readAt(u32(e + 8), t.data.data(), t.data.size())) {
                return false;
            }
            // From here on the data is in host byte order, which valueOf and the verbatim copy in
            // copyTag rely on.
            swapUnits(t);
            tags.push_back(std::move(t));
        }
        return true;
    }

    uint64_t size() const { return size_; }

private:
    bool readAt(uint64_t offset, void* out, size_t bytes) {
        // Written as a subtraction so that a large offset plus a large length cannot wrap round
        // and pass. With 1000 bytes in the file, offset 900 and length 200 fail because 200
        // exceeds 100.
        if (offset > size_ || bytes > size_ - offset) return false;
        if (fseeko(file_, off_t(offset), SEEK_SET) != 0) return false;
        return fread(out, 1, bytes, file_) == bytes;
    }
    uint16_t u16(const uint8_t* p) const { return little_ ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]); }
    uint32_t u32(const uint8_t* p) const {
        return little_ ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                       : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
    }
    void swapUnits(DngTag& t) const {
        const int unit = unitSize(t.type);
        const bool hostLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
        // Nothing to do for single bytes, or when file and host agree on the byte order.
        if (unit <= 1 || little_ == hostLittle) return;
        for (size_t i = 0; i + size_t(unit) <= t.data.size(); i += size_t(unit))
            std::reverse(t.data.begin() + long(i), t.data.begin() + long(i) + unit);
    }

    FILE* file_;
    uint64_t size_ = 0;
    bool little_ = true;
};

// Subfile type 0 means the full-resolution image. Previews set its lowest bit, so they do not
// match even if their samples are linear raw.
bool isRawIfd(const std::vector<DngTag>& tags) {
    const double photometric = tagNumber(tags, kPhotometric, 0);
    return tagNumber(tags, kNewSubFileType, 0) == 0 &&
           (photometric == kPhotometricCfa || photometric == kPhotometricLinearRaw);
}

// The file's directories: main IFD, raw IFD (searched in the main IFD and two levels of
// sub-IFDs), Exif and GPS IFDs.
struct DngLayout {
    // A rawOffset of 0 means not found yet, which is unambiguous because offset 0 holds the
    // header. When rawIsMain is set, rawTags is a copy of mainTags, so code using either list
    // needs no special case.
    std::vector<DngTag> mainTags, rawTags, exifTags, gpsTags;
    uint64_t rawOffset = 0;
    bool rawIsMain = false;
};

// On failure the layout may be partly filled, so it is to be used only after kDngOk. The file size
// is handed out for the later check of the raw data.
int parseLayout(const std::string& path, DngLayout& layout, uint64_t& fileSize) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return kDngOpenFileError;
    struct stat st {};
    // The bounds checks rest on a fixed, seekable size, so directories, pipes and devices are
    // refused here.
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(file);
        return kDngOpenFileError;
    }
    TiffStructure tiff(file);
    fileSize = tiff.size();
    uint32_t first = 0;
    int result = kDngOk;
    if (!tiff.readHeader(first)) {
        result = kDngBadFormat;
    } else if (!tiff.readIfd(first, layout.mainTags)) {
        result = kDngEndOfFile;
    } else if (!findTag(layout.mainTags, kDngVersion)) {
        result = kDngBadFormat;
    } else {
        if (isRawIfd(layout.mainTags)) {
            layout.rawTags = layout.mainTags;
            layout.rawOffset = first;
            layout.rawIsMain = true;
        } else {
            // Breadth-first list of directory offsets with their depth. The search ends even if
            // directories point at each other: at most 64 are taken from each one and only two
            // levels are followed, which makes 64 + 64 * 64 = 4160 at the most.
            std::vector<std::pair<uint64_t, int>> queue;
            auto addSubIfds = [&](const std::vector<DngTag>& tags, int depth) {
                if (const DngTag* s = findTag(tags, kSubIfds))
                    for (uint32_t i = 0; i < s->count && i < 64; ++i)
                        queue.emplace_back(uint64_t(numberAt(*s, i)), depth);
            };
            addSubIfds(layout.mainTags, 1);
            // Walks by index because addSubIfds appends to the same vector and may move its
            // elements. The first raw IFD found wins.
            for (size_t q = 0; q < queue.size() && layout.rawOffset == 0; ++q) {
                std::vector<DngTag> tags;
                if (!tiff.readIfd(queue[q].first, tags)) {
                    // One unreadable sub-IFD ends the search, even if a later one might have held
                    // the raw image.
                    result = kDngFileDamaged;
                    break;
                }
                if (isRawIfd(tags)) {
                    layout.rawTags = std::move(tags);
                    layout.rawOffset = queue[q].first;
                } else if (queue[q].second < 2) {
                    addSubIfds(tags, queue[q].second + 1);
                }
            }
            if (result == kDngOk && layout.rawOffset == 0) result = kDngBadFormat;
        }
        if (result == kDngOk) {
            // An unreadable Exif or GPS IFD costs only its own tags.
            const std::pair<uint16_t, std::vector<DngTag>*> pointers[] = {{kExifIfd, &layout.exifTags},
                                                                          {kGpsIfd, &layout.gpsTags}};
            for (const auto& pointer : pointers) {
                const DngTag* ifd = findTag(layout.mainTags, pointer.first);
                // readIfd may have appended some entries before failing, so they are cleared
                // rather than kept as a partial set.
                if (ifd && ifd->count > 0 && !tiff.readIfd(uint64_t(numberAt(*ifd, 0)), *pointer.second))
                    pointer.second->clear();
            }
        }
    }
    fclose(file);
    return result;
}

// Every strip or tile of the raw image lies inside the file.
bool rawDataInside(const std::vector<DngTag>& raw, uint64_t fileSize) {
    const DngTag* offsets = findTag(raw, kStripOffsets);
    const DngTag* counts = findTag(raw, kStripByteCounts);
    // Strips are looked for first. Tiles are used when either of the two strip entries is missing,
    // so offsets and counts come from the same scheme.
    if (!offsets || !counts) {
        offsets = findTag(raw, kTileOffsets);
        counts = findTag(raw, kTileByteCounts);
    }
    // Offsets and counts pair up by index, so differing lengths would leave some block without a
    // size.
    if (!offsets || !counts || offsets->count == 0 || offsets->count != counts->count) return false;
    for (uint32_t i = 0; i < offsets->count; ++i) {
        const uint64_t start = uint64_t(numberAt(*offsets, i)), bytes = uint64_t(numberAt(*counts, i));
        if (start > fileSize || bytes > fileSize - start) return false;
    }
    return true;
}

// libtiff's messages go to the log instead of standard error.
int tiffMessage(TIFF*, void* user, const char* module, const char* format, va_list args) {
    // Longer messages are cut to fit; vsnprintf still ends them with a NUL.
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    // The user pointer serves as a flag: errors are registered with a non-null one and logged,
    // warnings with null and dropped. Returning 1 tells libtiff the message is dealt with, so its
    // global handlers stay silent.
    if (user) LLOG(WARNING) << "libtiff " << (module ? module : "") << ": " << text;
    return 1;
}

// Owns the open options for one file. The pointer to itself given to the error handler is only
// compared with null in tiffMessage and not followed.
struct TiffOptions {
    TiffOptions() : options(TIFFOpenOptionsAlloc()) {
        TIFFOpenOptionsSetErrorHandlerExtR(options, tiffMessage, this);
        TIFFOpenOptionsSetWarningHandlerExtR(options, tiffMessage, nullptr);
    }
    ~TiffOptions() { TIFFOpenOptionsFree(options); }
    TIFFOpenOptions* options;
};

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Raw mode, uncompressed data: the raw IFD's strips or tiles through libtiff.
int readStoredSamples(const std::string& path, const DngLayout& layout, cv::Mat& image) {
    const std::vector<DngTag>& raw = layout.rawTags;
    const int width = int(tagNumber(raw, kImageWidth, 0)), height = int(tagNumber(raw, kImageLength, 0));
    const int bits = int(tagNumber(raw, kBitsPerSample, 0));
    const int format = int(tagNumber(raw, kSampleFormat, SAMPLEFORMAT_UINT));
    const int channels = int(tagNumber(raw, kSamplesPerPixel, 1));
    int depth = -1;
    // The combinations that map to an OpenCV depth; others, such as 16-bit floating point, leave
    // depth at -1 and are refused.
    if (bits == 8 && format == SAMPLEFORMAT_UINT) depth = CV_8U;
    if (bits == 16 && format == SAMPLEFORMAT_UINT) depth = CV_16U;
    if (bits == 16 && format == SAMPLEFORMAT_INT) depth = CV_16S;
    if (bits == 32 && format == SAMPLEFORMAT_INT) depth = CV_32S;
    if (depth < 0 || channels < 1 || channels > 4) return kDngUnsupported;
    // Planar files keep each channel in strips or tiles of its own, while the copying below
    // expects interleaved pixels. With one channel the two layouts are the same.
    if (channels > 1 && tagNumber(raw, kPlanarConfig, PLANARCONFIG_CONTIG) != PLANARCONFIG_CONTIG)
        return kDngUnsupported;
    // Limits the pixel count before the matrix is allocated. 40000 by 60000 is 2.4 billion, above
    // 2^31, and is refused.
    if (width <= 0 || height <= 0 || int64_t(width) * height > int64_t(1) << 31) return kDngFileDamaged;

    TiffOptions options;
    // The m turns off memory mapping, so the pixels come through ordinary reads and a short file
    // shows up as a failed read.
    TiffHandle tif(TIFFOpenExt(path.c_str(), "rm", options.options));
    if (!tif) return kDngFileDamaged;
    // libtiff opens at the main directory, so a raw image in a sub-IFD has to be selected by the
    // offset parseLayout found.
    if (!layout.rawIsMain && !TIFFSetSubDirectory(tif.get(), layout.rawOffset)) return kDngFileDamaged;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    // The matrix is sized from this file's own parser but filled by libtiff, so both must agree on
    // the dimensions before any pixel is copied.
    if (int(w) != width || int(h) != height) return kDngFileDamaged;

    const int type = CV_MAKETYPE(depth, channels);
    // A newly allocated matrix has no gaps between rows, which lets the strip branch decode
    // several rows straight into it.
    cv::Mat out(height, width, type);
    const size_t rowBytes = out.step[0];
    if (TIFFIsTiled(tif.get())) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileSize = TIFFTileSize(tif.get());
        if (tw == 0 || th == 0 || tileSize <= 0) return kDngFileDamaged;
        // Tiles are stored at full size even at the right and bottom edges, so each is decoded
        // into this buffer first and then clipped.
        std::vector<uint8_t> tile(static_cast<size_t>(tileSize));
        const size_t pixel = out.elemSize();
        for (uint32_t y = 0; y < h; y += th) {
            for (uint32_t x = 0; x < w; x += tw) {
                if (TIFFReadTile(tif.get(), tile.data(), x, y, 0, 0) < 0) return kDngFileDamaged;
                // The part of the tile inside the image. At a width of 1000 with 256-pixel tiles,
                // the last tile starts at 768 and gives 232 columns. Source rows are still a full
                // tile width apart.
                const uint32_t cw = std::min(tw, w - x), ch = std::min(th, h - y);
                for (uint32_t r = 0; r < ch; ++r)
                    std::memcpy(out.ptr<uint8_t>(int(y + r)) + x * pixel, tile.data() + size_t(r) * tw * pixel,
                                cw * pixel);
            }
        }
    } else {
        uint32_t rowsPerStrip = h;
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // An absent tag defaults to a huge value meaning one strip for the whole image, so it is
        // cut to the height. The lower bound of 1 keeps the loop below moving forward.
        rowsPerStrip = std::max<uint32_t>(1, std::min(rowsPerStrip, h));
        const uint32_t strips = TIFFNumberOfStrips(tif.get());
        // The last strip may be shorter: 3000 rows in strips of 1024 are read as 1024, 1024 and
        // 952.
        for (uint32_t s = 0, row = 0; row < h; ++s, row += rowsPerStrip) {
            if (s >= strips) return kDngFileDamaged;
            const size_t bytes = size_t(std::min(rowsPerStrip, h - row)) * rowBytes;
            // A short read counts as damage, so no partly filled image is returned.
            if (TIFFReadEncodedStrip(tif.get(), s, out.ptr<uint8_t>(int(row)), tmsize_t(bytes)) != tmsize_t(bytes))
                return kDngFileDamaged;
        }
    }
    image = out;
    return kDngOk;
}

// Folds LibRaw's codes into this module's; codes without a counterpart become kDngUnknownError.
int libRawCode(int code) {
    switch (code) {
        case LIBRAW_SUCCESS: return kDngOk;
        case LIBRAW_FILE_UNSUPPORTED: return kDngBadFormat;
        case LIBRAW_IO_ERROR: return kDngReadFileError;
        case LIBRAW_UNSUFFICIENT_MEMORY: return kDngMemoryError;
        case LIBRAW_DATA_ERROR: return kDngFileDamaged;
        case LIBRAW_TOO_BIG: return kDngUnsupported;
        default: return kDngUnknownError;
    }
}

// LibRaw's decoding: the unpacked samples (compressed raw data) or the processed picture.
int readWithLibRaw(const std::string& path, bool rendered, cv::Mat& image) {
    // A LibRaw object is large, so it lives on the heap and not on the stack.
    auto raw = std::make_unique<LibRaw>(0);
    int code = raw->open_file(path.c_str());
    // LibRaw opens many camera formats. One without a DNG version is treated as unsupported, to
    // match what parseLayout demands.
    if (code == LIBRAW_SUCCESS && !raw->imgdata.idata.dng_version) code = LIBRAW_FILE_UNSUPPORTED;
    if (code == LIBRAW_SUCCESS) code = raw->unpack();
    if (code != LIBRAW_SUCCESS) return libRawCode(code);
    if (!rendered) {
        const libraw_rawdata_t& data = raw->imgdata.rawdata;
        const int w = data.sizes.raw_width, h = data.sizes.raw_height;
        // The pointer that is set tells how the samples were unpacked: one value per pixel for a
        // mosaic, or three or four. The matrix is just a view of LibRaw's memory with its row
        // pitch in bytes, so it must be copied before the LibRaw object goes away on return.
        if (data.raw_image) {
            cv::Mat(h, w, CV_16UC1, data.raw_image, data.sizes.raw_pitch).copyTo(image);
        } else if (data.color3_image) {
            cv::Mat(h, w, CV_16UC3, data.color3_image, data.sizes.raw_pitch).copyTo(image);
        } else if (data.color4_image) {
            cv::Mat(h, w, CV_16UC4, data.color4_image, data.sizes.raw_pitch).copyTo(image);
        } else {
            return kDngUnsupported;
        }
        return kDngOk;
    }
    // Developed with the file's own tags: its black and white levels, its as-shot white and its
    // colour matrix into sRGB. The camera's samples already hold its picture's tones, so no curve
    // and no brightening go on top of them (those wash the picture out). AHD with a median pass
    // over the colour differences keeps fine detail from turning into colour fringes.
    libraw_output_params_t& params = raw->imgdata.params;
    params.use_camera_wb = 1;
    params.use_camera_matrix = 1;
    params.output_color = 1;
    params.output_bps = 8;
    params.gamm[0] = 1.0;
    params.gamm[1] = 1.0;
    params.no_auto_bright = 1;
    params.user_qual = 3;
    params.med_passes = 1;
    code = raw->dcraw_process();
    if (code != LIBRAW_SUCCESS) return libRawCode(code);
    int error = 0;
    libraw_processed_image_t* picture = raw->dcraw_make_mem_image(&error);
    // A null picture without a code would otherwise translate to success, hence the substitute
    // error.
    if (!picture) return libRawCode(error ? error : LIBRAW_UNSPECIFIED_ERROR);
    int result = kDngUnsupported;
    if (picture->type == LIBRAW_IMAGE_BITMAP && picture->colors == 3 && (picture->bits == 8 || picture->bits == 16)) {
        const int type = picture->bits == 8 ? CV_8UC3 : CV_16UC3;
        // A view without a copy of its own. cvtColor writes into separate memory, so the picture
        // can be released afterwards, and it puts the channels in OpenCV's blue, green, red order.
        const cv::Mat rgb(picture->height, picture->width, type, picture->data);
        cv::cvtColor(rgb, image, cv::COLOR_RGB2BGR);
        result = kDngOk;
    }
    LibRaw::dcraw_clear_mem(picture);
    return result;
}

}  // namespace

const DngTag* DngNegative::rawTag(uint16_t tag) const { return findTag(rawTags, tag); }

// Gives the four colour indices of a 2 by 2 mosaic row by row, for example 0, 1, 1, 2 for red,
// green, green, blue. The result is empty when the raw image is not a mosaic or its pattern has
// another size.
std::vector<uint8_t> DngNegative::cfaPattern() const {
    const DngTag* dim = rawTag(kCfaRepeatPatternDim);
    const DngTag* pattern = rawTag(kCfaPattern);
    if (tagNumber(rawTags, kPhotometric, 0) != kPhotometricCfa || !dim || !pattern || dim->count != 2 ||
        numberAt(*dim, 0) != 2 || numberAt(*dim, 1) != 2 || pattern->count != 4)
        return {};
    return std::vector<uint8_t>(pattern->data.begin(), pattern->data.begin() + 4);
}

// Mode 1 asks for the developed picture; any other value gives the raw samples. The image, width
// and height are written only on success.
int ReadDngImage(std::unique_ptr<DngNegative>& negative, const std::string& path, cv::Mat& image, int mode, int& width,
                 int& height) {
    try {
        DngLayout layout;
        uint64_t fileSize = 0;
        const int parsed = parseLayout(path, layout, fileSize);
        if (parsed != kDngOk) return parsed;

        auto kept = std::make_unique<DngNegative>();
        kept->sourcePath = path;
        kept->mainTags = layout.mainTags;
        kept->rawTags = layout.rawTags;
        kept->exifTags = layout.exifTags;
        kept->gpsTags = layout.gpsTags;
        // Handed over before the pixels are read, so the caller's previous negative is replaced
        // even when decoding fails afterwards. A failure in parseLayout leaves the previous one in
        // place.
        negative = std::move(kept);

        // Done before either library opens the file, so blocks that reach past its end are refused
        // for both modes.
        if (!rawDataInside(layout.rawTags, fileSize)) return kDngFileDamaged;
        cv::Mat out;
        int result = kDngOk;
        if (mode == 1) {
            result = readWithLibRaw(path, true, out);
        } else if (tagNumber(layout.rawTags, kCompression, COMPRESSION_NONE) == COMPRESSION_NONE &&
                   int(tagNumber(layout.rawTags, kBitsPerSample, 0)) % 8 == 0) {
            // Only uncompressed samples of whole bytes come here, and a missing compression entry
            // counts as uncompressed. Packed depths such as 12 or 14 bits go to LibRaw for
            // unpacking, as compressed data does.
            result = readStoredSamples(path, layout, out);
        } else {
            result = readWithLibRaw(path, false, out);
        }
        if (result != kDngOk) return result;
        image = out;
        width = out.cols;
        height = out.rows;
        return kDngOk;
    } catch (const std::bad_alloc&) {
        return kDngMemoryError;
    } catch (const std::exception& e) {
        LLOG(ERROR) << "Reading " << path << " failed: " << e.what();
        return kDngUnknownError;
    } catch (...) {
        LLOG(ERROR) << "Reading " << path << " failed";
        return kDngUnknownError;
    }
}

namespace {

// Rationals belong here because libtiff exchanges them with its callers as floating-point values,
// not as pairs of integers.
bool isFloating(TIFFDataType type) {
    return type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT || type == TIFF_DOUBLE;
}

bool isSigned(TIFFDataType type) {
    return type == TIFF_SBYTE || type == TIFF_SSHORT || type == TIFF_SLONG || type == TIFF_SLONG8;
}

// One entry set on the open file in the form libtiff's field for the tag takes. Tags libtiff
// does not know are registered first with the entry's own type. false: not set.
bool copyTag(TIFF* tif, const DngTag& t, std::deque<std::string>& names, bool registerUnknown) {
    // libtiff's own definition of the tag decides how the value must be passed, whatever type the
    // source used. TIFFSetField takes variable arguments, so a wrong width or a missing count
    // would be misread without a compile error.
    const TIFFField* field = TIFFFindField(tif, t.tag, TIFF_ANY);
    if (!field) {
        if (!registerUnknown) return false;
        // libtiff keeps the pointer to the name. A deque leaves its existing strings in place when
        // it grows, where a vector could move them and break earlier pointers.
        names.push_back("Tag" + std::to_string(t.tag));
        // Both counts are variable with 32-bit lengths, and the final 1 before the name makes the
        // count an argument, so such tags take the passCount route below.
        const TIFFFieldInfo info = {ttag_t(t.tag),
                                    TIFF_VARIABLE2,
                                    TIFF_VARIABLE2,
                                    TIFFDataType(t.type),
                                    FIELD_CUSTOM,
                                    1,
                                    1,
                                    const_cast<char*>(names.back().c_str())};
        if (TIFFMergeFieldInfo(tif, &info, 1) != 0) return false;
        field = TIFFFindField(tif, t.tag, TIFF_ANY);
        if (!field) return false;
    }
    const TIFFDataType type = TIFFFieldDataType(field);
    if (type == TIFF_ASCII) {
        std::string text(t.data.begin(), t.data.end());
        text = text.c_str();  // up to the first NUL
        // The count includes the terminating NUL.
        if (TIFFFieldPassCount(field)) return TIFFSetField(tif, t.tag, uint32_t(text.size() + 1), text.c_str()) == 1;
        return TIFFSetField(tif, t.tag, text.c_str()) == 1;
    }
    // The width of one element in libtiff's memory, which can differ from the size in the file: a
    // rational may be taken as a 4-byte float or an 8-byte double.
    const int size = TIFFFieldSetGetSize(field);
    const int readCount = TIFFFieldReadCount(field);
    const bool passCount = TIFFFieldPassCount(field);
    uint32_t count = t.count;
    if (!passCount && readCount > 1) {
        // A field of fixed length is read in full by libtiff, so too few values would make it run
        // past the buffer. Surplus values are ignored.
        if (t.count < uint32_t(readCount)) return false;
        count = uint32_t(readCount);
    }
    // Refuses empty entries and fields whose length follows a rule not handled here.
    if (count == 0 || (!passCount && readCount < 1 && readCount != TIFF_VARIABLE)) return false;
    // Single values travel as plain arguments, not by pointer. Each must have the width libtiff
    // takes off the argument list: double for floating types, 64 or 32 bits for wide integers, int
    // for the rest.
    if (!passCount && readCount == 1) {
        const double v = numberAt(t, 0);
        if (isFloating(type)) return TIFFSetField(tif, t.tag, v) == 1;
        if (size == 8) return TIFFSetField(tif, t.tag, uint64_t(int64_t(v))) == 1;
        if (size == 4) return TIFFSetField(tif, t.tag, uint32_t(int64_t(v))) == 1;
        return TIFFSetField(tif, t.tag, int(v)) == 1;
    }
    std::vector<uint8_t> values(size_t(count) * size_t(size));
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* out = values.data() + size_t(i) * size_t(size);
        // With equal type and width the bytes are already right and are copied as they are.
        // Otherwise the value goes through double: a SHORT of 100 for a field libtiff holds as
        // LONG becomes a 32-bit 100.
        if (t.type == type && typeSize(t.type) == size && !isFloating(type)) {
            std::memcpy(out, t.data.data() + size_t(i) * size_t(size), size_t(size));
            continue;
        }
        const double v = numberAt(t, i);
        if (isFloating(type)) {
            if (size == 4) {
                const float f = float(v);
                std::memcpy(out, &f, 4);
            } else {
                std::memcpy(out, &v, 8);
            }
        } else {
            // For unsigned fields a negative value becomes 0, since converting a negative double
            // to an unsigned integer is undefined.
            const int64_t n = isSigned(type) ? int64_t(v) : int64_t(uint64_t(std::max(0.0, v)));
            std::memcpy(out, &n, size_t(size));  // little-endian host: the low bytes
        }
    }
    if (passCount) return TIFFSetField(tif, t.tag, count, values.data()) == 1;
    return TIFFSetField(tif, t.tag, values.data()) == 1;
}

// The new entries of the stitched image: size-related crop and original sizes.
bool registerOriginalSizes(TIFF* tif) {
    // Each takes two values and no count, so writeDng passes a plain array of two. A definition
    // libtiff already has is left alone.
    static const TIFFFieldInfo info[] = {
        {kOriginalDefaultFinalSize, 2, 2, TIFF_LONG, FIELD_CUSTOM, 1, 0, const_cast<char*>("OriginalDefaultFinalSize")},
        {kOriginalBestQualityFinalSize, 2, 2, TIFF_LONG, FIELD_CUSTOM, 1, 0,
         const_cast<char*>("OriginalBestQualityFinalSize")},
        {kOriginalDefaultCropSize, 2, 2, TIFF_RATIONAL, FIELD_CUSTOM, 1, 0,
         const_cast<char*>("OriginalDefaultCropSize")}};
    for (const TIFFFieldInfo& f : info)
        if (!TIFFFindField(tif, f.field_tag, TIFF_ANY) && TIFFMergeFieldInfo(tif, &f, 1) != 0) return false;
    return true;
}

struct RawSampleLayout {
    int bits = 0;
    int format = 0;
};

// Maps an OpenCV depth to the stored bit count and sample format; false for depths such as signed
// 8-bit or double, which WriteDngImage then refuses. A signed 16-bit -1 is read back as 65535.
bool sampleLayout(int depth, RawSampleLayout& layout) {
    switch (depth) {
        case CV_8U: layout = {8, SAMPLEFORMAT_UINT}; return true;
        case CV_16U:
        case CV_16S: layout = {16, SAMPLEFORMAT_UINT}; return true;  // signed samples stored as unsigned
        case CV_32S: layout = {32, SAMPLEFORMAT_INT}; return true;
        case CV_32F: layout = {32, SAMPLEFORMAT_IEEEFP}; return true;
        default: return false;
    }
}

// A file of its own beside the destination, created exclusively.
int createTemporary(const std::string& path, std::string& temporary) {
    // The process id separates programs and the atomic counter separates threads and calls, giving
    // names such as a.dng.part-4321-0. Staying in the destination's folder keeps the final rename
    // within one file system.
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = path + ".part-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        const int fd = open(temporary.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try. Any other error returns at once with
        // errno intact for the caller's message.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

int writeDng(const DngNegative& negative, TIFF* tif, const cv::Mat& image, const RawSampleLayout& samples) {
    std::deque<std::string> names;
    // The Exif and GPS IFDs first, written anew, so that the main IFD can point at them.
    uint64_t exifOffset = 0, gpsOffset = 0;
    if (!negative.exifTags.empty()) {
        if (TIFFCreateEXIFDirectory(tif) != 0) return kDngWriteFileError;
        // Entries that cannot be set are passed over in silence, and tags libtiff does not know
        // are not registered, so one odd entry does not cost the file.
        for (const DngTag& t : negative.exifTags)
            if (!droppedExifTag(t.tag)) copyTag(tif, t, names, false);
        if (!TIFFWriteCustomDirectory(tif, &exifOffset)) return kDngWriteFileError;
        TIFFFreeDirectory(tif);  // the Exif values, which starting the next IFD would not release
    }
    if (!negative.gpsTags.empty()) {
        if (TIFFCreateGPSDirectory(tif) != 0) return kDngWriteFileError;
        for (const DngTag& t : negative.gpsTags) copyTag(tif, t, names, false);
        if (!TIFFWriteCustomDirectory(tif, &gpsOffset)) return kDngWriteFileError;
        TIFFFreeDirectory(tif);
    }
    if (exifOffset || gpsOffset) {
        // Starts a fresh main directory after the Exif or GPS one. If neither was written, the
        // directory the handle began with is still unused and serves as the main one.
        if (TIFFCreateDirectory(tif) != 0) return kDngWriteFileError;
        if (exifOffset) TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);
        if (gpsOffset) TIFFSetField(tif, TIFFTAG_GPSIFD, gpsOffset);
    }
    // Must follow the last directory creation, because starting a directory resets libtiff's table
    // of known fields and would drop these definitions.
    if (!registerOriginalSizes(tif)) return kDngWriteFileError;

    // The source's tags: the main IFD's, then the raw IFD's over them.
    const bool cfa =
        image.channels() == 1 && tagNumber(negative.rawTags, kPhotometric, kPhotometricCfa) == kPhotometricCfa;
    // Keyed by tag, so a raw IFD entry replaces the main one of the same number, and the tags are
    // then set in ascending order. The pointers refer into the negative, which stays unchanged
    // meanwhile.
    std::map<uint16_t, const DngTag*> tags;
    for (const auto* list : {&negative.mainTags, &negative.rawTags})
        for (const DngTag& t : *list)
            if (keptTag(t.tag)) tags[t.tag] = &t;
    // An image with three channels, or from a linear source, has no mosaic, so pattern tags would
    // contradict its photometric value.
    if (!cfa) {
        for (uint16_t tag : {kCfaRepeatPatternDim, kCfaPattern, kCfaPlaneColor, kCfaLayout}) tags.erase(tag);
    }
    for (const auto& entry : tags) {
        // A failed tag is logged and left out; the rest of the file is still written.
        if (!copyTag(tif, *entry.second, names, true)) LLOG(WARNING) << "DNG tag " << entry.first << " not copied";
    }

    const uint32_t w = uint32_t(image.cols), h = uint32_t(image.rows);
    const uint8_t backward[4] = {1, 4, 0, 0};
    // Active area runs top, left, bottom, right, so 4000 by 3000 gives 0, 0, 3000, 4000. The crop
    // entries below run horizontal first. Both cover the full image because the source's areas do
    // not apply to the stitched size.
    const uint32_t area[4] = {0, 0, h, w};
    const float cropOrigin[2] = {0, 0};
    const float cropSize[2] = {float(w), float(h)};
    const uint32_t finalSize[2] = {w, h};
    const float originalCrop[2] = {float(w), float(h)};
    // These follow the copied tags so that they win where both set the same entry. The chain stops
    // at the first failure, and ok is tested before any pixel is written.
    bool ok = TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0) && TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, samples.bits) &&
              TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, samples.format) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, image.channels()) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, cfa ? kPhotometricCfa : kPhotometricLinearRaw) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, backward) && TIFFSetField(tif, TIFFTAG_ACTIVEAREA, area) &&
              TIFFSetField(tif, TIFFTAG_DEFAULTCROPORIGIN, cropOrigin) &&
              TIFFSetField(tif, TIFFTAG_DEFAULTCROPSIZE, cropSize) &&
              TIFFSetField(tif, kOriginalDefaultFinalSize, finalSize) &&
              TIFFSetField(tif, kOriginalBestQualityFinalSize, finalSize) &&
              TIFFSetField(tif, kOriginalDefaultCropSize, originalCrop);
    // The version is at least the backward version written here.
    const DngTag* version = findTag(negative.mainTags, kDngVersion);
    if (!version || version->type != TIFF_BYTE || version->count != 4 ||
        std::lexicographical_compare(version->data.begin(), version->data.end(), backward, backward + 4))
        ok = ok && TIFFSetField(tif, TIFFTAG_DNGVERSION, backward);
    const size_t rowBytes = size_t(w) * image.elemSize();
    // Aims at strips of up to 1 MiB, with at least one row and at most the whole image. 6000
    // pixels of 2 bytes make 12000 bytes a row, so 1048576 / 12000 gives 87 rows.
    const uint32_t rowsPerStrip =
        uint32_t(std::max<size_t>(1, std::min<size_t>(h, (1u << 20) / std::max<size_t>(1, rowBytes))));
    ok = ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    if (!ok) return kDngWriteFileError;

    // A strip is written as one block of consecutive rows, so a matrix that is a view with gaps
    // between its rows is copied first.
    const cv::Mat data = image.isContinuous() ? image : image.clone();
    for (uint32_t strip = 0, row = 0; row < h; ++strip, row += rowsPerStrip) {
        // The last strip holds what remains: 3000 rows in strips of 87 leave 42 for the 35th.
        const size_t bytes = size_t(std::min(rowsPerStrip, h - row)) * rowBytes;
        if (TIFFWriteEncodedStrip(tif, strip, const_cast<uint8_t*>(data.ptr<uint8_t>(int(row))), tmsize_t(bytes)) !=
            tmsize_t(bytes))
            return kDngWriteFileError;
    }
    // The flush pushes out what libtiff still holds, so that the caller's fsync covers the whole
    // file.
    if (!TIFFWriteDirectory(tif) || !TIFFFlush(tif)) return kDngWriteFileError;
    return kDngOk;
}

}  // namespace

// The destination is touched only by the final rename, so a failed write leaves an existing file
// there as it was, even when it is the source itself.
int WriteDngImage(const std::unique_ptr<DngNegative>& negative, const std::string& path, const cv::Mat& image) {
    RawSampleLayout samples;
    if (!sampleLayout(image.depth(), samples) || image.dims != 2 || image.empty() || image.channels() > 4 ||
        (image.channels() != 1 && image.channels() != 3))
        return kDngUnsupported;
    if (!negative) {
        LLOG(ERROR) << "No DNG source to write " << path << " from";
        return kDngUnknownError;
    }
    struct stat st {};
    // A directory could not be replaced by the rename, so it is refused before the work is done. A
    // path that does not exist yet is fine.
    if (path.empty() || (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return kDngOpenFileError;

    std::string temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0) {
        LLOG(ERROR) << "Cannot create a DNG beside " << path << ": " << std::strerror(errno);
        return kDngOpenFileError;
    }
    // Stands as the result if libtiff cannot open the descriptor.
    int result = kDngWriteFileError;
    try {
        // Declared before the handle so that it is destroyed after it.
        TiffOptions options;
        // Closing the handle closes the descriptor too, also when an exception leaves early.
        TiffHandle tif(TIFFFdOpenExt(fd, temporary.c_str(), "wl", options.options));
        if (!tif) {
            // Without a handle nobody else owns the descriptor, so it is closed here.
            close(fd);
        } else {
            result = writeDng(*negative, tif.get(), image, samples);
            // The data must reach the disk before the rename; otherwise a crash could leave the
            // final name on an incomplete file. The descriptor is still open because the handle
            // lives until the end of the block.
            if (result == kDngOk && fsync(fd) != 0) result = kDngWriteFileError;
        }
    } catch (const std::bad_alloc&) {
        result = kDngMemoryError;
    } catch (const std::exception& e) {
        LLOG(ERROR) << "Writing " << path << " failed: " << e.what();
        result = kDngUnknownError;
    } catch (...) {
        result = kDngUnknownError;
    }
    // By now the handle is closed. The rename replaces an existing file in one step, so readers
    // see either the old file or the finished new one.
    if (result == kDngOk && std::rename(temporary.c_str(), path.c_str()) != 0) result = kDngWriteFileError;
    if (result != kDngOk) {
        // Also reached when the rename itself failed, so no temporary file is left behind on a
        // reported error.
        unlink(temporary.c_str());
        LLOG(ERROR) << "Writing the DNG " << path << " failed with code " << result;
    }
    return result;
}

}  // namespace vel
