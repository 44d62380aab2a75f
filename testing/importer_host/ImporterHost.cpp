/*
 * Plays the host's side for an importer plug-in: it opens the library, calls its one entry point
 * with a parameter block, and answers the calls that come back with heap memory and frames of its
 * own. Calls go out through Call and come back through the plain functions of HostCallbacks, which
 * find the current host in g_host and leave frames, cache entries and counters there for tests to
 * read. Load must succeed before anything that goes through Call, since entry_ is null until then.
 * A File carries the plug-in's reference and private data from one call to the next.
 */
#include "ImporterHost.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vel_testing {

using namespace importer;

namespace {
// The constructor sets this and the destructor clears it. The callbacks receive no host argument
// and use it without a null check, so the plug-in may call them only while a host exists.
ImporterHost* g_host = nullptr;
}

// Static members fit the plain function pointers of the suites, and one struct lets a single
// friend declaration open the host's private state. The functions that return int32_t give 0 for
// success and 1 for failure.
struct HostCallbacks {
    // A handle is a block that holds the address of a second, zeroed data block. The extra byte
    // means that size 0 still asks for real memory.
    static Handle NewHandle(int32_t size) {
        if (size < 0) return nullptr;
        auto* handle = static_cast<char**>(std::malloc(sizeof(char*)));
        *handle = static_cast<char*>(std::calloc(1, size_t(size) + 1));
        ++g_host->liveHandles_;
        return handle;
    }
    static void DisposeHandle(Handle handle) {
        if (handle == nullptr) return;
        // The data block goes first because its address is stored in the outer one.
        std::free(*handle);
        std::free(handle);
        --g_host->liveHandles_;
    }
    // Not counted in liveHandles_, so a block of this kind that is never disposed of does not show
    // there.
    static char* NewPtr(int32_t size) {
        return size < 0 ? nullptr : static_cast<char*>(std::calloc(1, size_t(size) + 1));
    }
    static void DisposePtr(char* ptr) { std::free(ptr); }

    // The host owns the frame; the plug-in gets a borrowed pointer that ends with ForgetFrames or
    // with the host. Right and bottom are exclusive: left 10 and right 330 make a width of 320.
    static int32_t CreatePPix(FrameHandle* slot, int32_t, int32_t pixelFormat, const Rect* bounds) {
        auto frame = std::make_unique<ImporterHost::Frame>();
        frame->width = bounds->right - bounds->left;
        frame->height = bounds->bottom - bounds->top;
        frame->pixelFormat = pixelFormat;
        if (frame->width <= 0 || frame->height <= 0) {
            *slot = nullptr;
            return 1;
        }
        if (pixelFormat == kPixelFormatYuv420) {
            // Rounding up keeps the chroma sample of an odd last column or row: 1279 x 719 gives
            // 640 x 360.
            const int cw = (frame->width + 1) / 2;
            const int ch = (frame->height + 1) / 2;
            // Rows wider than the picture, as hosts align them.
            frame->strides[0] = (frame->width + 63) / 64 * 64 + 32;
            // The part added after rounding makes a stride exceed its row even for aligned widths,
            // so rows are never contiguous: width 1920 gives 1920 + 32 = 1952 for Y and 960 + 16 =
            // 976 for U and V.
            frame->strides[1] = (cw + 31) / 32 * 32 + 16;
            frame->strides[2] = frame->strides[1];
            frame->planes[0].assign(size_t(frame->strides[0]) * frame->height, 0);
            frame->planes[1].assign(size_t(frame->strides[1]) * ch, 0);
            frame->planes[2].assign(size_t(frame->strides[2]) * ch, 0);
        } else {
            frame->pixels.assign(size_t(frame->width) * frame->height * 4, 0);
        }
        *slot = frame.get();
        // Moving the unique_ptr leaves the Frame where it is, so the pointer in the slot survives
        // growth of frames_.
        g_host->frames_.push_back(std::move(frame));
        ++g_host->framesCreated_;
        return 0;
    }

    // Copies the preference bytes into the cache key, so later edits to the caller's record do not
    // touch stored entries. Null and a length of 0 or less both give the empty string and so match
    // each other.
    static std::string PrefBytes(const void* prefs, int32_t length) {
        return prefs != nullptr && length > 0 ? std::string(static_cast<const char*>(prefs), size_t(length))
                                              : std::string();
    }
    static int32_t AddFrameToCache(int32_t importerId, int32_t stream, FrameHandle frame, int32_t index,
                                   const void* prefs, int32_t prefsLength) {
        // Size and format are not in the key: a second frame for the same importer, stream, index
        // and preferences replaces the first, and cacheAdds_ still rises.
        g_host->cache_[{importerId, stream, index, PrefBytes(prefs, prefsLength)}] =
            static_cast<ImporterHost::Frame*>(frame);
        ++g_host->cacheAdds_;
        return 0;
    }
    // A hit needs the key and one of the offered formats to match exactly; a cached frame of
    // another size is a miss. A miss leaves the slot as it was and is not counted.
    static int32_t GetFrameFromCache(int32_t importerId, int32_t stream, int32_t index, int32_t formatCount,
                                     const FrameFormat* formats, FrameHandle* slot, const void* prefs,
                                     int32_t prefsLength) {
        const auto it = g_host->cache_.find({importerId, stream, index, PrefBytes(prefs, prefsLength)});
        if (it == g_host->cache_.end()) return 1;
        for (int32_t i = 0; i < formatCount; ++i) {
            const ImporterHost::Frame& f = *it->second;
            if (f.width == formats[i].width && f.height == formats[i].height &&
                f.pixelFormat == formats[i].pixelFormat) {
                *slot = it->second;
                ++g_host->cacheHits_;
                return 0;
            }
        }
        return 1;
    }
    // Drops the entries only. The frames stay in frames_, so pointers already handed out remain
    // valid.
    static int32_t FlushCache() {
        g_host->cache_.clear();
        ++g_host->cacheFlushes_;
        return 0;
    }
    // Planar frames keep `pixels` empty, so they fail here with a null pointer; GetPlanes refuses
    // packed frames in the same way.
    static int32_t GetPixels(FrameHandle frame, int32_t, char** pixels) {
        auto* f = static_cast<ImporterHost::Frame*>(frame);
        *pixels = f != nullptr && !f->pixels.empty() ? reinterpret_cast<char*>(f->pixels.data()) : nullptr;
        return *pixels != nullptr ? 0 : 1;
    }
    static int32_t GetPlanes(FrameHandle frame, int32_t, char** y, int32_t* yRow, char** u, int32_t* uRow, char** v,
                             int32_t* vRow) {
        auto* f = static_cast<ImporterHost::Frame*>(frame);
        if (f == nullptr || f->planes[0].empty()) return 1;
        *y = reinterpret_cast<char*>(f->planes[0].data());
        *u = reinterpret_cast<char*>(f->planes[1].data());
        *v = reinterpret_cast<char*>(f->planes[2].data());
        *yRow = f->strides[0];
        *uRow = f->strides[1];
        *vRow = f->strides[2];
        return 0;
    }
    static int32_t TicksPerSecond(int64_t* ticks) {
        *ticks = ImporterHost::kTicksPerSecond;
        return 0;
    }
    static int32_t TicksPerVideoFrame(int32_t code, int64_t* ticks) {
        *ticks = ImporterHost::TicksPerFrame(code);
        return *ticks > 0 ? 0 : 1;
    }

    // Defined after the suite tables: it needs their addresses, while g_basic needs the address of
    // this function.
    static int32_t Acquire(const char* name, int32_t version, const void** suite);
    static int32_t Release(const char* name, int32_t version) {
        ++g_host->released_[std::string(name) + " " + std::to_string(version)];
        return 0;
    }
    static BasicSuite* GetBasicSuite();
};

namespace {
// The plug-in receives raw pointers to these tables, which outlive each host object. They are
// filled by position, so their order must follow the struct declarations.
MemoryFuncs g_memory = {&HostCallbacks::NewHandle, &HostCallbacks::DisposeHandle, &HostCallbacks::NewPtr,
                        &HostCallbacks::DisposePtr};
BasicSuite g_basic = {&HostCallbacks::Acquire, &HostCallbacks::Release};
UtilFuncs g_utilities = {&HostCallbacks::GetBasicSuite};
CreatorSuite g_creator = {&HostCallbacks::CreatePPix};
CacheSuite g_cache = {&HostCallbacks::AddFrameToCache,
                      &HostCallbacks::GetFrameFromCache,
                      {},
                      &HostCallbacks::FlushCache};
PixelSuite g_pixel = {nullptr, &HostCallbacks::GetPixels};
PlanarSuite g_planar = {nullptr, &HostCallbacks::GetPlanes};
TimeSuite g_time = {&HostCallbacks::TicksPerSecond, &HostCallbacks::TicksPerVideoFrame};
AudioSuite g_audio = {nullptr};
}  // namespace

int32_t HostCallbacks::Acquire(const char* name, int32_t version, const void** suite) {
    const struct {
        const char* name;
        int32_t version;
        const void* suite;
    } suites[] = {
        {kCreatorSuiteName, kCreatorSuiteVersion, &g_creator}, {kCacheSuiteName, kCacheSuiteVersion, &g_cache},
        {kPixelSuiteName, kPixelSuiteVersion, &g_pixel},       {kPlanarSuiteName, kPlanarSuiteVersion, &g_planar},
        {kTimeSuiteName, kTimeSuiteVersion, &g_time},          {kAudioSuiteName, kAudioSuiteVersion, &g_audio}};
    for (const auto& s : suites) {
        // A known name with another version fails like an unknown name, with a null suite and no
        // count.
        if (std::strcmp(s.name, name) == 0 && s.version == version) {
            *suite = s.suite;
            ++g_host->acquired_[std::string(name) + " " + std::to_string(version)];
            return 0;
        }
    }
    *suite = nullptr;
    return 1;
}

BasicSuite* HostCallbacks::GetBasicSuite() { return &g_basic; }

// Drops the stride padding, so frames compare by picture alone. A 5 x 3 YUV picture gives 15 bytes
// of Y and 3 x 2 = 6 each of U and V, 27 in all.
std::vector<uint8_t> ImporterHost::Frame::Packed() const {
    if (pixelFormat != kPixelFormatYuv420) return pixels;
    std::vector<uint8_t> out;
    for (int p = 0; p < 3; ++p) {
        const int rows = p == 0 ? height : (height + 1) / 2;
        const int bytes = p == 0 ? width : (width + 1) / 2;
        for (int y = 0; y < rows; ++y) {
            const uint8_t* row = planes[p].data() + size_t(y) * strides[p];
            out.insert(out.end(), row, row + bytes);
        }
    }
    return out;
}

ImporterHost::ImporterHost() {
    g_host = this;
    // A default that SetInterfaceVersion can replace. The plug-in gets the address of std_ with
    // each call, so a change shows from the next call on.
    std_.interfaceVersion = 6;
    std_.memory = &g_memory;
    std_.utilities = &g_utilities;
}

ImporterHost::~ImporterHost() {
    // The plug-in stays mapped: a host unloads plug-ins only at its own exit.
    if (g_host == this) g_host = nullptr;
}

// Multiplying before dividing keeps the results whole: 254016000000 * 1001 / 24000 is exactly
// 10594584000. Other codes give 0, which TicksPerVideoFrame reports as failure.
int64_t ImporterHost::TicksPerFrame(int32_t rateCode) {
    switch (rateCode) {
        case kRate23976: return kTicksPerSecond * 1001 / 24000;
        case kRate2997: return kTicksPerSecond * 1001 / 30000;
        case kRate5994: return kTicksPerSecond * 1001 / 60000;
        default: return 0;
    }
}

bool ImporterHost::Load(const std::string& pluginPath, std::string* error) {
    // RTLD_NOW brings out unresolved symbols here instead of in the middle of a later call.
    plugin_ = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin_ == nullptr) {
        *error = dlerror();
        return false;
    }
    entry_ = reinterpret_cast<ImportEntryFunc>(dlsym(plugin_, kEntryPointName));
    const auto* resource = static_cast<const uint8_t*>(dlsym(plugin_, kResourceName));
    if (entry_ == nullptr || resource == nullptr) {
        *error = pluginPath + " is no importer plug-in";
        return false;
    }
    // Two zero bytes, then the code with its low byte first, whatever the machine's byte order:
    // 0x11223344 would be stored as 44 33 22 11.
    const uint8_t expected[kResourceSize] = {0,
                                             0,
                                             uint8_t(kImporterCode),
                                             uint8_t(kImporterCode >> 8),
                                             uint8_t(kImporterCode >> 16),
                                             uint8_t(kImporterCode >> 24)};
    if (std::memcmp(resource, expected, kResourceSize) != 0) {
        *error = pluginPath + " has a foreign importer record";
        return false;
    }
    return true;
}

int32_t ImporterHost::Call(int32_t selector, void* param1, void* param2) {
    return entry_(selector, &std_, param1, param2);
}

int32_t ImporterHost::Initialize(ImporterInfoRec* info) { return Call(kInit, info, nullptr); }
int32_t ImporterHost::Shutdown() { return Call(kShutdown, nullptr, nullptr); }

// The key is the suite name, a space and the version, as Acquire and Release build it.
int ImporterHost::acquired(const std::string& suite) const {
    const auto it = acquired_.find(suite);
    return it == acquired_.end() ? 0 : it->second;
}
int ImporterHost::released(const std::string& suite) const {
    const auto it = released_.find(suite);
    return it == released_.end() ? 0 : it->second;
}

int32_t ImporterHost::FileTypeOf(const std::string& path) {
    const size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a folder: "/a.b/clip" has no extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return 0;
    const std::string extension = path.substr(dot + 1);
    // The index itself travels in the pointer argument. The loop relies on the plug-in to answer
    // nonzero after its last type.
    for (intptr_t index = 0;; ++index) {
        FileTypeRec type{};
        if (Call(kFileTypes, reinterpret_cast<void*>(index), &type) != 0) return 0;
        if (extension == type.extensions) return type.code;
    }
}

std::u16string ImporterHost::HostPath(const std::string& utf8) {
    std::u16string out = u"\\\\?\\";
    for (size_t i = 0; i < utf8.size();) {
        const auto c = uint8_t(utf8[i]);
        uint32_t code = c;
        int extra = 0;
        if (c >= 0xF0) {
            code = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            code = c & 0x1F;
            extra = 1;
        }
        ++i;
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC. The test on
        // i stops a sequence cut off by the end of the string.
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i) code = (code << 6) | (uint8_t(utf8[i]) & 0x3F);
        // Beyond 16 bits a surrogate pair is needed: 0x1F600 leaves 0xF600, which gives D83D and
        // DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
    }
    return out;
}

int32_t ImporterHost::Open(File* file) {
    if (file->fileType == 0) file->fileType = FileTypeOf(file->path);
    if (file->importerId == 0) file->importerId = ++nextImporterId_;
    // Must stay a named local, because open.path points into it during the call.
    const std::u16string path = HostPath(file->path);
    FileOpenRec open{};
    open.fileType = file->fileType;
    open.path = path.c_str();
    open.privateData = file->privateData;
    open.importerId = file->importerId;
    const int32_t result = Call(kOpenFile, &file->ref, &open);
    // Taken over whatever the result, so data made by a failed open can still reach Close.
    file->privateData = open.privateData;
    return result;
}

int32_t ImporterHost::Describe(File* file, FileInfoRec* info) {
    info->privateData = file->privateData;
    info->importerId = file->importerId;
    const int32_t result = Call(kGetInfo, &file->ref, info);
    file->privateData = info->privateData;
    return result;
}

int32_t ImporterHost::Suspend(File* file) { return Call(kSuspendFile, &file->ref, file->privateData); }

int32_t ImporterHost::Close(File* file) {
    const int32_t result = Call(kCloseFile, &file->ref, file->privateData);
    // The handle is forgotten, not freed; that is left to the plug-in, and liveHandles() shows the
    // outcome. Type and identifier stay for another Open.
    file->privateData = nullptr;
    file->ref = NoFileRef();
    return result;
}

int32_t ImporterHost::ImportFrame(File* file, int64_t ticks, int32_t width, int32_t height, int32_t pixelFormat,
                                  MediaOptions* prefs, const Frame** frame) {
    FrameFormat format{width, height, pixelFormat};
    // Stays null when the plug-in delivers nothing, and the caller then sees a null frame.
    FrameHandle handle = nullptr;
    ImportImageRec request{};
    request.privateData = file->privateData;
    request.frameTime = ticks;
    request.format = &format;
    request.frameSlot = &handle;
    request.prefs = prefs;
    request.prefsLength = prefs != nullptr ? int32_t(sizeof(MediaOptions)) : 0;
    const int32_t result = Call(kImportImage, nullptr, &request);
    if (frame != nullptr) *frame = static_cast<const Frame*>(handle);
    return result;
}

int32_t ImporterHost::ImportAudio(File* file, int64_t start, uint32_t count, int channels,
                                  std::vector<std::vector<float>>* out) {
    // Samples normally lie between -1 and 1, so -7 marks those the plug-in did not write.
    out->assign(size_t(channels > 0 ? channels : 0), std::vector<float>(count, -7.0f));
    std::vector<float*> buffers;
    for (auto& channel : *out) buffers.push_back(channel.data());
    ImportAudioRec request{};
    request.position = start;
    request.size = count;
    request.buffers = buffers.data();
    request.privateData = file->privateData;
    return Call(kImportAudio, nullptr, &request);
}

void ImporterHost::ForgetFrames() {
    // The cache goes first because its entries point at the frames. The counters keep their
    // values.
    cache_.clear();
    frames_.clear();
}

std::string Checksum(const void* data, size_t size) {
    uint64_t hash = 1469598103934665603ull;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        // Unsigned overflow wraps modulo 2^64, which the hash relies on.
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace vel_testing
