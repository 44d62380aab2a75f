// Runs a call with the console captured: INFO lines arrive on stdout, WARNING and ERROR on stderr.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace vel_testing
