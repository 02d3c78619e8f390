// Run-time choice of the processor's instruction set for the hot kernels.
//
// The shipped build targets every x86-64 machine. A kernel marked with
// CHANSIM_CPU_CLONES is compiled twice, for the baseline and for x86-64-v3
// (AVX2, BMI2, LZCNT, FMA), and the loader picks the copy the processor
// can run. Both copies compute the same values: the kernels use integer
// operations and correctly rounded additions only, and contraction into
// fused multiply-adds stays off for the whole build. The v3 copy counts
// leading zeros with lzcnt, where the baseline's bsr carries a false
// dependency on its destination from one draw to the next.
#pragma once

// Under ThreadSanitizer the loader would call the clones' resolver before
// the sanitizer's runtime is up (the resolver is instrumented too), so the
// thread-checking build keeps the baseline copy only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define CHANSIM_CPU_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define CHANSIM_CPU_CLONES
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// AVX2 with BMI2 and LZCNT, the instructions of the hand-written 256-bit
// kernels. (Clang's check does not name LZCNT; every processor with AVX2
// and BMI2 has it.)
inline bool CpuHasAvx2Set() {
#if defined(__clang__)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
#else
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("lzcnt");
#endif
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// AVX-512 (foundation, conflict detection, double and quad words, vector
// lengths, bytes and words) on top of that, for the 512-bit kernels.
// Asked once: the hot kernels ask at every block, and one flag costs less
// than the nine feature tests.
inline bool CpuHasAvx512Set() {
    static const bool has = CpuHasAvx2Set() && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("fma");
    return has;
}
#endif
