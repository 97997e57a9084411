// The whole plain (non-interpolating) mono mix built for AVX-512: every voice
// of a mixing call in one pass, 32 output samples a block, the products summed
// in registers and converted straight into the stream. It gives exactly the
// bytes of the reference: the scalar voice loop (mix_scalar.h) voice by voice,
// then the conversion. mix_mono runs it where mix_plain_mono_avx512_runs says
// the CPU can (mixer.h).
#pragma once

#include <cstdint>
#include <span>

#include "mixer/voice_bank.h"

// `voices` as mix_mono mixes them (PlainMonoMix in mixer.h). Voices it cannot
// take (see mix_avx512.cpp) it plays through its own copy of the reference
// loop, and so the samples around each loop or sample end.
void mix_plain_mono_avx512(std::span<Voice> voices, int32_t master_volume, uint8_t* out, int32_t count,
                           int32_t sixteen_bit);

// 1 when this CPU runs mix_plain_mono_avx512, else 0 (always 0 off x86).
int32_t mix_plain_mono_avx512_runs();
