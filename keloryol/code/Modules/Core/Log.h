#pragma once
//------------------------------------------------------------------------------
/**
    @class Oryol::Log
    @brief the engine's leveled printf-style log and its assertion reporter

    Separate from the application's logger. Without registered loggers, text
    goes to standard output and to the debug channel. Callers end their
    formats with "\n" themselves; nothing is added.
*/
#include <cstdarg>
#include <cstdint>
#include "Core/Ptr.h"

namespace Oryol {

class Logger;

class Log {
public:
    /// log levels
    enum class Level : int32_t {
        None = 0,
        Error = 1,
        Warn = 2,
        Info = 3,
        Dbg = 4,
    };

    /// set the process-wide threshold
    static void SetLogLevel(Level l);
    /// get the process-wide threshold
    static Level GetLogLevel();

    /// register a logger (null is ignored)
    static void AddLogger(const Ptr<Logger>& logger);
    /// number of registered loggers
    static int GetNumLoggers();
    /// logger at index
    static Ptr<Logger> GetLogger(int index);

    static void Dbg(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void VDbg(const char* fmt, va_list args);
    static void VInfo(const char* fmt, va_list args);
    static void VWarn(const char* fmt, va_list args);
    static void VError(const char* fmt, va_list args);

    /// report a failed assertion (does not abort, the call site does)
    static void AssertMsg(const char* cond, const char* msg, const char* file, int line, const char* func);

    /// write the current thread's call stack as NUL-terminated text
    static void WriteCallstack(char* buf, int len);

    /// the debug channel: receives each message and assertion report text;
    /// there is no system debugger output here, so it does nothing unless hooked
    using DebugOutputFunc = void (*)(const char* text);
    static void SetDebugOutputHook(DebugOutputFunc func);

private:
    static void vprint(Level l, const char* fmt, va_list args);
};

//------------------------------------------------------------------------------
/**
    @class Oryol::Logger
    @brief receiver of engine log output, replacing the default output
*/
class Logger : public RefCounted {
public:
    virtual void VPrint(Log::Level l, const char* fmt, va_list args) = 0;
    virtual void AssertMsg(const char* cond, const char* msg, const char* file, int line, const char* func) = 0;
};

} // namespace Oryol
