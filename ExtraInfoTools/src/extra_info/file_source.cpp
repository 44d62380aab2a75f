/*
 * Serves reads, writes and truncations of a local file by opening its path afresh in each call and
 * closing the descriptor before returning. Read and Write loop until the full length has moved,
 * since one system call may transfer less. Bad arguments give -1 before the file is touched, while
 * failures of Open, Read and Write give 1. CloseWith merges the outcome of the close into those
 * three results, and Truncate does its own check because its failures give -1.
 */
#include "extra_info/file_source.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <utility>

namespace extra_info {
namespace {

constexpr int32_t kStreamFailed = 1;
constexpr int32_t kRefused = -1;

// Closes and folds a close error into the result, so a failed flush is not reported as success.
int32_t CloseWith(int fd, int32_t result) {
    // The close runs whatever the result is, so the descriptor is released on failure paths too.
    // An earlier failure code is kept; a close error matters when the result so far is 0.
    if (::close(fd) != 0 && result == 0) return kStreamFailed;
    return result;
}

// A negative offset stays negative through the loop, so later pieces are appended as well. A
// positioned write advances the offset: 100 bytes at 50 with 60 accepted continue with 40 bytes at
// 110.
bool WriteAll(int fd, const char* data, size_t length, int64_t offset) {
    while (length > 0) {
        ssize_t n = offset < 0 ? ::write(fd, data, length) : ::pwrite(fd, data, length, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Zero progress counts as failure, otherwise the loop could spin forever.
        if (n == 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
        if (offset >= 0) offset += n;
    }
    return true;
}

}  // namespace

FileSource::FileSource(std::string path) : path_(std::move(path)) {}

int32_t FileSource::Open(uint64_t* size) {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kStreamFailed;
    off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return CloseWith(fd, kStreamFailed);
    if (size) *size = static_cast<uint64_t>(end);
    return CloseWith(fd, 0);
}

int32_t FileSource::Read(void* buffer, int32_t length, int64_t offset) {
    if (length < 0 || offset < 0 || (length > 0 && !buffer)) return kRefused;
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kStreamFailed;
    char* out = static_cast<char*>(buffer);
    size_t left = static_cast<size_t>(length);
    while (left > 0) {
        ssize_t n = ::pread(fd, out, left, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CloseWith(fd, kStreamFailed);  // error, or the file ends early
        out += n;
        left -= static_cast<size_t>(n);
        offset += n;
    }
    return CloseWith(fd, 0);
}

int32_t FileSource::Write(const void* buffer, int32_t length, int64_t offset) {
    if (length < 0 || (length > 0 && !buffer)) return kRefused;
    // Appends create the file; positioned writes need it to exist.
    int fd = offset < 0 ? ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)
                        : ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return kStreamFailed;
    bool ok = WriteAll(fd, static_cast<const char*>(buffer), static_cast<size_t>(length), offset);
    return CloseWith(fd, ok ? 0 : kStreamFailed);
}

int32_t FileSource::Truncate(int64_t length) {
    if (length < 0) return kRefused;
    int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    // Without O_CREAT a missing file fails here instead of being created empty.
    if (fd < 0) return kRefused;
    int rc;
    do {
        rc = ::ftruncate(fd, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    bool closed = ::close(fd) == 0;
    return rc == 0 && closed ? 0 : kRefused;
}

}  // namespace extra_info
