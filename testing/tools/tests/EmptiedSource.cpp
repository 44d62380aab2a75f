// Preloaded into a program under test (LD_PRELOAD): the file VEL_EMPTIED_SOURCE is emptied at the
// moment the program first reads its byte VEL_EMPTIED_AT, and that read stops just before it. So a
// source is cut at a chosen frame while it is read, the same way on every run, whatever the load.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

struct Cut {
    const char* path = std::getenv("VEL_EMPTIED_SOURCE");
    off_t at = std::getenv("VEL_EMPTIED_AT") ? off_t(std::strtoll(std::getenv("VEL_EMPTIED_AT"), nullptr, 10)) : -1;
    std::atomic<bool> done{false};
};

Cut& TheCut() {
    static Cut cut;
    return cut;
}

bool IsSource(int fd, const char* path) {
    struct stat open, named;
    return fstat(fd, &open) == 0 && stat(path, &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    static const auto real = reinterpret_cast<ReadFunction>(dlsym(RTLD_NEXT, "read"));
    Cut& cut = TheCut();
    if (cut.done || !cut.path || cut.at < 0 || !IsSource(fd, cut.path)) return real(fd, buffer, count);
    const int saved = errno;
    const off_t from = lseek(fd, 0, SEEK_CUR);
    errno = saved;
    if (from < 0 || from > cut.at || cut.at >= from + off_t(count)) return real(fd, buffer, count);
    if (cut.done.exchange(true)) return real(fd, buffer, count);
    const ssize_t got = cut.at > from ? real(fd, buffer, size_t(cut.at - from)) : 0;
    if (truncate(cut.path, 0) != 0) std::abort();
    return got;
}
