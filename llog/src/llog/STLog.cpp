/*
 * Turns printf-style calls into single lines on a file descriptor. Each level method passes its
 * arguments to Emit, which formats the message into a fixed buffer, and Write adds the prefix and
 * sends the line. The shared state is the atomic fd_, which setup moves once from standard output
 * to a file; no lock is taken.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "llog/llog.h"

namespace {

constexpr size_t kLineBytes = 1024;

void Emit(STLog& log, const char* tag, const char* letter, const char* format, va_list args) {
    char message[kLineBytes];
    std::vsnprintf(message, sizeof message, format, args);
    log.Write(tag ? tag : "vel", letter, message);
}

}  // namespace

STLog& STLog::Instance() {
    static STLog log;
    return log;
}

// A va_list has to be started inside the variadic function itself, so each level needs its own
// body around the shared Emit.
#define STLOG_ENTRY(Name, Letter) \
    void STLog::Name(const char* tag, const char* format, ...) { \
        va_list args; \
        va_start(args, format); \
        Emit(*this, tag, Letter, format, args); \
        va_end(args); \
    }

STLOG_ENTRY(Verbose, "V")
STLOG_ENTRY(Debug, "D")
STLOG_ENTRY(Info, "I")
STLOG_ENTRY(Warn, "W")
STLOG_ENTRY(Error, "E")

#undef STLOG_ENTRY

void STLog::Write(const char* tag, const char* letter, const char* text) {
    char line[kLineBytes];
    int length =
        std::snprintf(line, sizeof line, "%s  %lu %lu %s %s:  %s\n", llog::FormatTime().c_str(),
                      static_cast<unsigned long>(getpid()), static_cast<unsigned long>(gettid()), letter, tag, text);
    if (length < 0) return;
    // snprintf returns the length it wanted, not what it stored: 1100 is cut to 1023, so write()
    // stays inside the buffer.
    if (static_cast<size_t>(length) >= sizeof line) length = sizeof line - 1;

    int fd = fd_.load(std::memory_order_relaxed);
    // Applies while the target is still the console; once a file is set, warnings and errors go
    // there too.
    if (fd == 1 && (std::strcmp(letter, "W") == 0 || std::strcmp(letter, "E") == 0)) fd = 2;

    ssize_t written;
    do {
        written = ::write(fd, line, static_cast<size_t>(length));
    } while (written < 0 && errno == EINTR);
    if (written != length) {
        const int err = errno;
        std::fprintf(stderr, "log write not complete, %d/%d(%s)\n", static_cast<int>(written), length,
                     std::strerror(err));
    }
}

void STLog::setup(const char* path) {
    // A cheap early exit that keeps a repeated call from creating a file.
    if (fd_.load() != 1) {
        std::fputs("log instance have inited\n", stderr);
        return;
    }
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::fprintf(stderr, "STLog::setup(file=%s) failed: %s\n", path, std::strerror(errno));
        return;
    }
    int expected = 1;
    // Two threads can both pass the test above; the exchange lets one replace the 1, and the loser
    // closes its own descriptor.
    if (!fd_.compare_exchange_strong(expected, fd)) {
        ::close(fd);
        std::fputs("log instance have inited\n", stderr);
    }
}
