// The software mixer: plays the voice bank (mixer/voice_bank.h) and sums its
// voices in integer fixed point into a mono or stereo stream.
//
// Every mixing call first merges each control voice into its working copy
// (snapshot_voice), then advances the working voices through their samples,
// sums them into `voice_bank.mix_buffer` and converts the sums into the stream in
// one pass. Below the two entries sit the building blocks: the integer gains
// and the three conversions, which tests and the benchmark use directly.
#pragma once

#include <cstdint>
#include <span>

#include "mixer/voice_bank.h"

// The stream formats `sixteen_bit` names.
inline constexpr int32_t MIX_U8 = 0;      // unsigned 8-bit (AUDIO_U8)
inline constexpr int32_t MIX_S16MSB = 1;  // signed 16-bit, high byte first (AUDIO_S16MSB)
// mend: a third format, signed 16-bit low byte first, so the WAV output gets
// its file's bytes straight from the sums instead of swapping every pair.
inline constexpr int32_t MIX_S16LSB = 2;

// Mix `count` samples (mono) or frames (stereo) into `out`: signed 16-bit low
// byte first when `sixteen_bit` is MIX_S16LSB, high byte first for any other
// non-zero value, else unsigned 8-bit. `count` is at most BANK_MIX_BUFFER
// (mono) or half of it (stereo).
void mix_mono(uint8_t* out, int32_t count, int32_t sixteen_bit);
void mix_stereo(uint8_t* out, int32_t count, int32_t sixteen_bit);

// A build of the plain mono voice loop: adds (or, by `mode`, stores) `count`
// output samples of one audible working voice, at `gain`, into `sums`, and
// leaves the voice's position (and, after a one-shot end, its step) where the
// samples took it. Every build gives the scalar loop's sums exactly.
using PlainMonoLoop = void (*)(Voice& voice, int32_t* sums, int32_t count, int32_t gain, SumMode mode);

struct PlainMonoBuild {
    const char* name;
    int32_t (*runs)();  // 1 when this CPU runs it; null: everywhere
    PlainMonoLoop loop;
};

// The builds, fastest first; the scalar loop, last, runs everywhere. A new
// build is a file of its own (its loop and its `runs` test) and a row here.
std::span<const PlainMonoBuild> mix_plain_mono_builds();

// The build mix_mono uses: the first whose `runs` holds. Chosen on the first call.
PlainMonoLoop mix_plain_mono_loop();

// Merges control voice `index` into its working copy: the replayer's position
// and step replace the running ones only when it has set new ones since.
void snapshot_voice(int32_t index);

// One output sample's step: the 64-bit add of the step to the position.
void advance_position(Voice& voice);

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
