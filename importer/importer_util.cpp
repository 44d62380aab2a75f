/*
 * Turns what the host and the system supply into values the importer can use: a folder, a UTF-8
 * path, a range of samples, a time scale and bounded text. The folder comes from the environment
 * first, and otherwise from the dynamic linker's name for the file holding this code. No position
 * is remembered here; the caller owns the running audio position and passes it by pointer.
 */
#include "importer_util.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <regex>

namespace importer {

std::string StripLastComponent(const std::string& path) {
    // Compiled once, on the first call. "/opt/app/lib.so" becomes "/opt/app", and "/lib.so"
    // becomes empty.
    static const std::regex lastComponent("[\\\\/]+[^\\\\/]+$", std::regex::ECMAScript);
    return std::regex_replace(path, lastComponent, "");
}

bool GetInstallDir(std::string* dir) {
    const char* configured = std::getenv("VELMORA_INSTALL_LOCATION");
    if (configured != nullptr && configured[0] != '\0') {
        // Only an absolute folder: a relative one would depend on the host's working folder.
        if (configured[0] != '/') return false;
        *dir = configured;
        return true;
    }
    Dl_info info{};
    // The address of a function in this file makes dladdr name the plug-in's own binary, not the
    // host's program.
    if (dladdr(reinterpret_cast<void*>(&GetInstallDir), &info) == 0 || info.dli_fname == nullptr) return false;
    const std::string file = info.dli_fname;
    if (file.empty() || file[0] != '/') return false;
    *dir = StripLastComponent(file);
    // A file directly under the root leaves nothing after stripping, which counts as failure.
    return !dir->empty();
}

std::string Utf8FromHostPath(const char16_t* path) {
    if (path == nullptr) return std::string();
    const char16_t* p = path;
    // The four characters of the long-path prefix the host puts in front.
    if (p[0] == u'\\' && p[1] == u'\\' && p[2] == u'?' && p[3] == u'\\') p += 4;
    std::string out;
    for (; *p != 0; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // At the end of the text p[1] is the terminator, which is no low surrogate, so a cut
            // pair fails without reading further.
            const uint32_t low = p[1];
            if (low < 0xDC00 || low > 0xDFFF) return std::string();
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++p;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::string();
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

AudioRange NextAudioRange(int64_t start, int64_t count, int64_t total, int64_t* next) {
    AudioRange range;
    range.start = start < 0 ? *next : start;
    range.count = count < 0 ? 0 : count;
    if (range.start >= total) {
        range.count = 0;
        *next = range.start;
        return range;
    }
    // Subtracting avoids the overflow that start + count could have. With a total of 1000, a read
    // of 300 at 900 is cut to 100.
    if (range.count > total - range.start) {
        range.count = total - range.start;
        *next = total;
        return range;
    }
    *next = range.start + range.count;
    return range;
}

void ScaleFromTicksPerFrame(const TimeSuite* timeSuite, int64_t ticksPerFrame, int32_t* scale, int32_t* sampleSize) {
    if (timeSuite == nullptr || ticksPerFrame <= 0) return;
    int64_t ticksPerSecond = 0;
    timeSuite->getTicksPerSecond(&ticksPerSecond);
    // 1000 ticks per second and 40 per frame give scale 25, sample size 1.
    if (ticksPerSecond > 0 && ticksPerSecond % ticksPerFrame == 0) {
        *scale = int32_t(ticksPerSecond / ticksPerFrame);
        *sampleSize = 1;
        return;
    }
    const struct {
        int32_t code;
        int32_t scale;
    } rates[] = {{kRate2997, 30000}, {kRate5994, 60000}, {kRate23976, 24000}};
    for (const auto& rate : rates) {
        // Starting at zero, which ticksPerFrame cannot be here, keeps an unanswered query from
        // matching.
        int64_t ticks = 0;
        timeSuite->getTicksPerVideoFrame(rate.code, &ticks);
        if (ticks == ticksPerFrame) {
            *scale = rate.scale;
            *sampleSize = 1001;
        }
    }
}

void CopyText(char* dst, size_t size, const char* src) {
    if (dst == nullptr || size == 0) return;
    // One byte is kept for the terminator: size 4 turns "abcdef" into "abc".
    const size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace importer
