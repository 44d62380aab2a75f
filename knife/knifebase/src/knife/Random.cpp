/*
 * Fills buffers from the kernel's random source and builds 64-bit numbers and UUID texts on top of
 * it. RandUint64 turns a failed read into the end of the process, so NewUuidString, which draws
 * two such numbers, has no error to report. The UUID check is independent of the generator and
 * looks at the shape alone, not at the version or variant digits.
 */
#include "knife/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

#include "llog/llog.h"

namespace knife {

bool RandBytes(void* output, size_t length) {
    CHECK_NE(output, nullptr);
    auto* out = static_cast<unsigned char*>(output);
    while (length > 0) {
        const ssize_t got = ::getrandom(out, length, 0);
        if (got < 0) {
            // A signal can interrupt the call before it delivers anything; that is no failure, so
            // the same request is made again.
            if (errno == EINTR) continue;
            return false;
        }
        // getrandom may deliver fewer bytes than asked for, so the loop advances and requests the
        // rest.
        out += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}

uint64_t RandUint64() {
    uint64_t value = 0;
    const bool success = RandBytes(&value, sizeof value);
    LLOG_CHECK(success) << "RandBytes failed";
    return value;
}

std::string NewUuidString() {
    uint64_t hi = RandUint64();
    uint64_t lo = RandUint64();
    // The low 16 bits of hi print as the third group, whose top digit becomes the version: 0xabcd
    // turns into 0x4bcd.
    hi = (hi & ~0xf000ULL) | 0x4000ULL;
    // The top two bits of lo become binary 10, so a leading digit f turns into b and 5 into 9.
    lo = (lo & ~(3ULL << 62)) | (1ULL << 63);
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xffff), static_cast<unsigned>(hi & 0xffff),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xffffffffffffULL));
    return text;
}

bool IsUuid(const std::string& text, bool lowerCaseOnly) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
            continue;
        }
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (!lowerCaseOnly && c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

bool IsUuid(const std::string& text) { return IsUuid(text, false); }
bool IsLowerCaseUuid(const std::string& text) { return IsUuid(text, true); }

}  // namespace knife
