// A field of this process's /proc/self/status in kB ("VmRSS", "VmHWM", "RssAnon", ...).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace vel_testing {

// -1 when the field is missing.
inline int64_t ProcessStatusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    const std::string key = field + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
    }
    return -1;
}

}  // namespace vel_testing
