// The replayer's fixed tables besides the period table (module.h): the four
// vibrato and tremolo waveforms, the accepted module tags and the period limits.
#pragma once

#include <array>
#include <cstdint>

// Slides keep a channel's period inside the period table's own range.
inline constexpr int32_t PT_MIN_PERIOD = 27;    // smallest entry of pt_period_table
inline constexpr int32_t PT_MAX_PERIOD = 3628;  // largest: row 8 (finetune -8), entry 0

inline constexpr int PT_WAVE_LENGTH = 64;
using Waveform = std::array<int16_t, PT_WAVE_LENGTH>;

extern const Waveform pt_sine_table;
extern const Waveform pt_square_table;
extern Waveform pt_ramp_table;    // filled by pt_init
extern Waveform pt_random_table;  // filled by pt_init, from rand()

// Selection order of the E4x / E7x commands: 0 sine, 1 ramp, 2 square, 3 random.
extern const std::array<const int16_t*, 4> pt_waveforms;

// Fill the ramp and the random table (one pass of 64 steps, in index order).
void pt_fill_waveforms();
