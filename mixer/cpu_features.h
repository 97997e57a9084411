// Which instruction set extensions this CPU runs, for the choice of a vector
// loop's build (mixer.h). Asked of glibc where it can tell: its loader found
// out at start-up, so asking costs no cpuid of our own (in a virtual machine
// every cpuid traps to the host, some microseconds each, and a file render is
// a short process). Elsewhere GCC's own test, which runs cpuid once.
#pragma once

#include <cstdint>

enum class CpuFeature { SSSE3, AVX2, BMI2, AVX512F, AVX512BW, AVX512VL, AVX512_VBMI, AVX512_VNNI };

// True when the CPU has `feature` and the system lets programs use it (the
// wide registers saved on a task switch). Always false off x86.
bool cpu_runs(CpuFeature feature);
