#pragma once
// Engine log capture for the resource tests: the debug channel receives every
// message and assertion report; death tests need them on stderr.
#include <cstdio>
#include <string>
#include "Core/Log.h"

namespace ResourceTest {

inline std::string&
captured() {
    static std::string text;
    return text;
}

inline void
collect(const char* text) {
    captured() += text;
}

inline void
toStderr(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

/// collect engine log output from now on (cleared)
inline void
startCapture() {
    captured().clear();
    Oryol::Log::SetDebugOutputHook(&collect);
}

/// stop collecting and return what was logged
inline std::string
stopCapture() {
    Oryol::Log::SetDebugOutputHook(nullptr);
    return captured();
}

/// route the engine's reports to stderr (inside a death-test statement)
inline void
reportToStderr() {
    Oryol::Log::SetDebugOutputHook(&toStderr);
}

} // namespace ResourceTest
