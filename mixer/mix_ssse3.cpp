// The SSSE3 plain mono loop: eight output samples from one 16-byte load and one
// byte shuffle.
//
// Eight consecutive play positions lie within 16 bytes of the first while the
// step is at most 15/8 of a byte (with any fraction to start from, eight steps
// then move less than 16 bytes). Period 113, the highest note a module plays,
// steps 0.71 byte at 44100 Hz and 1.42 at 22050 Hz; only a vibrato or a slide
// far past it goes above, and then the reference loop plays the voice.
//
// For a block, the offsets of the eight positions from the window's first byte
// are computed four at a time in 32-bit lanes, with the fraction cut to the 24
// bits that set_period gives a step. The shuffle puts each byte read into the
// high byte of a 16-bit lane (a zero below it), so an arithmetic shift sign-
// extends it; the 16-bit gain multiplies it to an exact 32-bit product as the
// low and high halves of pmullw and pmulhw. Sums wrap as the scalar loop's do.
//
// Exactness: a block runs only when all eight positions are below the scalar
// loop's boundary (no loop jump, no one-shot end, every read inside the
// sample), and then reads the same bytes the scalar loop reads. The samples
// around a boundary go to the reference loop itself (voice_loop.h). The
// 16-byte load never passes the sample's last byte: near the end the window is
// the sample's last 16 bytes.
#include "mixer/mix_ssse3.h"

#include <algorithm>

#include "mixer/cpu_features.h"
#include "mixer/fixed32.h"
#include "mixer/loop_cross.h"
#include "mixer/shuffle_window.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define GLIM_MIX_SSSE3 1
#endif

namespace {

using namespace shuffle_window;

#if GLIM_MIX_SSSE3

constexpr int32_t BLOCK = 8;  // output samples per shuffle

// What every block of a run shares.
struct Run {
    const int8_t* data;
    uint32_t last_window;  // the last first byte of a window inside the sample
    __m128i ahead_low;     // lanes 0..3: 1..4 steps, 24 fraction bits
    __m128i ahead_high;    // lanes 4..7: 5..8 steps
    __m128i gains_even;    // the gain in the even 16-bit words, 0 in the odd ones
    __m128i gains_odd;     // the other way round
};

// Eight output samples from `position` on, added into `out`. Far from the end
// the window starts at the first byte read; near it (NearEnd), at the
// sample's last 16 bytes, which then hold every byte the block reads.
template <bool NearEnd, bool Store>
__attribute__((target("ssse3"), always_inline)) inline void mix_block(const Run& run, uint64_t position,
                                                                      int32_t* out) {
    const auto first = static_cast<uint32_t>(position >> 32);
    uint32_t window = first;
    uint32_t lead = static_cast<uint32_t>(position) >> FRAC_CUT;
    if constexpr (NearEnd) {
        window = std::min(first, run.last_window);
        lead += (first - window) << LANE_WHOLE;
    }
    // Lane k's offset (bits 24 up of its 32-bit sum) goes to the high byte of
    // word 2k for samples 0..3 and of word 2k + 1 for samples 4..7; the low
    // bytes keep fraction bits, and with bit 7 set on them the shuffle writes
    // 0 there. Each word then holds its sample byte times 256, and pmaddwd
    // with the gain in the even (odd) words gives samples 0..3 (4..7) times
    // gain times 256: exact in 32 bits for a 16-bit gain.
    const __m128i from = _mm_set1_epi32(static_cast<int32_t>(lead));
    const __m128i first_half = _mm_srli_epi32(_mm_add_epi32(from, run.ahead_low), 16);
    const __m128i second_half =
        _mm_and_si128(_mm_add_epi32(from, run.ahead_high), _mm_set1_epi32(static_cast<int32_t>(0xFFFF0000u)));
    const __m128i picks = _mm_or_si128(_mm_or_si128(first_half, second_half), _mm_set1_epi32(0x00800080));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.data + window));
    const __m128i samples = _mm_shuffle_epi8(bytes, picks);
    const __m128i low = _mm_srai_epi32(_mm_madd_epi16(samples, run.gains_even), 8);
    const __m128i high = _mm_srai_epi32(_mm_madd_epi16(samples, run.gains_odd), 8);
    auto* const at = reinterpret_cast<__m128i*>(out);
    if constexpr (Store) {
        _mm_storeu_si128(at, low);
        _mm_storeu_si128(at + 1, high);
    } else {
        _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), low));
        _mm_storeu_si128(at + 1, _mm_add_epi32(_mm_loadu_si128(at + 1), high));
    }
}

// Mixes from `n` on while the step stays as it was at the start; returns where
// it stopped: `count`, or the sample after a one-shot end (step now 0).
template <bool Store>
__attribute__((target("ssse3"))) int32_t mix_blocks(Voice& voice, int32_t* sums, int32_t n, int32_t count,
                                                    int32_t gain) {
    constexpr SumMode mode = Store ? SumMode::STORE : SumMode::ADD;
    const uint64_t step = voice_step(voice).raw;
    const uint64_t block_step = BLOCK * step;
    const auto lane_step = static_cast<int32_t>(step >> FRAC_CUT);
    // Lane k of a block reads position k + 1 steps on from the block's start.
    const Run run{voice.data,
                  voice.length - WINDOW,
                  _mm_setr_epi32(lane_step, 2 * lane_step, 3 * lane_step, 4 * lane_step),
                  _mm_setr_epi32(5 * lane_step, 6 * lane_step, 7 * lane_step, 8 * lane_step),
                  _mm_set1_epi32(gain),
                  _mm_set1_epi32(gain << 16)};
    const uint64_t last_plain = end_of_byte(static_cast<uint64_t>(last_unguarded_position(voice)));
    // A block that starts beyond this needs the window moved back.
    const uint64_t last_far_start = end_of_byte(run.last_window);
    uint64_t position = voice_position(voice).raw;
    const bool crosses = loop_cross::fits(voice);
    const loop_cross::LoopCross cross = crosses ? loop_cross::make(voice, gain) : loop_cross::LoopCross{};

    for (;;) {
        const int32_t plain = blocks_ending_by(position, block_step, last_plain, (count - n) / BLOCK);
        int32_t far = 0;
        if (plain > 0 && last_plain > last_far_start) {
            // Blocks that start by last_far_start: those that end by it, and one more.
            far = std::min(plain, 1 + blocks_ending_by(position, block_step, last_far_start, plain));
            if (position > last_far_start) far = 0;
        } else {
            far = plain;
        }
        for (int32_t b = 0; b < far; ++b, n += BLOCK, position += block_step)
            mix_block<false, Store>(run, position, sums + n);
        for (int32_t b = far; b < plain; ++b, n += BLOCK, position += block_step)
            mix_block<true, Store>(run, position, sums + n);
        store_position(voice, Fixed32{position});
        if (n == count) return n;
        // A loop end within the next eight samples: a crossing block.
        if (crosses && count - n >= loop_cross::BLOCK && (position >> 32) <= cross.loop_end) {
            position = loop_cross::mix_block<Store>(cross, position, sums + n);
            store_position(voice, Fixed32{position});
            n += loop_cross::BLOCK;
            if (n == count) return n;
            continue;
        }
        // A boundary within the next block, or the call's last few samples:
        // the reference loop takes one block's worth and applies its rules.
        const int32_t tail = std::min(BLOCK, count - n);
        mix_plain(voice, sums + n, tail, gain, mode);
        n += tail;
        if (n == count || voice_step(voice).raw != step) return n;
        position = voice_position(voice).raw;
    }
}

#endif

}  // namespace

#if GLIM_MIX_SSSE3

void mix_plain_mono_ssse3(Voice& voice, int32_t* sums, int32_t count, int32_t gain, SumMode mode) {
    int32_t n = 0;
    // The step changes within a call only when a one-shot ends (to 0); the
    // blocks then start again with the new one.
    while (n < count) {
        if (!shuffle_fits(voice, gain)) {
            mix_plain(voice, sums + n, count - n, gain, mode);
            return;
        }
        n = mode == SumMode::STORE ? mix_blocks<true>(voice, sums, n, count, gain)
                                   : mix_blocks<false>(voice, sums, n, count, gain);
    }
}

int32_t mix_plain_mono_ssse3_runs() { return cpu_runs(CpuFeature::SSSE3) ? 1 : 0; }

#else

void mix_plain_mono_ssse3(Voice& voice, int32_t* sums, int32_t count, int32_t gain, SumMode mode) {
    mix_plain(voice, sums, count, gain, mode);
}

int32_t mix_plain_mono_ssse3_runs() { return 0; }

#endif
