// Root reads, writes and searches whatever the modes say: GiveUpFileRights makes the calling thread
// give up the rights that let it, for good (a file check of the kernel's own, like access(2),
// takes them back from the permitted set otherwise), so that file modes bind it as any user. The
// owner of a file may still change its mode. Other threads keep theirs.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace vel_testing {

inline bool GiveUpFileRights() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        const uint32_t bit = ~(1u << (cap % 32));
        data[cap / 32].effective &= bit;
        data[cap / 32].permitted &= bit;
        data[cap / 32].inheritable &= bit;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace vel_testing
