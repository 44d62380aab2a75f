// The process-wide logger: a stream front end (LLOG), a printf front end (STLog), the fatal check
// macros and a scope timer. Every line has the same layout:
//   [MM-DD HH:MM:SS.mmm]  pid tid L file:line:  message
// The layout is read by people and tools; keep it byte for byte.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>

namespace llog {

// Stream logger levels (the numbers are what LogConfig stores).
constexpr int LEVEL_VERBOSE = 0;
constexpr int LEVEL_INFO = 1;
constexpr int LEVEL_WARNING = 2;
constexpr int LEVEL_ERROR = 3;

// Process-wide configuration. The minimum level is read without a lock at every site.
class LogConfig {
public:
    enum Option { OPTION_MIN_LEVEL = 0, OPTION_LOG_FILE = 1 };

    static LogConfig& Instance();

    // Option 0: minimum level by exact name ("VERBOSE", "INFO", "WARNING", "ERROR"); an unknown
    // name leaves it unchanged and still answers true. Option 1: open that path as the log file.
    // Any other option answers false.
    bool SetOption(int option, const std::string& value);

    int MinLevel() const { return minLevel_.load(std::memory_order_relaxed); }

private:
    LogConfig() = default;
    std::atomic<int> minLevel_{LEVEL_VERBOSE};
};

class LogLine;

// Process-wide sink: console (W and E to stderr, others to stdout) plus the optional log file.
class LogSink {
public:
    static LogSink& Instance();

    // Opens (appends to, creating when missing) the log file. A file opened before is closed.
    bool OpenFile(const std::string& path);
    void Write(const LogLine& line);

    ~LogSink();

private:
    LogSink() = default;
    std::FILE* file_ = nullptr;
    std::mutex mutex_;
};

// One stream log line, alive for one statement at the log site.
class LogLine {
public:
    LogLine(const char* file, const char* function, int line, int level);
    // The line of a failed check: level ERROR, and the process aborts once the line is written.
    static LogLine CheckFailed(const char* condition, const char* file, const char* function, int line);
    ~LogLine();

    LogLine(const LogLine&) = delete;
    LogLine& operator=(const LogLine&) = delete;

    std::ostream& stream() { return stream_; }
    std::string Text() const { return stream_.str(); }
    int Level() const { return level_; }

    // "[time]  pid tid L file:line:  " for this line's level.
    std::string FormatPrefix(const char* file, int line) const;

private:
    struct CheckTag {};
    LogLine(CheckTag, const char* condition, const char* file, int line);

    std::ostringstream stream_;
    bool checkFailed_ = false;
    int level_ = LEVEL_VERBOSE;
};

// The text after the last backslash (the whole text when there is none).
std::string BaseName(const std::string& path);

// "[MM-DD HH:MM:SS.mmm]" of the local time now, or of the given milliseconds since 1970 UTC.
std::string FormatTime();
std::string FormatTime(int64_t unixMs);

// The per-user local data folder of an application: $XDG_DATA_HOME (or ~/.local/share)
// followed by /organisation/application, each part left out when empty.
std::string LocalDataDir(const std::string& organisation, const std::string& application);
// The day's log file under that folder: <dir>/log/yyyy_MM_dd.log for the local date of `when`.
// The caller makes the "log" folder before LogSink::OpenFile.
std::string DayLogFilePath(const std::string& localDataDir, std::time_t when);

// Site helpers.
constexpr const char* PastLastSlash(const char* path) {
    const char* last = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/') last = p + 1;
    }
    return last;
}

struct Voidify {
    void operator&(std::ostream&) {}
};

namespace internal {

template <typename T, typename = void>
struct IsStreamable : std::false_type {};
template <typename T>
struct IsStreamable<T, std::void_t<decltype(std::declval<std::ostream&>() << std::declval<const T&>())>>
    : std::true_type {};

template <typename T>
std::string ValueText(const T& value) {
    if constexpr (std::is_null_pointer_v<T>) {
        return "null";
    } else {
        if constexpr (std::is_pointer_v<T>) {
            if (value == nullptr) return "null";
        }
        std::ostringstream out;
        if constexpr (IsStreamable<T>::value) {
            out << value;
        } else if constexpr (std::is_enum_v<T>) {
            out << static_cast<std::underlying_type_t<T>>(value);
        } else {
            out << "<unprintable>";
        }
        return out.str();
    }
}

// "void ns::Type::Method(int)" -> "ns::Type::Method".
std::string QualifiedFunction(const char* prettyFunction);

[[noreturn]] void CheckEqFailed(const char* a, const char* b, const std::string& va, const std::string& vb,
                                const char* file, const char* function, int line);
[[noreturn]] void CheckNeFailed(const char* a, const char* b, const std::string& va, const std::string& vb,
                                const char* file, const char* function, int line);
[[noreturn]] void CheckOpFailed(const char* a, const char* b, const char* op, const std::string& va,
                                const std::string& vb, const char* file, const char* function, int line);
[[noreturn]] void CheckMsgFailed(const char* cond, const std::string& msg, const char* file, const char* function,
                                 int line);

}  // namespace internal
}  // namespace llog

#define LLOG_FILE ::llog::PastLastSlash(__FILE__)

// Stream sites: LLOG(INFO) << "text" << value;  The level test comes first; nothing is built below it.
#define LLOG(level) \
    !(::llog::LogConfig::Instance().MinLevel() <= ::llog::LEVEL_##level) \
        ? (void)0 \
        : ::llog::Voidify() & ::llog::LogLine(LLOG_FILE, __func__, __LINE__, ::llog::LEVEL_##level).stream()

// Stream check: LLOG_CHECK(cond) << "message";  Logs "[Check failed (cond) file:line]message" and aborts.
#define LLOG_CHECK(cond) \
    (cond) ? (void)0 : ::llog::Voidify() & ::llog::LogLine::CheckFailed(#cond, LLOG_FILE, __func__, __LINE__).stream()

// printf logger: one line per call, no minimum level, console only.
class STLog {
public:
    static STLog& Instance();

    void Verbose(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Debug(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Info(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Warn(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Error(const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

    void Write(const char* tag, const char* letter, const char* text);

    // Sends the printf logger's lines to a file instead of the console; accepted once.
    void setup(const char* path);

private:
    STLog() = default;
    std::atomic<int> fd_{1};
};

#define STLOGV(tag, fmt, ...) ::STLog::Instance().Verbose(tag, fmt, ##__VA_ARGS__)
#define STLOGD(tag, fmt, ...) ::STLog::Instance().Debug(tag, fmt, ##__VA_ARGS__)
#define STLOGI(tag, fmt, ...) ::STLog::Instance().Info(tag, fmt, ##__VA_ARGS__)
#define STLOGW(tag, fmt, ...) ::STLog::Instance().Warn(tag, fmt, ##__VA_ARGS__)
#define STLOGE(tag, fmt, ...) ::STLog::Instance().Error(tag, fmt, ##__VA_ARGS__)

// printf-form checks: one line through STLog::Error with the tag "vel", then abort().
#define CHECK_EQ(a, b) \
    do { \
        const auto& llog_a_ = (a); \
        const auto& llog_b_ = (b); \
        if (!(llog_a_ == llog_b_)) \
            ::llog::internal::CheckEqFailed(#a, #b, ::llog::internal::ValueText(llog_a_), \
                                            ::llog::internal::ValueText(llog_b_), LLOG_FILE, __PRETTY_FUNCTION__, \
                                            __LINE__); \
    } while (0)

#define CHECK_NE(a, b) \
    do { \
        const auto& llog_a_ = (a); \
        const auto& llog_b_ = (b); \
        if (!(llog_a_ != llog_b_)) \
            ::llog::internal::CheckNeFailed(#a, #b, ::llog::internal::ValueText(llog_a_), \
                                            ::llog::internal::ValueText(llog_b_), LLOG_FILE, __PRETTY_FUNCTION__, \
                                            __LINE__); \
    } while (0)

#define CHECK_OP(a, b, op) \
    do { \
        const auto& llog_a_ = (a); \
        const auto& llog_b_ = (b); \
        if (!(llog_a_ op llog_b_)) \
            ::llog::internal::CheckOpFailed(#a, #b, #op, ::llog::internal::ValueText(llog_a_), \
                                            ::llog::internal::ValueText(llog_b_), LLOG_FILE, __PRETTY_FUNCTION__, \
                                            __LINE__); \
    } while (0)

#define CHECK_MSG(cond, msg) \
    do { \
        if (!(cond)) ::llog::internal::CheckMsgFailed(#cond, (msg), LLOG_FILE, __PRETTY_FUNCTION__, __LINE__); \
    } while (0)

namespace vel {

// Logs "[name] in [N ms]" at INFO when the scope ends.
class PerformanceTrackingObj {
public:
    explicit PerformanceTrackingObj(const std::string& name)
        : name_(name),
          start_(
              std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count()) {}

    ~PerformanceTrackingObj() {
        LLOG(INFO) << "[" + name_ + "]" + " in [" +
                          std::to_string((std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count() -
                                          start_) /
                                         1000000) +
                          " ms]";
    }

    PerformanceTrackingObj(const PerformanceTrackingObj&) = delete;
    PerformanceTrackingObj& operator=(const PerformanceTrackingObj&) = delete;

private:
    std::string name_;
    int64_t start_;
};

}  // namespace vel
