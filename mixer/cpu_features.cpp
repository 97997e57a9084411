// cpu_runs: glibc's record of the CPU's features (sys/platform/x86.h, glibc
// 2.33 and later), or GCC's __builtin_cpu_supports where there is none.
#include "mixer/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#if __has_include(<sys/platform/x86.h>)
// glibc 2.36 spells the header's return type _Bool, which GCC's C++ takes as
// an extension and clang's (the fuzz build's) does not.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define GLIM_GLIBC_CPU_FEATURES 1
#endif

bool cpu_runs(CpuFeature feature) {
#if GLIM_GLIBC_CPU_FEATURES
    switch (feature) {
        case CpuFeature::SSSE3: return CPU_FEATURE_ACTIVE(SSSE3);
        case CpuFeature::AVX2: return CPU_FEATURE_ACTIVE(AVX2);
        case CpuFeature::BMI2: return CPU_FEATURE_ACTIVE(BMI2);
        case CpuFeature::AVX512F: return CPU_FEATURE_ACTIVE(AVX512F);
        case CpuFeature::AVX512BW: return CPU_FEATURE_ACTIVE(AVX512BW);
        case CpuFeature::AVX512VL: return CPU_FEATURE_ACTIVE(AVX512VL);
        case CpuFeature::AVX512_VBMI: return CPU_FEATURE_ACTIVE(AVX512_VBMI);
        case CpuFeature::AVX512_VNNI: return CPU_FEATURE_ACTIVE(AVX512_VNNI);
    }
#else
    __builtin_cpu_init();
    switch (feature) {
        case CpuFeature::SSSE3: return __builtin_cpu_supports("ssse3") != 0;
        case CpuFeature::AVX2: return __builtin_cpu_supports("avx2") != 0;
        case CpuFeature::BMI2: return __builtin_cpu_supports("bmi2") != 0;
        case CpuFeature::AVX512F: return __builtin_cpu_supports("avx512f") != 0;
        case CpuFeature::AVX512BW: return __builtin_cpu_supports("avx512bw") != 0;
        case CpuFeature::AVX512VL: return __builtin_cpu_supports("avx512vl") != 0;
        case CpuFeature::AVX512_VBMI: return __builtin_cpu_supports("avx512vbmi") != 0;
        case CpuFeature::AVX512_VNNI: return __builtin_cpu_supports("avx512vnni") != 0;
    }
#endif
    return false;
}

#else

bool cpu_runs(CpuFeature) { return false; }

#endif
