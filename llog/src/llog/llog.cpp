/*
 * Implements the stream logger, the failure side of the printf-form checks and the text helpers
 * they share. A LogLine collects its prefix and the streamed text, and its destructor hands the
 * result to LogSink, which writes console and file under one mutex. A line from a failed stream
 * check then aborts the process. The printf-form checks bypass that sink: they write through STLog
 * and abort themselves. LogConfig keeps the minimum level and forwards the file option to the
 * sink.
 */
#include "llog/llog.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iomanip>

namespace llog {

namespace {

// Both tables are indexed by the LEVEL_ constants 0 to 3, so their order must follow those
// numbers.
const char* const kLevelNames[] = {"VERBOSE", "INFO", "WARNING", "ERROR"};
const char* const kLevelLetters[] = {"V", "I", "W", "E"};

const char* LevelLetter(int level) {
    if (level < LEVEL_VERBOSE || level > LEVEL_ERROR) return "?";
    return kLevelLetters[level];
}

int64_t NowUnixMs() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

LogConfig& LogConfig::Instance() {
    static LogConfig config;
    return config;
}

bool LogConfig::SetOption(int option, const std::string& value) {
    switch (option) {
        case OPTION_MIN_LEVEL:
            for (int level = LEVEL_VERBOSE; level <= LEVEL_ERROR; ++level) {
                if (value == kLevelNames[level]) {
                    minLevel_.store(level, std::memory_order_relaxed);
                    break;
                }
            }
            return true;
        case OPTION_LOG_FILE: return LogSink::Instance().OpenFile(value);
        default: return false;
    }
}

LogSink& LogSink::Instance() {
    static LogSink sink;
    return sink;
}

LogSink::~LogSink() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

// The new file is opened before the old one is closed, so a failed open leaves the current log
// file in use. The swap happens under the mutex because Write uses file_.
bool LogSink::OpenFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "a+");
    if (!file) {
        std::fputs(" open log file err........\n", stderr);
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_) std::fclose(file_);
    file_ = file;
    return true;
}

void LogSink::Write(const LogLine& line) {
    // The text is built before locking, so the mutex covers just the output. Holding it across
    // console and file keeps lines whole and in the same order in both.
    const std::string text = line.Text();
    std::lock_guard<std::mutex> lock(mutex_);
    if (line.Level() >= LEVEL_WARNING) {
        std::fwrite(text.data(), 1, text.size(), stderr);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    if (file_) {
        std::fwrite(text.data(), 1, text.size(), file_);
        // Flushed per line because LogLine may abort right after this call, and abort() need not
        // flush buffered streams.
        std::fflush(file_);
    }
}

LogLine::LogLine(const char* file, const char* /*function*/, int line, int level) : level_(level) {
    stream_ << FormatPrefix(file, line);
}

// CheckTag is private, so outside code gets such a line through CheckFailed. The closing bracket
// is written here, and the site's message follows it.
LogLine::LogLine(CheckTag, const char* condition, const char* file, int line)
    : checkFailed_(true), level_(LEVEL_ERROR) {
    stream_ << FormatPrefix(file, line) << "["
            << "Check failed (" << condition << ")" << ' ' << BaseName(file) << ":" << line << "]";
}

// Copying is deleted; the returned object is built directly in the caller's expression. The
// destructor, and with it the abort, therefore runs once, after the message has been streamed.
LogLine LogLine::CheckFailed(const char* condition, const char* file, const char* /*function*/, int line) {
    return LogLine(CheckTag{}, condition, file, line);
}

// Runs at the end of the logging statement, when all << operands are in. The write must come
// before the abort or the reason would be lost.
LogLine::~LogLine() {
    stream_ << "\n";
    LogSink::Instance().Write(*this);
    if (checkFailed_) std::abort();
}

// Reads level_, so the constructors set it in their initialiser lists first. The 512-byte limit
// applies to the prefix alone; the message grows freely in the stream.
std::string LogLine::FormatPrefix(const char* file, int line) const {
    char buffer[512];
    const std::string where = BaseName(file) + ":" + std::to_string(line);
    std::snprintf(buffer, sizeof buffer, "%s  %lu %lu %s %s:  ", FormatTime().c_str(),
                  static_cast<unsigned long>(getpid()), static_cast<unsigned long>(gettid()), LevelLetter(level_),
                  where.c_str());
    return buffer;
}

std::string BaseName(const std::string& path) {
    // Cuts at backslashes alone: "a\\b.cpp" gives "b.cpp", while "a/b.cpp" stays whole. The macros
    // have already removed forward-slash folders with PastLastSlash.
    const auto pos = path.rfind('\\');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string FormatTime() { return FormatTime(NowUnixMs()); }

std::string FormatTime(int64_t unixMs) {
    std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    int64_t millis = unixMs % 1000;
    // For -1 the division gives second 0 and remainder -1; the correction makes that second -1 and
    // 999 ms.
    if (millis < 0) {  // before 1970: keep the milliseconds within the second
        millis += 1000;
        --seconds;
    }
    struct tm local;
    // Fills the caller's own struct, so threads can format times at once.
    localtime_r(&seconds, &local);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%m-%d %T", &local);
    char out[96];
    std::snprintf(out, sizeof out, "[%s.%03d]", buffer, static_cast<int>(millis));
    return out;
}

std::string LocalDataDir(const std::string& organisation, const std::string& application) {
    std::string dir;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative or empty XDG_DATA_HOME is ignored in favour of the home folder.
    if (xdg && xdg[0] == '/') {
        dir = xdg;
    } else {
        const char* home = std::getenv("HOME");
        dir = std::string(home ? home : "") + "/.local/share";
    }
    if (!organisation.empty()) dir += "/" + organisation;
    if (!application.empty()) dir += "/" + application;
    return dir;
}

std::string DayLogFilePath(const std::string& localDataDir, std::time_t when) {
    struct tm local;
    localtime_r(&when, &local);
    char name[64];
    std::strftime(name, sizeof name, "%Y_%m_%d.log", &local);
    std::string dir = localDataDir;
    // "/d" and "/d/" both lead to "/d/log/"; an empty folder gives the relative "log/".
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + "log/" + name;
}

namespace internal {

std::string QualifiedFunction(const char* prettyFunction) {
    std::string text(prettyFunction ? prettyFunction : "");
    // Cut the parameter list at the first '(' outside template brackets, then the return type.
    int depth = 0;
    // Without a '(' the whole text is kept.
    size_t end = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == '(' && depth == 0) {
            end = i;
            break;
        }
    }
    text.resize(end);
    depth = 0;
    // Walks back from the cut to the last space outside template brackets. In "void ns::Box<long
    // int>::Get" the space inside <> is at depth 1 and skipped, so the result is "ns::Box<long
    // int>::Get". Testing i before decrementing ends the unsigned loop at 0. Constructors have no
    // return type and fall through to the full text.
    for (size_t i = text.size(); i-- > 0;) {
        const char c = text[i];
        if (c == '>')
            ++depth;
        else if (c == '<' && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0)
            return text.substr(i + 1);
    }
    return text;
}

void CheckEqFailed(const char* a, const char* b, const std::string& va, const std::string& vb, const char* file,
                   const char* function, int line) {
    // The null tag becomes "vel" in STLog. Expressions and values travel as %s arguments, so a '%'
    // in a checked expression such as a % 2 is not read as a conversion.
    STLog::Instance().Error(nullptr, "CHECK_EQ(%s, %s) failed<%s, %s>(%s:%s:%d)", a, b, va.c_str(), vb.c_str(), file,
                            QualifiedFunction(function).c_str(), line);
    // Required by [[noreturn]]: returning from here would be undefined behaviour.
    std::abort();
}

void CheckNeFailed(const char* a, const char* b, const std::string& va, const std::string& vb, const char* file,
                   const char* function, int line) {
    // The line number comes before the function here, the reverse of CHECK_EQ; the RandBytes death
    // test matches this exact layout.
    STLog::Instance().Error(nullptr, "CHECK_NE(%s, %s) failed<%s, %s>(%s:%d:%s)", a, b, va.c_str(), vb.c_str(), file,
                            line, QualifiedFunction(function).c_str());
    std::abort();
}

void CheckOpFailed(const char* a, const char* b, const char* op, const std::string& va, const std::string& vb,
                   const char* file, const char* function, int line) {
    STLog::Instance().Error(nullptr, "CHECK_OP(%s, %s, %s) failed<%s, %s>(%s:%d %s)", a, b, op, va.c_str(), vb.c_str(),
                            file, line, QualifiedFunction(function).c_str());
    std::abort();
}

void CheckMsgFailed(const char* cond, const std::string& msg, const char* file, const char* function, int line) {
    // msg is passed as an argument, not as the format, so callers may put any characters in it.
    STLog::Instance().Error(nullptr, "CHECK_MSG(%s) failed: %s.(%s:%d %s)", cond, msg.c_str(), file, line,
                            QualifiedFunction(function).c_str());
    std::abort();
}

}  // namespace internal
}  // namespace llog
