// A folder that cannot be written for as long as the object lives, as on a read-only disk: bound
// read-only onto itself when the test runs as root (whom no permission stops), made read-only by
// its mode otherwise. Nothing inside it changes.
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vel_testing {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : path_(std::move(path)) {
        if (geteuid() != 0) {
            mounted_ = false;
            if (::chmod(path_.c_str(), 0555) != 0) error_ = std::strerror(errno);
            return;
        }
        if (::mount(path_.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            error_ = std::string("bind mount: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
        if (::mount(nullptr, path_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            error_ = std::string("read-only remount: ") + std::strerror(errno);
    }
    ~ReadOnlyFolder() {
        if (mounted_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        } else if (geteuid() != 0) {
            ::chmod(path_.c_str(), 0755);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Empty when the folder is read-only now.
    const std::string& error() const { return error_; }

private:
    std::string path_;
    std::string error_;
    bool mounted_ = false;
};

}  // namespace vel_testing
