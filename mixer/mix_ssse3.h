// The plain (non-interpolating) mono voice loop built for SSSE3: a byte-shuffle
// loop that does the scalar loop's sums (mix_scalar.h) eight output samples at
// a time, and gives exactly the same sums for every voice. mix_mono runs it
// where mix_plain_mono_ssse3_runs says the CPU has SSSE3 (mixer.h).
#pragma once

#include <cstdint>

#include "mixer/voice_bank.h"

// Voices it cannot take (see mix_ssse3.cpp) it plays whole through its own copy
// of the reference loop, and so the few samples around each loop or sample end.
void mix_plain_mono_ssse3(Voice& voice, int32_t* sums, int32_t count, int32_t gain, SumMode mode);

// 1 when this CPU runs mix_plain_mono_ssse3, else 0 (always 0 off x86).
int32_t mix_plain_mono_ssse3_runs();
