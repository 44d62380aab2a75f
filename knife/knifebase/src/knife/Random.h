// Cryptographic random bytes and version-4 UUID texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace knife {

// Fills the buffer from the kernel's random source; false when the source fails. A null buffer
// ends the process.
bool RandBytes(void* output, size_t length);
// Eight random bytes; a failing random source ends the process.
uint64_t RandUint64();
// "xxxxxxxx-xxxx-4xxx-Vxxx-xxxxxxxxxxxx" in lower-case hex, V one of 8, 9, a, b.
std::string NewUuidString();
// 36 characters, "-" at 8, 13, 18 and 23, hex digits elsewhere (only 0-9a-f with lowerCaseOnly).
bool IsUuid(const std::string& text, bool lowerCaseOnly);
bool IsUuid(const std::string& text);
bool IsLowerCaseUuid(const std::string& text);

}  // namespace knife
