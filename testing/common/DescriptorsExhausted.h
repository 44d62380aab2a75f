// While one lives, this process has no file descriptor left: every open(2) fails with EMFILE
// ("Too many open files"), as in a program that has run out of them. Root is not exempt.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vel_testing {

class DescriptorsExhausted {
public:
    DescriptorsExhausted() {
        if (getrlimit(RLIMIT_NOFILE, &before_) != 0) return;
        // New descriptors take the lowest free number: a limit at it leaves none.
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowest < 0) return;
        ::close(lowest);
        rlimit none = before_;
        none.rlim_cur = rlim_t(lowest);
        active_ = setrlimit(RLIMIT_NOFILE, &none) == 0;
    }
    ~DescriptorsExhausted() {
        if (active_) setrlimit(RLIMIT_NOFILE, &before_);
    }
    DescriptorsExhausted(const DescriptorsExhausted&) = delete;
    DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;

    bool active() const { return active_; }

private:
    rlimit before_{};
    bool active_ = false;
};

}  // namespace vel_testing
