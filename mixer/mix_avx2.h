// The plain (non-interpolating) mono voice loop built for AVX2: sixteen output
// samples a step, in the two 128-bit halves of a register, each half a block of
// the SSSE3 loop's kind (mix_ssse3.h). It gives exactly the scalar loop's sums
// (mix_scalar.h) for every voice. mix_mono runs it where
// mix_plain_mono_avx2_runs says the CPU has AVX2 (mixer.h).
#pragma once

#include <cstdint>

#include "mixer/voice_bank.h"

// Voices it cannot take (see mix_avx2.cpp) it plays whole through its own copy
// of the reference loop, and so the few samples around each loop or sample end.
void mix_plain_mono_avx2(Voice& voice, int32_t* sums, int32_t count, int32_t gain, SumMode mode);

// 1 when this CPU runs mix_plain_mono_avx2, else 0 (always 0 off x86).
int32_t mix_plain_mono_avx2_runs();
