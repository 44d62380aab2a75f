// The one choice of vector bodies for the CPU fast paths (the stitch, the RGBA conversion, the
// parallel remaps): the best the processor runs, lowered by the environment
// (VEL_SIMD=portable|sse|avx2) or by a test, never above what the processor has. Every body paints
// the same bytes; the choice only changes the speed.
#pragma once

#include <vector>

// Where the x86 bodies are compiled in: only for x86-64, and not in a build with the SIMD bodies
// switched off (VEL_NO_SIMD, which the VEL_SIMD option sets on the targets that call
// vel_simd_bodies: those whose own sources test this).
#if defined(__x86_64__) && !defined(VEL_NO_SIMD)
#define VEL_SIMD_X86 1
#else
#define VEL_SIMD_X86 0
#endif

#if VEL_SIMD_X86
// An AVX2 body in a file built for the baseline processor: it runs only where Body() chose it.
#define VEL_AVX2 __attribute__((target("avx2")))
#endif

namespace knife {

// In increasing order: each body runs where the ones after it run.
enum class SimdBody { kPortable = 0, kSse = 1, kAvx2 = 2 };

class SimdDispatch {
public:
    // The body the fast paths take now: the forced one, else the environment's, else the best.
    static SimdBody Body();
    // The best body of this build that the processor runs.
    static SimdBody Best();
    // Every body of this build that the processor runs, the portable one first.
    static std::vector<SimdBody> Available();
    // The body a VEL_SIMD value asks for, at most the best; an unset or unknown value asks for the best.
    static SimdBody FromText(const char* text);
    // "portable", "sse" or "avx2".
    static const char* Name(SimdBody body);

    // For tests and benchmarks: the fast paths take the body (at most the best) until cleared;
    // returns the body they take.
    static SimdBody ForceForTesting(SimdBody body);
    static void ClearForTesting();
};

}  // namespace knife
