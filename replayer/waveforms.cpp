// Vibrato and tremolo waveforms. Sine and square are constant; ramp and random
// are filled by pt_init (the random one from the C library's unseeded rand(),
// so every run of the program gets the same "random" wave).
#include <cstdlib>

#include "replayer/tables.h"

// clang-format off
const Waveform pt_sine_table = {
       0,   24,   49,   74,   97,  120,  141,  161,
     180,  197,  212,  224,  235,  244,  250,  253,
     255,  253,  250,  244,  235,  224,  212,  197,
     180,  161,  141,  120,   97,   74,   49,   24,
       0,  -24,  -49,  -74,  -97, -120, -141, -161,
    -180, -197, -212, -224, -235, -244, -250, -253,
    -255, -253, -250, -244, -235, -224, -212, -197,
    -180, -161, -141, -120,  -97,  -74,  -49,  -24,
};
static_assert(pt_sine_table.size() == PT_WAVE_LENGTH);

// quirk: the low half is -256, one step deeper than the high half.
const Waveform pt_square_table = {
       0,    0,    0,    0,    0,    0,    0,    0,
       0,    0,    0,    0,    0,    0,    0,    0,
     255,  255,  255,  255,  255,  255,  255,  255,
     255,  255,  255,  255,  255,  255,  255,  255,
       0,    0,    0,    0,    0,    0,    0,    0,
       0,    0,    0,    0,    0,    0,    0,    0,
    -256, -256, -256, -256, -256, -256, -256, -256,
    -256, -256, -256, -256, -256, -256, -256, -256,
};
// clang-format on
static_assert(pt_square_table.size() == PT_WAVE_LENGTH);

Waveform pt_ramp_table{};
Waveform pt_random_table{};

const std::array<const int16_t*, 4> pt_waveforms = {
    pt_sine_table.data(),
    pt_ramp_table.data(),
    pt_square_table.data(),
    pt_random_table.data(),
};

void pt_fill_waveforms() {
    for (int i = 0; i < PT_WAVE_LENGTH; ++i) {
        pt_ramp_table[i] = static_cast<int16_t>(255 - 8 * i);                // 255 down to -249
        pt_random_table[i] = static_cast<int16_t>(std::rand() % 511 - 256);  // -256..254
    }
}
