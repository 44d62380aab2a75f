// One of glibc's malloc parameters set for a scope and put back after it. glibc has no getter for
// them: the value put back is the one glibc starts with.
#pragma once

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/sysinfo.h>

namespace vel_testing {

class MallocSetting {
public:
    MallocSetting(int parameter, int value) : parameter_(parameter) { mallopt(parameter, value); }
    ~MallocSetting() { mallopt(parameter_, StartingValue(parameter_)); }
    MallocSetting(const MallocSetting&) = delete;
    MallocSetting& operator=(const MallocSetting&) = delete;

    // glibc's values before any mallopt, for the parameters tests set: the mapping threshold's
    // sliding start and the arena limit of eight a core.
    static int StartingValue(int parameter) {
        switch (parameter) {
            case M_MMAP_THRESHOLD: return 128 * 1024;
            case M_ARENA_MAX: return 8 * get_nprocs();
            default: return 0;
        }
    }

private:
    int parameter_;
};

}  // namespace vel_testing
#endif
