/*
 * Tries whole-file locks without waiting, through fcntl where the system headers define
 * F_OFD_SETLK and through flock otherwise, and turns either outcome into one result.
 */
#include "utilities/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace studio {
namespace util {

namespace {

FileLock::Result resultOf(int status) {
    if (status == 0) return FileLock::Locked;
    return errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK ? FileLock::Held : FileLock::Failed;
}

}  // namespace

#ifdef F_OFD_SETLK
bool FileLock::portable() { return false; }

FileLock::Result FileLock::tryLock(int fd, bool exclusive) {
    struct flock request {};
    // The fields left zero matter: l_len 0 reaches to the end of the file however it grows, and
    // these locks require l_pid 0.
    request.l_type = exclusive ? F_WRLCK : F_RDLCK;
    request.l_whence = SEEK_SET;
    return resultOf(::fcntl(fd, F_OFD_SETLK, &request));
}
#else
bool FileLock::portable() { return true; }

FileLock::Result FileLock::tryLock(int fd, bool exclusive) { return tryLockPortable(fd, exclusive); }
#endif

FileLock::Result FileLock::tryLockPortable(int fd, bool exclusive) {
    return resultOf(::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB));
}

}  // namespace util
}  // namespace studio
