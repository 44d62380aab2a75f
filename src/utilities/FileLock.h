// Advisory locks that belong to an open file description: the kernel drops one when the
// description's last descriptor closes, the process's end included, and two descriptions of one
// process conflict as two processes do. Other machines see them only where the file system passes
// locks on.
#pragma once

namespace studio {
namespace util {

class FileLock {
public:
    enum Result { Locked, Held, Failed };  // Held: another description holds a conflicting lock

    // Tries a shared or exclusive lock of the whole file, without waiting; errno tells a failure.
    static Result tryLock(int fd, bool exclusive);
    // The body used where the system has no open-file-description locks (flock(2)); both bodies
    // are built everywhere so that each can be run.
    static Result tryLockPortable(int fd, bool exclusive);
    // Whether tryLock takes the portable body.
    static bool portable();
};

}  // namespace util
}  // namespace studio
