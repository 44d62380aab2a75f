//------------------------------------------------------------------------------
//  Log.cc
//------------------------------------------------------------------------------
#include "Core/Log.h"
#include "Core/Containers/Array.h"
#include "Core/private/OryolStackWalker.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <mutex>
#include <string>

namespace Oryol {

namespace {
// Kept as a number so that the writers can compare it with >=. The initial value lets all four
// levels through, while None (0) is below every level and silences them.
std::atomic<int32_t> logLevel{int32_t(Log::Level::Dbg)};
std::atomic<Log::DebugOutputFunc> debugOutputHook{nullptr};

// function-local statics: usable from other static initialisers
std::mutex&
logMutex() {
    static std::mutex m;
    return m;
}
// The accessor does not lock. Callers hold logMutex for as long as they use the array.
Array<Ptr<Logger>>&
loggers() {
    static Array<Ptr<Logger>> l;
    return l;
}

void
debugOutput(const char* text) {
    // The pointer is loaded once, so clearing the hook between the test and the call cannot lead
    // to a null call. Both callers hold logMutex, which is not recursive, so a hook must not log
    // or assert itself.
    Log::DebugOutputFunc f = debugOutputHook.load();
    if (f) {
        f(text);
    }
}
} // namespace

//------------------------------------------------------------------------------
void
Log::SetLogLevel(Level l) {
    logLevel = int32_t(l);
}

//------------------------------------------------------------------------------
Log::Level
Log::GetLogLevel() {
    return Level(logLevel.load());
}

//------------------------------------------------------------------------------
void
Log::SetDebugOutputHook(DebugOutputFunc func) {
    debugOutputHook = func;
}

//------------------------------------------------------------------------------
void
Log::AddLogger(const Ptr<Logger>& logger) {
    if (logger) {
        std::lock_guard<std::mutex> lock(logMutex());
        // From the first registered logger on, the default output to stdout and the debug channel
        // is no longer used.
        loggers().Add(logger);
    }
}

//------------------------------------------------------------------------------
int
Log::GetNumLoggers() {
    std::lock_guard<std::mutex> lock(logMutex());
    return loggers().Size();
}

//------------------------------------------------------------------------------
Ptr<Logger>
Log::GetLogger(int index) {
    std::lock_guard<std::mutex> lock(logMutex());
    // The index must lie between 0 and GetNumLoggers() - 1.
    return loggers()[index];
}

// One use defines both the variadic function and its va_list twin. With the threshold at Warn (2),
// Error (1) passes since 2 >= 1, and Info (3) is dropped before its arguments are touched. A
// relaxed load is enough because the level protects no other data.
#define ORYOL_LOG_WRITER(NAME, LEVEL) \
    void Log::NAME(const char* fmt, ...) { \
        if (logLevel.load(std::memory_order_relaxed) >= int32_t(LEVEL)) { \
            va_list args; \
            va_start(args, fmt); \
            vprint(LEVEL, fmt, args); \
            va_end(args); \
        } \
    } \
    void Log::V##NAME(const char* fmt, va_list args) { \
        if (logLevel.load(std::memory_order_relaxed) >= int32_t(LEVEL)) { \
            vprint(LEVEL, fmt, args); \
        } \
    }
ORYOL_LOG_WRITER(Dbg, Log::Level::Dbg)
ORYOL_LOG_WRITER(Info, Log::Level::Info)
ORYOL_LOG_WRITER(Warn, Log::Level::Warn)
ORYOL_LOG_WRITER(Error, Log::Level::Error)
#undef ORYOL_LOG_WRITER

//------------------------------------------------------------------------------
void
Log::vprint(Level lvl, const char* fmt, va_list args) {
    // Held until the output is finished, so messages from different threads do not mix. A logger's
    // VPrint runs under this lock too and must not call back into Log.
    std::lock_guard<std::mutex> lock(logMutex());
    if (loggers().Empty()) {
        // Formatting uses up a va_list, and the text is formatted twice here, so each pass works
        // on its own copy.
        va_list argsCopy;
        va_copy(argsCopy, args);
        std::vprintf(fmt, argsCopy);
        va_end(argsCopy);
        // Flushes all open output streams, so the text is out even if the process aborts right
        // after, as fatalError does.
        std::fflush(nullptr);
        // The debug channel gets at most 4095 characters of a message, while stdout gets the full
        // text.
        char buf[4096];
        va_copy(argsCopy, args);
        std::vsnprintf(buf, sizeof(buf), fmt, argsCopy);
        va_end(argsCopy);
        debugOutput(buf);
    } else {
        for (int i = 0; i < loggers().Size(); i++) {
            Ptr<Logger> l = loggers()[i];
            va_list argsCopy;
            // Every logger needs a fresh copy, since the one before it has consumed its own.
            va_copy(argsCopy, args);
            l->VPrint(lvl, fmt, argsCopy);
            va_end(argsCopy);
        }
    }
}

//------------------------------------------------------------------------------
void
Log::AssertMsg(const char* cond, const char* msg, const char* file, int line, const char* func) {
    // The log level is not consulted, so assertions are reported even at level None.
    std::lock_guard<std::mutex> lock(logMutex());
    if (loggers().Empty()) {
        char callstack[4096];
        WriteCallstack(callstack, sizeof(callstack));
        // Only the default output replaces a null message. Loggers receive the null pointer as it
        // is and have to handle it.
        const char* m = msg ? msg : "none";
        std::printf("\n\n*** ORYOL ASSERT: %s\n  msg=%s\n  file=%s\n  line=%d\n  func=%s\n  callstack:\n%s\n", cond, m, file,
                    line, func, callstack);
        std::fflush(nullptr);
        char buf[4096];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
        // cut at 4095 characters on purpose
        std::snprintf(buf, sizeof(buf), "*** ORYOL ASSERT: %s\n  msg=%s\n  file=%s\n  line=%d\n  func=%s\n  callstack:\n%s\n",
                      cond, m, file, line, func, callstack);
#pragma GCC diagnostic pop
        debugOutput(buf);
    } else {
        for (int i = 0; i < loggers().Size(); i++) {
            Ptr<Logger> l = loggers()[i];
            l->AssertMsg(cond, msg, file, line, func);
        }
    }
}

//------------------------------------------------------------------------------
void
Log::WriteCallstack(char* buf, int len) {
    _priv::OryolStackWalker walker(buf, len);
    if (len > 0) {
        // Leaves an empty string in the buffer in case no frame gets written.
        buf[0] = 0;
    }
    walker.ShowCallstack();
}

namespace _priv {

//------------------------------------------------------------------------------
void
OryolStackWalker::OnOutput(const char* text) {
    // The last byte is kept back for the terminator. The cursor is left standing on the
    // terminator, so the next call overwrites it and the lines join into one string.
    char* limit = this->end - 1;
    if (this->cursor < limit) {
        while (*text && (this->cursor < limit)) {
            *this->cursor++ = *text++;
        }
        if (this->cursor >= limit) {
            // A full buffer gives up its last copied character to the terminator. Later calls
            // change nothing visible, as their one copied character is replaced in the same way.
            this->cursor--;
        }
    }
    *this->cursor = 0;
}

//------------------------------------------------------------------------------
void
OryolStackWalker::ShowCallstack() {
    void* frames[64];
    // Deeper stacks are cut at 64 frames, and with frame 0 skipped at most 63 lines are written.
    const int num = backtrace(frames, 64);
    // frame 0 is this function itself
    for (int i = 1; i < num; i++) {
        // a return address may lie just past its function's end (calls that do not
        // return), so look up the byte before it
        const uintptr_t addr = uintptr_t(frames[i]);
        const uintptr_t lookup = addr - 1;
        Dl_info info;
        char line[1024];
        // An address can belong to a known module and still have no symbol name, as with static
        // functions. Such frames fall to the next branch, which prints the module and the offset
        // from its load address.
        if (dladdr((void*) lookup, &info) && info.dli_sname) {
            int status = 0;
            // Returns null for names that are not mangled, such as those of C functions, and the
            // raw name is printed then. Otherwise the result is allocated with malloc, hence the
            // free below, which accepts null.
            char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            // The offset is taken from the real return address, not from the lookup address: a
            // function at 0x1000 with return address 0x1010 prints as +0x10.
            std::snprintf(line, sizeof(line), "%s+0x%lx (%s)\n", (0 == status && demangled) ? demangled : info.dli_sname,
                          (unsigned long) (addr - uintptr_t(info.dli_saddr)), info.dli_fname ? info.dli_fname : "?");
            std::free(demangled);
        } else if (dladdr((void*) lookup, &info) && info.dli_fname) {
            std::snprintf(line, sizeof(line), "%s(+0x%lx) [%p]\n", info.dli_fname,
                          (unsigned long) (addr - uintptr_t(info.dli_fbase)), frames[i]);
        } else {
            std::snprintf(line, sizeof(line), "[%p]\n", frames[i]);
        }
        this->OnOutput(line);
    }
}

//------------------------------------------------------------------------------
void
assertFailed(const char* cond, const char* msg, const char* file, int line, const char* func) {
    // AssertMsg returns after reporting, so the process is ended here.
    Log::AssertMsg(cond, msg, file, line, func);
    std::abort();
}

//------------------------------------------------------------------------------
void
fatalError(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Passes the normal level check, so at level None the text is dropped, but the abort still
    // follows.
    Log::VError(fmt, args);
    va_end(args);
    std::abort();
}

} // namespace _priv
} // namespace Oryol
