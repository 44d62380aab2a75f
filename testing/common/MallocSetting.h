// One of glibc's malloc parameters set for a scope and put back after it, however the scope is
// left. glibc has no getter for them, so this header defines the C library's mallopt: it notes
// each value set in the process (by the program's own code too) and passes it on. Put back is the
// value in force before the scope: one set earlier, else the one glibc starts with. glibc starts
// the mapping threshold sliding, and no call brings the sliding back once a threshold was set
// (the trim threshold, top pad and mapping count stop it too): a scope may change those only where
// the process set the parameter itself before. Include it in one file of a test program only.
#pragma once

#ifdef __GLIBC__
#include <dlfcn.h>
#include <malloc.h>
#include <sched.h>
#include <sys/sysinfo.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vel_testing {

class MallocSetting {
public:
    MallocSetting(int parameter, int value) : parameter_(parameter), before_(InForce(parameter)) {
        if (!before_ && StopsTheSlidingThreshold(parameter)) {
            ADD_FAILURE() << "malloc parameter " << parameter
                          << " would stop glibc's sliding threshold for good: set it where the program sets it";
            return;
        }
        changed_ = true;
        mallopt(parameter, value);
    }
    ~MallocSetting() {
        if (!changed_) return;
        if (before_) {
            mallopt(parameter_, *before_);
            return;
        }
        mallopt(parameter_, StartingValue(parameter_));
        // glibc's own start again, which no value set stands for.
        std::lock_guard<std::mutex> lock(Mutex());
        Set().erase(parameter_);
    }
    MallocSetting(const MallocSetting&) = delete;
    MallocSetting& operator=(const MallocSetting&) = delete;

    // The value this process set last, by mallopt; none while glibc's start holds.
    static std::optional<int> InForce(int parameter) {
        std::lock_guard<std::mutex> lock(Mutex());
        const auto found = Set().find(parameter);
        return found == Set().end() ? std::nullopt : std::optional<int>(found->second);
    }
    static void Note(int parameter, int value) {
        std::lock_guard<std::mutex> lock(Mutex());
        Set()[parameter] = value;
    }

private:
    static bool StopsTheSlidingThreshold(int parameter) {
        return parameter == M_MMAP_THRESHOLD || parameter == M_TRIM_THRESHOLD || parameter == M_TOP_PAD ||
               parameter == M_MMAP_MAX;
    }
    // glibc's start for the parameters whose start is a value: the arena limit of eight a core
    // the process may run on.
    static int StartingValue(int parameter) {
        if (parameter != M_ARENA_MAX) return 0;
        cpu_set_t set;
        const int cores = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : get_nprocs();
        return 8 * (cores > 0 ? cores : 2);
    }
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::map<int, int>& Set() {
        static std::map<int, int> set;
        return set;
    }

    int parameter_;
    std::optional<int> before_;
    bool changed_ = false;
};

}  // namespace vel_testing

extern "C" int mallopt(int parameter, int value) noexcept {
    static const auto set = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "mallopt"));
    const int done = set != nullptr ? set(parameter, value) : 0;
    if (done == 1) vel_testing::MallocSetting::Note(parameter, value);
    return done;
}
#endif
