// The scalar voice loops: the reference loop (voice_loop.h) for each of the
// mixer's four combinations.
#include "mixer/mix_scalar.h"

#include <array>

#include "mixer/voice_loop.h"

// STORE writes over whatever `sums` holds, so a mix's first voice needs no cleared buffer; later
// voices must pass ADD or they erase it.
void mix_plain_mono_scalar(Voice& voice, int32_t* sums, int32_t count, int32_t gain, SumMode mode) {
    if (mode == SumMode::STORE)
        mix_voice_looping_or_not<false, 1, true>(voice, sums, count, std::array<int32_t, 1>{gain});
    else
        mix_voice_looping_or_not<false, 1, false>(voice, sums, count, std::array<int32_t, 1>{gain});
}

// Has no store mode, so the caller clears `sums` before the first voice.
void mix_interpolating_mono_scalar(Voice& voice, int32_t* sums, int32_t count, int32_t gain) {
    mix_voice_looping_or_not<true, 1>(voice, sums, count, std::array<int32_t, 1>{gain});
}

// `count` is in frames of two sums each: 100 frames take 200 cleared entries.
void mix_plain_stereo_scalar(Voice& voice, int32_t* sums, int32_t count, int32_t gain_left,
                             int32_t gain_right) {
    mix_voice_looping_or_not<false, 2>(voice, sums, count, std::array<int32_t, 2>{gain_left, gain_right});
}

// Must keep mix_plain_stereo_scalar's signature: mix_stereo picks either through one pointer.
void mix_interpolating_stereo_scalar(Voice& voice, int32_t* sums, int32_t count, int32_t gain_left,
                                     int32_t gain_right) {
    mix_voice_looping_or_not<true, 2>(voice, sums, count, std::array<int32_t, 2>{gain_left, gain_right});
}
