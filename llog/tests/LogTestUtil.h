// Helpers shared by the logger tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace vel_testing {

// Escapes a literal for the POSIX extended expressions of death tests and std::regex.
inline std::string Literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// "[MM-DD HH:MM:SS.mmm]  pid tid " as an expression for this thread.
inline std::string PrefixPattern() {
    return "\\[[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\\]  " + std::to_string(getpid()) + " " +
           std::to_string(gettid()) + " ";
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void UseUtc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

inline std::string NewTempFolder() {
    char pattern[] = "/tmp/llogtestXXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

}  // namespace vel_testing
