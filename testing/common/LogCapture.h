// Runs a call with the console captured: INFO lines arrive on stdout, WARNING and ERROR on stderr.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

namespace vel_testing {

struct Logged {
    std::string out;
    std::string err;
    bool Has(const std::string& text) const {
        return out.find(text) != std::string::npos || err.find(text) != std::string::npos;
    }
    bool Empty() const { return out.empty() && err.empty(); }
};

template <typename F>
Logged CaptureLog(F&& call) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::forward<F>(call)();
    Logged logged;
    logged.out = testing::internal::GetCapturedStdout();
    logged.err = testing::internal::GetCapturedStderr();
    return logged;
}

// Both streams in one text, standard output first.
template <typename F>
std::string CaptureAll(F&& call) {
    const Logged logged = CaptureLog(std::forward<F>(call));
    return logged.out + logged.err;
}

// How often `text` occurs in `log`.
inline size_t CountOf(const std::string& log, const std::string& text) {
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++count;
    return count;
}

}  // namespace vel_testing
