/*
 * Resolves the SIMD choice from one shared atomic override and two function-local statics. The
 * processor probe and the environment are each read once, on first use, while the override is
 * looked at on every Body() call. Named and forced requests go through Lower with Best(), which is
 * what keeps them within the processor's reach.
 */
#include "knife/SimdDispatch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace knife {
namespace {

// Lies outside the enumerators 0 to 2, so one atomic can hold either a body or "none".
constexpr int kNotForced = -1;
std::atomic<int> forced{kNotForced};

SimdBody Lower(SimdBody a, SimdBody b) { return int(a) < int(b) ? a : b; }

}  // namespace

SimdBody SimdDispatch::Best() {
#if VEL_SIMD_X86
    // SSE2 is part of x86-64. Test suites ask from their static constructors, which may run before
    // the compiler's own processor probe.
    static const SimdBody best = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? SimdBody::kAvx2 : SimdBody::kSse;
    }();
    return best;
#else
    return SimdBody::kPortable;
#endif
}

std::vector<SimdBody> SimdDispatch::Available() {
    std::vector<SimdBody> bodies;
    // Relies on the enumerators being contiguous from 0: a best of kSse (1) yields 0 and 1.
    for (int b = 0; b <= int(Best()); ++b) bodies.push_back(SimdBody(b));
    return bodies;
}

SimdBody SimdDispatch::FromText(const char* text) {
    if (text != nullptr) {
        for (const SimdBody body : {SimdBody::kPortable, SimdBody::kSse, SimdBody::kAvx2}) {
            if (std::strcmp(text, Name(body)) == 0) return Lower(body, Best());
        }
    }
    return Best();
}

const char* SimdDispatch::Name(SimdBody body) {
    switch (body) {
        case SimdBody::kPortable:
            return "portable";
        case SimdBody::kSse:
            return "sse";
        case SimdBody::kAvx2:
            return "avx2";
    }
    return "portable";
}

SimdBody SimdDispatch::Body() {
    // Relaxed order is enough because no other data is published through this value.
    const int f = forced.load(std::memory_order_relaxed);
    if (f != kNotForced) return SimdBody(f);
    // Read once: changing VEL_SIMD after the first unforced call has no effect.
    static const SimdBody fromEnvironment = FromText(std::getenv("VEL_SIMD"));
    return fromEnvironment;
}

SimdBody SimdDispatch::ForceForTesting(SimdBody body) {
    const SimdBody taken = Lower(body, Best());
    forced.store(int(taken), std::memory_order_relaxed);
    return taken;
}

void SimdDispatch::ClearForTesting() { forced.store(kNotForced, std::memory_order_relaxed); }

}  // namespace knife
