// The mixer's building blocks below mix_mono and mix_stereo (sound/device.h):
// the integer gains and the two conversions of the 32-bit sums into the output
// stream. Tests and the benchmark use them directly.
#pragma once

#include <cstdint>

// Gain of a voice in a mono stream: 129 for volume 64 at master volume 64.
// The product is taken unsigned and shifted logically, so the whole formula is
// unsigned; the result fits in 23 bits.
int32_t mono_gain(int32_t volume, int32_t master_volume);

// Gain of one side of a stereo voice: `pan_weight` is 255 - pan for the left
// side and pan for the right.
int32_t stereo_gain(int32_t volume, int32_t pan_weight, int32_t master_volume);

// Signed 16-bit, high byte first (AUDIO_S16MSB): each sum clamped to
// -32768..32767, 2 bytes per sum.
void convert_sums_s16msb(const int32_t* sums, int32_t count, uint8_t* out);

// Signed 16-bit, low byte first (a WAV file's order): the same samples as
// convert_sums_s16msb with the two bytes of each the other way round.
void convert_sums_s16lsb(const int32_t* sums, int32_t count, uint8_t* out);

// Unsigned 8-bit (AUDIO_U8): each sum shifted right by 9, clamped to -128..127,
// offset by 128, 1 byte per sum.
void convert_sums_u8(const int32_t* sums, int32_t count, uint8_t* out);
