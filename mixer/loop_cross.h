// A block of eight samples across a loop's end for the byte-shuffle loops
// (mix_ssse3.cpp, mix_avx2.cpp): where a looping voice's next block would
// pass its loop end, once or (for a loop shorter than the block's reads)
// several times, they mix it here instead of handing it to the reference loop.
//
// The 16-byte window is the loop unrolled, built in a register from two
// loads: the bytes from the position's byte to loop_end, then the loop's
// bytes from loop_start + 1 over and over (the loop's phase, k modulo its
// length, read from a table). A crossing takes the position from past
// loop_end to loop_start + 1 with the fraction kept: one byte past, and that
// is the unrolled window's next byte, so the offsets run on as they are. A
// step of more than a byte can take it two past, and the reference then
// still goes to loop_start + 1: that sample and every later one read one byte
// back, which a pass per crossing subtracts. Bytes at or past the sample's
// length play as 0, as the reference's guard reads them; no load passes the
// sample's last byte (the voice holds at least one window, as shuffle_fits
// asks).
#pragma once

#include <algorithm>
#include <cstdint>

#include "mixer/fixed32.h"
#include "mixer/shuffle_window.h"
#include "mixer/voice_bank.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>

namespace loop_cross {

inline constexpr int32_t BLOCK = 8;               // output samples of a crossing block
inline constexpr uint32_t SHORTEST_LOOP = 4;      // a MOD loop of more than one word
inline constexpr uint32_t ZERO_PICK = 0x80;       // a shuffle index that writes 0
inline constexpr uint64_t ONE_BYTE = 1ull << 32;  // a 32.32 step of one byte

// What the crossing blocks of one voice share, for one step.
struct LoopCross {
    const int8_t* data;
    uint32_t length;
    uint32_t loop_start;
    uint32_t loop_end;
    uint32_t loop_length;
    uint64_t step;
    __m128i body;        // 16 bytes holding the loop's first bytes from loop_start + 1
    __m128i body_picks;  // byte k: where loop byte k modulo the length sits in `body`, or ZERO_PICK
    __m128i ahead_low;   // lanes 0..3: 1..4 steps, 24 fraction bits
    __m128i ahead_high;  // lanes 4..7: 5..8 steps
    __m128i gains_even;  // the gain in the even 16-bit words
    __m128i gains_odd;   // and in the odd ones
};

// Whether the voice's loop can be crossed here: a voice the shuffle plays
// (shuffle_fits) with a loop of at least SHORTEST_LOOP bytes.
inline bool fits(const Voice& voice) {
    return voice.loop != 0 && voice.loop_end > voice.loop_start &&
           voice.loop_end - voice.loop_start >= SHORTEST_LOOP;
}

__attribute__((target("ssse3"))) inline LoopCross make(const Voice& voice, int32_t gain) {
    using shuffle_window::WINDOW;
    LoopCross c{};
    c.data = voice.data;
    c.length = voice.length;
    c.loop_start = voice.loop_start;
    c.loop_end = voice.loop_end;
    c.loop_length = voice.loop_end - voice.loop_start;
    c.step = voice_step(voice).raw;
    const uint32_t restart = voice.loop_start + 1;
    const uint32_t body_at = std::min(restart, voice.length - WINDOW);
    // Loop bytes past the sample's end play as 0.
    const uint32_t inside = restart < voice.length ? voice.length - restart : 0;
    c.body = _mm_loadu_si128(reinterpret_cast<const __m128i*>(voice.data + body_at));
    alignas(16) uint8_t picks[WINDOW];
    uint32_t phase = 0;
    for (uint8_t& pick : picks) {
        pick = static_cast<uint8_t>(phase < inside ? restart - body_at + phase : ZERO_PICK);
        phase = phase + 1 == c.loop_length ? 0 : phase + 1;
    }
    c.body_picks = _mm_load_si128(reinterpret_cast<const __m128i*>(picks));
    const auto lane = static_cast<int32_t>(c.step >> shuffle_window::FRAC_CUT);
    c.ahead_low = _mm_setr_epi32(lane, 2 * lane, 3 * lane, 4 * lane);
    c.ahead_high = _mm_setr_epi32(5 * lane, 6 * lane, 7 * lane, 8 * lane);
    c.gains_even = _mm_set1_epi32(gain);
    c.gains_odd = _mm_set1_epi32(gain << 16);
    return c;
}

// The block of eight samples from `position` (at or below loop_end): its
// products added into `out` (or stored there); returns the position after it.
template <bool Store>
__attribute__((target("ssse3"))) inline uint64_t mix_block(const LoopCross& c, uint64_t position,
                                                           int32_t* out) {
    using shuffle_window::FRAC_CUT;
    using shuffle_window::LANE_WHOLE;
    using shuffle_window::WINDOW;
    const auto whole = static_cast<uint32_t>(position >> 32);
    const auto to_end = static_cast<int32_t>(std::min(c.loop_end - whole, WINDOW - 1));
    const __m128i bytes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i zero_pick = _mm_set1_epi8(static_cast<char>(ZERO_PICK));

    // The straight part: bytes 0..to_end of the window, those inside the sample.
    const uint32_t straight_at = std::min(whole, c.length - WINDOW);
    const __m128i straight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.data + straight_at));
    const int32_t last_inside =
        std::min(to_end, static_cast<int32_t>(c.length) - 1 - static_cast<int32_t>(whole));
    const __m128i straight_picks =
        _mm_or_si128(_mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(whole - straight_at))),
                     _mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(std::max(last_inside, -1)))));
    // The unrolled loop after it: byte i takes loop byte i - to_end - 1
    // (a negative index shuffles in 0, which the mask turns into ZERO_PICK).
    const __m128i looped = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(to_end)));
    const __m128i loop_picks = _mm_or_si128(
        _mm_shuffle_epi8(c.body_picks, _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(to_end + 1)))),
        _mm_andnot_si128(looped, zero_pick));
    const __m128i window = _mm_or_si128(
        _mm_shuffle_epi8(straight, _mm_or_si128(straight_picks, _mm_and_si128(looped, zero_pick))),
        _mm_shuffle_epi8(c.body, loop_picks));

    const uint32_t fraction = static_cast<uint32_t>(position) >> FRAC_CUT;
    const __m128i from = _mm_set1_epi32(static_cast<int32_t>(fraction));
    __m128i low = _mm_add_epi32(from, c.ahead_low);
    __m128i high = _mm_add_epi32(from, c.ahead_high);
    uint32_t back = 0;  // bytes the block's last read was taken back
    if (c.step > ONE_BYTE) {
        const auto lane_step = static_cast<uint32_t>(c.step >> FRAC_CUT);
        const __m128i lanes = _mm_setr_epi32(1, 2, 3, 4);
        for (auto last = static_cast<uint32_t>(to_end); last < WINDOW - 1; last += c.loop_length) {
            // The first sample that reads past `last`: it crosses.
            const __m128i beyond =
                _mm_set1_epi32(static_cast<int32_t>(last << LANE_WHOLE | ((1u << LANE_WHOLE) - 1)));
            const auto crossing =
                static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(low, beyond))) |
                                      _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(high, beyond))) << 4);
            if (crossing == 0) break;
            const auto j = static_cast<uint32_t>(__builtin_ctz(crossing));
            const uint32_t read = ((fraction + (j + 1) * lane_step) >> LANE_WHOLE) - back;
            // Lanes k (samples k and k + 4) from j on, and without a branch:
            // which way it goes changes from crossing to crossing.
            const uint32_t two_past = read == last + 2 ? 1 : 0;
            const __m128i taken = _mm_set1_epi32(static_cast<int32_t>(two_past << LANE_WHOLE));
            const __m128i at_j = _mm_set1_epi32(static_cast<int32_t>(j));
            low = _mm_sub_epi32(low, _mm_and_si128(_mm_cmpgt_epi32(lanes, at_j), taken));
            high = _mm_sub_epi32(
                high, _mm_and_si128(_mm_cmpgt_epi32(_mm_add_epi32(lanes, _mm_set1_epi32(4)), at_j), taken));
            back += two_past;
        }
    }
    // As the SSSE3 loop's block: offsets to the high bytes of the words,
    // samples 0..3 in the even words and 4..7 in the odd ones.
    const __m128i picks =
        _mm_or_si128(_mm_or_si128(_mm_srli_epi32(low, 16),
                                  _mm_and_si128(high, _mm_set1_epi32(static_cast<int32_t>(0xFFFF0000u)))),
                     _mm_set1_epi32(0x00800080));
    const __m128i samples = _mm_shuffle_epi8(window, picks);
    const __m128i first = _mm_srai_epi32(_mm_madd_epi16(samples, c.gains_even), 8);
    const __m128i second = _mm_srai_epi32(_mm_madd_epi16(samples, c.gains_odd), 8);
    auto* const at = reinterpret_cast<__m128i*>(out);
    if constexpr (Store) {
        _mm_storeu_si128(at, first);
        _mm_storeu_si128(at + 1, second);
    } else {
        _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), first));
        _mm_storeu_si128(at + 1, _mm_add_epi32(_mm_loadu_si128(at + 1), second));
    }

    const uint64_t moved = position + BLOCK * c.step;
    uint64_t read = (moved >> 32) - back;  // in the unrolled window
    if (read > c.loop_end) {
        uint64_t phase = read - c.loop_end - 1;  // below 16
        while (phase >= c.loop_length) phase -= c.loop_length;
        read = c.loop_start + 1 + phase;
    }
    return read << 32 | static_cast<uint32_t>(moved);
}

}  // namespace loop_cross

#endif
