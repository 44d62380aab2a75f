#pragma once
// Helpers for engine death tests: assertion reports and fatal errors are
// copied from the debug channel to stderr, where death tests look for them.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>
#include "Core/Log.h"

namespace OryolTest {

inline void
debugToStderr(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

/// route the debug channel to stderr (call inside the death-test statement)
inline void
reportToStderr() {
    Oryol::Log::SetDebugOutputHook(&debugToStderr);
}

/// escape a literal for a death-test regular expression
inline std::string
Quote(const std::string& s) {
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
inline std::string
AssertRegex(const std::string& cond) {
    return Quote("*** ORYOL ASSERT: " + cond + "\n");
}

/// collects the engine log's messages (from any thread) while it lives
class LogCapture {
public:
    LogCapture() {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
        Oryol::Log::SetDebugOutputHook(&collect);
    }
    ~LogCapture() { Oryol::Log::SetDebugOutputHook(nullptr); }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }
    /// number of messages equal to text
    int Count(const std::string& text) const {
        const std::vector<std::string> l = this->Lines();
        return int(std::count(l.begin(), l.end(), text));
    }
    /// the messages equal to one of texts, in logging order
    std::vector<std::string> Only(const std::vector<std::string>& texts) const {
        std::vector<std::string> out;
        for (const std::string& line : this->Lines()) {
            if (std::find(texts.begin(), texts.end(), line) != texts.end()) {
                out.push_back(line);
            }
        }
        return out;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    static void collect(const char* text) {
        std::lock_guard<std::mutex> lock(mutex());
        lines().push_back(text);
    }
};

} // namespace OryolTest
