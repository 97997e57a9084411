// The plain (non-interpolating) mono voice loop, in two builds: the scalar loop,
// which is the reference, and a byte-shuffle SSSE3 loop that does the same sums
// eight output samples at a time. mix_mono runs whichever mix_plain_mono_loop
// chose for this CPU; both give exactly the same sums for every voice.
#pragma once

#include <cstdint>

#include "mixer/voice_bank.h"

// Adds `count` output samples of one audible working voice, at `gain`, into
// `sums`, and leaves the voice's position (and, after a one-shot end, its
// step) where the samples took it.
using PlainMonoLoop = void (*)(Voice& voice, int32_t* sums, int32_t count, int32_t gain);

// The scalar loop (mixer/mixer.cpp).
void mix_plain_mono_scalar(Voice& voice, int32_t* sums, int32_t count, int32_t gain);

// The SSSE3 loop. Runs only on a CPU that has SSSE3 (mix_plain_mono_vector_runs).
// Voices it cannot take (see mix_ssse3.cpp) it hands whole to the scalar loop,
// and it hands over the few samples around each loop or sample end.
void mix_plain_mono_ssse3(Voice& voice, int32_t* sums, int32_t count, int32_t gain);

// 1 when this CPU runs mix_plain_mono_ssse3, else 0.
int32_t mix_plain_mono_vector_runs();

// The loop mix_mono uses: the SSSE3 one where the CPU has it, else the scalar one.
// Chosen on the first call.
PlainMonoLoop mix_plain_mono_loop();
