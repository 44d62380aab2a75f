#pragma once
// Helpers for engine death tests: assertion reports and fatal errors are
// copied from the debug channel to stderr, where death tests look for them.
#include <cstdio>
#include <string>
#include "Core/Log.h"

namespace OryolTest {

inline void debugToStderr(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

/// route the debug channel to stderr (call inside the death-test statement)
inline void reportToStderr() {
    Oryol::Log::SetDebugOutputHook(&debugToStderr);
}

/// escape a literal for a death-test regular expression
inline std::string Quote(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

/// the regex that a failed o_assert(cond) report contains
inline std::string AssertRegex(const std::string& cond) {
    return Quote("*** ORYOL ASSERT: " + cond + "\n");
}

} // namespace OryolTest
