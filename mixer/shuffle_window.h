// What the byte-shuffle loops (mix_ssse3.cpp, mix_avx2.cpp) share: which
// voices a 16-byte window can play, and how many blocks fit before the
// reference loop's boundary (voice_loop.h). Plain C++ with no target attribute, so
// every copy the linker may keep runs on any x86-64.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "mixer/fixed32.h"
#include "mixer/mixer.h"
#include "mixer/voice_bank.h"
#include "mixer/voice_loop.h"

namespace shuffle_window {

inline constexpr uint32_t WINDOW = 16;             // bytes per load
inline constexpr uint64_t MAX_STEP = 15ull << 29;  // 15/8 byte, as a 32.32 step
inline constexpr uint32_t FRAC_CUT = 8;            // the fraction's low bits the lanes drop
inline constexpr uint32_t LANE_WHOLE = 24;         // whole bytes above bit 24 in a lane
inline constexpr int32_t GAIN_LIMIT = 32767;       // gains that fit a signed 16-bit lane

// The reference loop (voice_loop.h), for the voices and the samples the
// blocks leave.
inline void mix_plain(Voice& voice, int32_t* sums, int32_t count, int32_t gain, SumMode mode) {
    if (mode == SumMode::STORE)
        mix_voice_looping_or_not<false, 1, true>(voice, sums, count, std::array<int32_t, 1>{gain});
    else
        mix_voice_looping_or_not<false, 1, false>(voice, sums, count, std::array<int32_t, 1>{gain});
}

// A voice the shuffle can play: a step of at most MAX_STEP whose fraction has
// no bits below the 24 that a lane keeps (as every set_period step), a gain
// that fits a 16-bit lane, and a sample that holds at least one window. A
// backwards step is a huge unsigned word and fails the first test.
inline bool shuffle_fits(const Voice& voice, int32_t gain) {
    const uint64_t step = voice_step(voice).raw;
    return step <= MAX_STEP && (step & ((1u << FRAC_CUT) - 1)) == 0 && gain >= 0 && gain <= GAIN_LIMIT &&
           voice.length >= WINDOW;
}

// How many blocks from `position` on end at or below `last` (a 32.32
// position), at most `most`. Positions only grow (the step is not negative)
// and the count keeps them below `last`, so none wraps.
inline int32_t blocks_ending_by(uint64_t position, uint64_t block_step, uint64_t last, int32_t most) {
    if (position > last) return 0;
    if (block_step == 0) return most;
    return static_cast<int32_t>(std::min<uint64_t>((last - position) / block_step, most));
}

}  // namespace shuffle_window
