// The video-editing host's importer interface as this plug-in speaks it: selectors, result codes,
// the packed little-endian records at the host's byte offsets, the host memory functions and the
// suites the plug-in calls. The host's own headers are not used; both the plug-in and the tests'
// host program are built against this one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace importer {

// Selectors the plug-in answers; every other one is answered with kUnsupported.
enum Selector : int32_t {
    kInit = 0,
    kShutdown = 1,
    kSuspendFile = 8,
    kCloseFile = 9,
    kAnalysis = 12,
    kDescribeFrames = 13,
    kFileTypes = 14,
    kImportAudio = 25,
    kPixelFormat = 27,
    kGetInfo = 37,
    kOpenFile = 39,
    kPreferredFrameSize = 45,
    kImportImage = 47,
    kGetTimeInfo = 52,
    kSetTimeInfo = 53,
    // Requests with nothing to do in this plug-in: answered with kNoError. They play no other
    // part here, so their numbers name them.
    kAcknowledged23 = 23,
    kAcknowledged24 = 24,
    kAcknowledged43 = 43,
    kCanSupplyMetadata = 36,
    kPreferences = 38,
    kSaveFile = 40,
    kDeleteFile = 41,
    kCalcSize = 42,
    kTrimFile = 44,
};

// The handlers return these values to the host as they stand, with 0 as success, so a number may
// not be changed or reused. GetFileInfo, for example, answers kNotOpen when the private data, its
// holder or the source is absent, while OpenFile answers kCannotOpen for every failure.
enum Result : int32_t {
    kNoError = 0,
    kNotOpen = 2,
    kUnsupported = 3,
    kSizeQueryFailed = 4,
    kBadFrameSizeIndex = 5,
    kCannotOpen = 6,
    kSaveFailed = 14,
    kDeleteFailed = 15,
    kTrimFailed = 22,
    kInitFailed = 99,
    // The fixed answer to kCanSupplyMetadata, returned without doing anything.
    kCanSupplyMetadataAnswer = 101,
    kBadIndex = 301,
};

// The first character lands in the top byte, so FourCC('v', 'e', 'l', 'v') is 0x76656C76. Going
// through uint8_t keeps a negative char from spreading sign bits over the other bytes, and
// shifting as unsigned avoids overflowing into the sign bit.
constexpr int32_t FourCC(char a, char b, char c, char d) {
    return int32_t((uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
                   uint32_t(uint8_t(d)));
}
// FillVideoInfo handles every type other than kFileTypeImage as footage, but GetFileInfo reports
// audio for kFileTypeVideo alone.
constexpr int32_t kFileTypeVideo = FourCC('v', 'e', 'l', 'v');
constexpr int32_t kFileTypeImage = FourCC('v', 'e', 'l', 'p');
// The byte order is the reverse of what FourCC builds: FourCC('b', 'g', 'r', 'a') would be
// 0x62677261, which little-endian memory holds as "argb".
constexpr int32_t kPixelFormatBgra = 0x61726762;    // 8-bit BGRA, the bytes "bgra" in memory
constexpr int32_t kPixelFormatYuv420 = 0x46317659;  // planar 8-bit YUV 4:2:0
// GetFileInfo stores this in the clip header for footage, and kPixelFormatBgra for images. It
// differs from kPixelFormatYuv420 in one byte (0x69 against 0x31), so the two do not compare
// equal.
constexpr int32_t kHeaderPixelFormatVideo = 0x46697659;
constexpr int32_t kSubtypeRle = 0x524C455F;  // "RLE_"
constexpr int32_t kSubtypeRaw = 0x52415720;
constexpr int32_t kSubtypeV410 = 0x31307975;
constexpr int32_t kImporterCode = 0x53444B5F;  // "SDK_"
constexpr int32_t kAudioFloat32 = 6;
// Frame-rate codes of the time suite.
constexpr int32_t kRate23976 = 1;
constexpr int32_t kRate2997 = 4;
constexpr int32_t kRate5994 = 7;
// Access mode of frame buffers the plug-in writes.
constexpr int32_t kAccessReadWrite = 2;

using Handle = char**;
using FrameHandle = void*;
// A file reference with all bits set is "none".
using FileRef = void*;
// A function and not a constexpr constant, because reinterpret_cast from an integer is not allowed
// in a constant expression. Null is a different value from this one, so code that tests for a
// usable reference has to reject both.
inline FileRef NoFileRef() { return reinterpret_cast<FileRef>(~uintptr_t(0)); }

// Host memory: relocatable handles and plain blocks.
struct MemoryFuncs {
    // The result points to the block's pointer, and the block may move. Keep the handle and go
    // through PrivateData again after calling the host, instead of storing the inner pointer for
    // long.
    Handle (*newHandle)(int32_t size);
    void (*disposeHandle)(Handle handle);
    char* (*newPtr)(int32_t size);
    void (*disposePtr)(char* ptr);
};

// Gives and takes back suites by name and version.
struct BasicSuite {
    // A result of 0 means the suite was delivered through the last argument; Acquire turns
    // anything else into a null pointer.
    int32_t (*acquireSuite)(const char* name, int32_t version, const void** suite);
    // Takes the name and version and not the suite pointer, so the release has to repeat the same
    // pair of constants that the acquire used.
    int32_t (*releaseSuite)(const char* name, int32_t version);
};

struct UtilFuncs {
    BasicSuite* (*getBasicSuite)();
};

// GetFileInfo and NewPrivateData check this record and the pointers they need from it for null
// before use, and a missing record counts as interface version 0.
struct StdParms {
    int32_t interfaceVersion;
    MemoryFuncs* memory;
    UtilFuncs* utilities;
};

#pragma pack(push, 1)
struct Rect {
    int32_t left, top, right, bottom;
};
// A requested frame: width, height, pixel format.
struct FrameFormat {
    int32_t width;
    int32_t height;
    int32_t pixelFormat;
};
#pragma pack(pop)

constexpr const char* kCreatorSuiteName = "Premiere PPix Creator Suite";
constexpr int32_t kCreatorSuiteVersion = 1;
// The suites are tables of function pointers that the host fills. A function is found by its
// position alone, so members may not be reordered or removed, and each layout belongs to the
// version number declared with it.
struct CreatorSuite {
    int32_t (*createPPix)(FrameHandle* slot, int32_t access, int32_t pixelFormat, const Rect* bounds);
};

constexpr const char* kCacheSuiteName = "Premiere PPix Cache Suite";
constexpr int32_t kCacheSuiteVersion = 6;
struct CacheSuite {
    // The importer id, stream, frame index and preference bytes recur in getFrameFromCache. A
    // lookup has to pass the same values as the add did if it is to find the frame again.
    int32_t (*addFrameToCache)(int32_t importerId, int32_t stream, FrameHandle frame, int32_t frameIndex,
                               const void* prefs, int32_t prefsLength);
    // 0 when found; the slot then holds the cached frame.
    int32_t (*getFrameFromCache)(int32_t importerId, int32_t stream, int32_t frameIndex, int32_t formatCount,
                                 const FrameFormat* formats, FrameHandle* slot, const void* prefs, int32_t prefsLength);
    // Seven placeholder slots keep flushCache at index 9, which is byte 72 with 8-byte pointers.
    // Dropping one would make a flush call some other host function.
    void* unused2to8[7];
    int32_t (*flushCache)();
};

constexpr const char* kPixelSuiteName = "Premiere PPix Suite";
constexpr int32_t kPixelSuiteVersion = 1;
struct PixelSuite {
    // Holds the place of the table's first function, so that getPixels is read from the second
    // slot.
    void* unused0;
    int32_t (*getPixels)(FrameHandle frame, int32_t access, char** pixels);
};

constexpr const char* kPlanarSuiteName = "Premiere PPix 2 Suite";
constexpr int32_t kPlanarSuiteVersion = 3;
struct PlanarSuite {
    void* unused0;
    // Each plane comes back with its own row length in bytes. Code that walks the rows has to step
    // by that value, since it need not equal the plane's width.
    int32_t (*getYuv420Planes)(FrameHandle frame, int32_t access, char** y, int32_t* yRowBytes, char** u,
                               int32_t* uRowBytes, char** v, int32_t* vRowBytes);
};

constexpr const char* kTimeSuiteName = "Premiere Time Suite";
constexpr int32_t kTimeSuiteVersion = 1;
struct TimeSuite {
    // The count comes back through the pointer. FillVideoInfo ignores the result code and sets its
    // variable to 0 beforehand, so a call that writes nothing counts as 0 ticks.
    int32_t (*getTicksPerSecond)(int64_t* ticks);
    int32_t (*getTicksPerVideoFrame)(int32_t rateCode, int64_t* ticks);
};

constexpr const char* kAudioSuiteName = "Premiere Audio Suite";
constexpr int32_t kAudioSuiteVersion = 1;
struct AudioSuite {
    // No function of this suite is declared for calling. The slot only gives the type a member,
    // and the suite pointer is kept in SourceHolder.
    void* unused0;
};

#pragma pack(push, 1)

// Selector 0: what the plug-in can do.
struct ImporterInfoRec {
    // Under pack(1) the compiler inserts no padding, so each gap in the host's layout has to be
    // spelled out as a reserved array. Here 8 bytes put canSave at offset 8.
    uint8_t reserved0[8];
    int32_t canSave;    // 8
    int32_t canDelete;  // 12
    uint8_t reserved16[20];
    int32_t hasSetup;    // 36
    int32_t cleared[4];  // 40..55
    uint8_t reserved56[8];
    int32_t canCalcSize;   // 64
    int32_t canTrim;       // 68
    int32_t version6Flag;  // 72
    // Brings the record to 80 bytes (76 + 4).
    uint8_t reserved76[4];
};
// These checks, and those after the other records, stop the build when an edit shifts a field.
// Offsets that follow a pointer also assume 8-byte pointers, so a 32-bit build fails here instead
// of misreading the host's memory.
static_assert(offsetof(ImporterInfoRec, canSave) == 8, "");
static_assert(offsetof(ImporterInfoRec, canDelete) == 12, "");
static_assert(offsetof(ImporterInfoRec, hasSetup) == 36, "");
static_assert(offsetof(ImporterInfoRec, cleared) == 40, "");
static_assert(offsetof(ImporterInfoRec, canCalcSize) == 64, "");
static_assert(offsetof(ImporterInfoRec, canTrim) == 68, "");
static_assert(offsetof(ImporterInfoRec, version6Flag) == 72, "");

// Selector 14.
struct FileTypeRec {
    int32_t code;  // 0
    uint8_t reserved4[4];
    int32_t flags;         // 8
    char formatName[256];  // 12
    char shortName[32];    // 268
    char extensions[256];  // 300
};
static_assert(offsetof(FileTypeRec, flags) == 8, "");
static_assert(offsetof(FileTypeRec, formatName) == 12, "");
static_assert(offsetof(FileTypeRec, shortName) == 268, "");
static_assert(offsetof(FileTypeRec, extensions) == 300, "");

// Selector 39.
struct FileOpenRec {
    uint8_t reserved0[8];
    int32_t fileType;      // 8
    // UTF-16 text from the host; OpenFile converts it to UTF-8 before creating a source and
    // refuses an empty result.
    const char16_t* path;  // 12
    FileRef fileRef;       // 20
    uint8_t reserved28[8];
    // Null on the first open, when OpenFile allocates the block and stores its handle here. A
    // handle that is already set is kept, so a reopened file retains its header and suites.
    Handle privateData;  // 36
    uint8_t reserved44[8];
    int32_t importerId;  // 52
};
static_assert(offsetof(FileOpenRec, fileType) == 8, "");
static_assert(offsetof(FileOpenRec, path) == 12, "");
static_assert(offsetof(FileOpenRec, fileRef) == 20, "");
static_assert(offsetof(FileOpenRec, privateData) == 36, "");
static_assert(offsetof(FileOpenRec, importerId) == 52, "");

// Selector 37.
struct FileInfoRec {
    uint8_t hasVideo;  // 0
    uint8_t hasAudio;  // 1
    // Offset 2 is not a multiple of 4. Access through the record is fine because the compiler
    // knows the packing, but a plain int32_t pointer to this field would be misaligned.
    int32_t width;     // 2
    int32_t height;    // 6
    uint8_t reserved10[2];
    // Only 16 bits wide, so FillVideoInfo narrows the header's 32-bit depth.
    int16_t depth;      // 12
    int32_t subType;    // 14
    uint8_t fieldType;  // 18
    uint8_t reserved19[3];
    uint8_t alphaType;  // 22
    uint8_t reserved23[8];
    uint8_t isStill;     // 31
    // FillVideoInfo writes 2 here for a still image and leaves the byte as it was for footage.
    uint8_t noDuration;  // 32
    uint8_t reserved33;
    int32_t pixelAspectNum;  // 34
    int32_t pixelAspectDen;  // 38
    uint8_t reserved42[4];
    int32_t importerId;       // 46
    int32_t reserved50Value;  // 50
    int64_t reserved54Value;  // 54
    uint8_t reserved62[100];
    // Frames per second are timeScale / sampleSize, and duration counts in units of 1 / timeScale
    // second. With 30000 and 1001, a clip of 300 frames has a duration of 300 * 1001 = 300300,
    // which is 10.01 seconds.
    int32_t timeScale;        // 162
    int32_t sampleSize;       // 166
    int32_t duration;         // 170
    int32_t audioChannels;    // 174
    float audioSampleRate;    // 178
    int32_t audioSampleType;  // 182
    int64_t audioSamples;     // 186
    int32_t interfaceFlag;    // 194
    // May arrive null, in which case GetFileInfo allocates a block. A new block has no holder, so
    // that call still ends with kNotOpen.
    Handle privateData;       // 198
    uint8_t reserved206[8];
    uint8_t byte214;  // 214
    // Written as the next field's offset minus this one's, which makes the gap of 5142 bytes easy
    // to check against the assertions below.
    uint8_t reserved215[5357 - 215];
    int32_t vrProjection;      // 5357
    int32_t vrLayout;          // 5361
    int32_t vrHorizontalView;  // 5365
    int32_t vrVerticalView;    // 5369
};
static_assert(offsetof(FileInfoRec, hasAudio) == 1, "");
static_assert(offsetof(FileInfoRec, width) == 2, "");
static_assert(offsetof(FileInfoRec, height) == 6, "");
static_assert(offsetof(FileInfoRec, depth) == 12, "");
static_assert(offsetof(FileInfoRec, subType) == 14, "");
static_assert(offsetof(FileInfoRec, fieldType) == 18, "");
static_assert(offsetof(FileInfoRec, alphaType) == 22, "");
static_assert(offsetof(FileInfoRec, isStill) == 31, "");
static_assert(offsetof(FileInfoRec, noDuration) == 32, "");
static_assert(offsetof(FileInfoRec, pixelAspectNum) == 34, "");
static_assert(offsetof(FileInfoRec, pixelAspectDen) == 38, "");
static_assert(offsetof(FileInfoRec, importerId) == 46, "");
static_assert(offsetof(FileInfoRec, reserved50Value) == 50, "");
static_assert(offsetof(FileInfoRec, reserved54Value) == 54, "");
static_assert(offsetof(FileInfoRec, timeScale) == 162, "");
static_assert(offsetof(FileInfoRec, sampleSize) == 166, "");
static_assert(offsetof(FileInfoRec, duration) == 170, "");
static_assert(offsetof(FileInfoRec, audioChannels) == 174, "");
static_assert(offsetof(FileInfoRec, audioSampleRate) == 178, "");
static_assert(offsetof(FileInfoRec, audioSampleType) == 182, "");
static_assert(offsetof(FileInfoRec, audioSamples) == 186, "");
static_assert(offsetof(FileInfoRec, interfaceFlag) == 194, "");
static_assert(offsetof(FileInfoRec, privateData) == 198, "");
static_assert(offsetof(FileInfoRec, byte214) == 214, "");
static_assert(offsetof(FileInfoRec, vrProjection) == 5357, "");
static_assert(offsetof(FileInfoRec, vrLayout) == 5361, "");
static_assert(offsetof(FileInfoRec, vrHorizontalView) == 5365, "");
static_assert(offsetof(FileInfoRec, vrVerticalView) == 5369, "");

// Selector 27.
struct PixelFormatRec {
    Handle privateData;   // 0
    int32_t pixelFormat;  // 8
};
static_assert(offsetof(PixelFormatRec, pixelFormat) == 8, "");

// Selector 12.
struct AnalysisRec {
    Handle privateData;  // 0
    uint8_t reserved8[8];
    int32_t bufferSize;  // 16
    // With default alignment this pointer would move from 20 to 24; the packing keeps it where the
    // host reads it.
    char* buffer;        // 20
};
static_assert(offsetof(AnalysisRec, bufferSize) == 16, "");
static_assert(offsetof(AnalysisRec, buffer) == 20, "");

// Selector 13: one entry per frame.
struct FrameTableEntry {
    // A sample size of 1001 is stored as 0x800003E9. The field is unsigned so that the top bit
    // does not make the value negative, and it has to be masked off to get the size back.
    uint32_t sampleSize;  // with the top bit set
    uint32_t frameBytes;
};
struct FrameTableRec {
    Handle privateData;  // 0
    uint8_t reserved8[8];
    int32_t tableSize;       // 16
    FrameTableEntry* table;  // 20
    int32_t field28;         // 28
};
static_assert(offsetof(FrameTableRec, tableSize) == 16, "");
static_assert(offsetof(FrameTableRec, table) == 20, "");
static_assert(offsetof(FrameTableRec, field28) == 28, "");

// Selector 45 (passed as param1).
struct PreferredFrameSizeRec {
    Handle privateData;  // 0
    uint8_t reserved8[12];
    int32_t index;   // 20
    int32_t width;   // 24
    int32_t height;  // 28
};
static_assert(offsetof(PreferredFrameSizeRec, index) == 20, "");
static_assert(offsetof(PreferredFrameSizeRec, width) == 24, "");
static_assert(offsetof(PreferredFrameSizeRec, height) == 28, "");

// Selectors 52 and 53.
struct TimeInfoRec {
    Handle privateData;  // 0
    uint8_t reserved8[8];
    // The five text fields have the same lengths as their namesakes in ClipHeader (18, 18, 40, 40
    // and 256), so each fits the other exactly. The gaps between them differ, so they have to be
    // copied one by one and not as a single run.
    char timecode1[18];  // 16
    uint8_t reserved34[8];
    char timecode2[18];  // 42
    uint8_t reserved60[8];
    char reel1[40];     // 68
    char reel2[40];     // 108
    char comment[256];  // 148
};
static_assert(offsetof(TimeInfoRec, timecode1) == 16, "");
static_assert(offsetof(TimeInfoRec, timecode2) == 42, "");
static_assert(offsetof(TimeInfoRec, reel1) == 68, "");
static_assert(offsetof(TimeInfoRec, reel2) == 108, "");
static_assert(offsetof(TimeInfoRec, comment) == 148, "");

// Selector 47.
struct ImportImageRec {
    Handle privateData;  // 0
    uint8_t reserved8[4];
    // Same unit as the header's ticksPerFrame. FillVideoInfo leaves that at 0 when the frame rate
    // is not positive, so it needs a check before being used as a divisor.
    int64_t frameTime;    // 12, host ticks
    FrameFormat* format;  // 20
    uint8_t reserved28[8];
    FrameHandle* frameSlot;  // 36
    // With prefsLength this forms the same pair that the cache suite's functions take.
    void* prefs;             // 44
    int32_t prefsLength;     // 52
};
static_assert(offsetof(ImportImageRec, frameTime) == 12, "");
static_assert(offsetof(ImportImageRec, format) == 20, "");
static_assert(offsetof(ImportImageRec, frameSlot) == 36, "");
static_assert(offsetof(ImportImageRec, prefs) == 44, "");
static_assert(offsetof(ImportImageRec, prefsLength) == 52, "");

// Selector 25.
struct ImportAudioRec {
    // The end of the last request is remembered as nextAudioPosition in the private data, and
    // GetFileInfo sets that back to 0.
    int64_t position;    // 0; negative: continue where the last request ended
    uint32_t size;       // 8, samples per channel
    // An array of pointers to float samples, matching the kAudioFloat32 type that GetFileInfo
    // reports.
    float** buffers;     // 12
    Handle privateData;  // 20
};
static_assert(offsetof(ImportAudioRec, size) == 8, "");
static_assert(offsetof(ImportAudioRec, buffers) == 12, "");
static_assert(offsetof(ImportAudioRec, privateData) == 20, "");

// Selectors 38 (param1), 42 (param2) and 44 (param1): the clip's file.
struct FileAccessRec {
    uint8_t reserved0[12];
    const char16_t* path;  // 12
    // For the preferences request, null or NoFileRef() means no clip is open, and HandlePrefs then
    // only sets the stabilisation default. Any other value is cast to a SourceHolder without a
    // further check.
    FileRef fileRef;       // 20
};
static_assert(offsetof(FileAccessRec, path) == 12, "");
static_assert(offsetof(FileAccessRec, fileRef) == 20, "");

// Selector 38 (param2): the clip's preferences block.
struct PrefsRec {
    void* buffer;    // 0
    // Used in two steps: when it is 0, HandlePrefs writes the size it needs and returns, and a
    // later call brings a buffer of that length. A buffer shorter than MediaOptions is left
    // untouched.
    int32_t length;  // 8
};
static_assert(offsetof(PrefsRec, length) == 8, "");

// Selector 40.
struct SaveFileRec {
    uint8_t reserved0[16];
    const char16_t* sourcePath;       // 16
    const char16_t* destinationPath;  // 24
    uint8_t move;                     // 32
};
static_assert(offsetof(SaveFileRec, sourcePath) == 16, "");
static_assert(offsetof(SaveFileRec, destinationPath) == 24, "");
static_assert(offsetof(SaveFileRec, move) == 32, "");

// Selector 41.
struct DeleteFileRec {
    uint8_t reserved0[4];
    const char16_t* path;  // 4
};
static_assert(offsetof(DeleteFileRec, path) == 4, "");

// Selector 42.
struct CalcSizeRec {
    Handle privateData;  // 0
    uint8_t reserved8[12];
    int32_t duration;    // 20; 0 means the whole file
    // 64 bits wide, because a 32-bit signed count would overflow at 2 GiB.
    int64_t size;        // 24
    int32_t timeScale;   // 32
    int32_t sampleSize;  // 36
};
static_assert(offsetof(CalcSizeRec, duration) == 20, "");
static_assert(offsetof(CalcSizeRec, size) == 24, "");
static_assert(offsetof(CalcSizeRec, timeScale) == 32, "");
static_assert(offsetof(CalcSizeRec, sampleSize) == 36, "");

// Selector 44: 0 from the progress function asks the plug-in to stop.
using TrimProgressFunc = int32_t (*)(int32_t done, int32_t total, void* context);
struct TrimFileRec {
    Handle privateData;  // 0
    uint8_t reserved8[8];
    int32_t start;                    // 16
    int32_t duration;                 // 20
    int32_t keepAudio;                // 24
    int32_t keepVideo;                // 28
    const char16_t* destinationPath;  // 32
    int32_t timeScale;                // 40
    int32_t sampleSize;               // 44
    TrimProgressFunc progress;        // 48
    // The pointer to hand back as the last argument of the progress function.
    void* progressContext;            // 56
};
static_assert(offsetof(TrimFileRec, start) == 16, "");
static_assert(offsetof(TrimFileRec, duration) == 20, "");
static_assert(offsetof(TrimFileRec, keepAudio) == 24, "");
static_assert(offsetof(TrimFileRec, keepVideo) == 28, "");
static_assert(offsetof(TrimFileRec, destinationPath) == 32, "");
static_assert(offsetof(TrimFileRec, timeScale) == 40, "");
static_assert(offsetof(TrimFileRec, sampleSize) == 44, "");
static_assert(offsetof(TrimFileRec, progress) == 48, "");
static_assert(offsetof(TrimFileRec, progressContext) == 56, "");

#pragma pack(pop)

// The plug-in's entry point and its 6-byte resource: two zero bytes, then the importer code.
using ImportEntryFunc = int32_t (*)(int32_t selector, StdParms* stdParms, void* param1, void* param2);
// A lookup by this string succeeds only if the function is exported under exactly this name,
// without C++ name mangling.
constexpr const char* kEntryPointName = "xImportEntry";
constexpr const char* kResourceName = "VelmoraImporterIMPT";
// Two zero bytes plus the four bytes of kImporterCode.
constexpr size_t kResourceSize = 6;

}  // namespace importer
