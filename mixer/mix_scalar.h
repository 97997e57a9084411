// The scalar voice loops, the four of the mixer: plain and interpolating, mono
// and stereo. They run on every CPU and are the reference: any faster build of
// a loop gives exactly their sums. Each adds `count` output samples (mono) or
// frames (stereo) of one audible working voice into `sums`, and leaves the
// voice's position (and, after a one-shot end, its step) where the samples
// took it.
#pragma once

#include <cstdint>

#include "mixer/voice_bank.h"

void mix_plain_mono_scalar(Voice& voice, int32_t* sums, int32_t count, int32_t gain, SumMode mode);
void mix_interpolating_mono_scalar(Voice& voice, int32_t* sums, int32_t count, int32_t gain);
void mix_plain_stereo_scalar(Voice& voice, int32_t* sums, int32_t count, int32_t gain_left,
                             int32_t gain_right);
void mix_interpolating_stereo_scalar(Voice& voice, int32_t* sums, int32_t count, int32_t gain_left,
                                     int32_t gain_right);
