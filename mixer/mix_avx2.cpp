// The AVX2 plain mono loop: sixteen output samples from two 16-byte windows,
// one in each 128-bit half of a register, and one byte shuffle.
//
// Each half does what a block of the SSSE3 loop does (mix_ssse3.cpp explains
// the shuffle, the 24-bit lanes and the products): the offsets of its sample
// reads from its window's first byte, computed in 32-bit lanes, pick bytes
// into the high byte of 16-bit words, and pmaddwd with the gain in the even
// (odd) words gives those samples times gain times 256, exact in 32 bits.
// vpshufb shuffles within a half, so each half has its own window, and which
// samples a half reads decides the order the products come out in:
//
//   interleaved (a step of at most 5/4 byte): the low half reads samples
//     0..3 and 8..11, from a window at the block's first position, the high
//     half 4..7 and 12..15, from one four steps on. The even words then give
//     samples 0..7 and the odd words 8..15, in order: two stores.
//   halves (up to 15/8 byte, as SSSE3): the low half reads samples 0..7, the
//     high half 8..15, from a window eight steps on; the products come out as
//     0..3 | 8..11 and 4..7 | 12..15 and are put in order by two lane moves.
// A half's reads then lie within 16 bytes of its window's first byte: 12
// steps of 5/4, or 8 of 15/8, and the fraction to start from. Period 113, the
// highest note a module plays, steps 0.71 byte at 44100 Hz (interleaved) and
// 1.42 at 22050 Hz (halves); only a vibrato or a slide far past it goes above,
// and then the reference loop plays the voice.
//
// Exactness: a block runs only when all sixteen positions are below the
// reference loop's boundary (no loop jump, no one-shot end, every read inside
// the sample), and then reads the same bytes the reference loop reads. The
// samples around a boundary go to the reference loop itself (voice_loop.h).
// No 16-byte load passes the sample's last byte: near the end a half's window
// is the sample's last 16 bytes.
#include "mixer/mix_avx2.h"

#include <algorithm>

#include "mixer/cpu_features.h"
#include "mixer/fixed32.h"
#include "mixer/loop_cross.h"
#include "mixer/shuffle_window.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GLIM_MIX_AVX2 1
#endif

namespace {

using namespace shuffle_window;

#if GLIM_MIX_AVX2

constexpr int32_t BLOCK = 16;                          // output samples per shuffle
constexpr uint64_t MAX_INTERLEAVED_STEP = 5ull << 30;  // 5/4 byte

// What every block of a run shares.
struct Run {
    const int8_t* data;
    uint32_t last_window;  // the last first byte of a window inside the sample
    uint64_t high_start;   // from the block's position to the high half's: 4 or 8 steps
    __m256i ahead_low;     // each half's lanes 0..3: its first four reads, 24 fraction bits
    __m256i ahead_high;    // lanes 4..7: its other four
    __m256i gains_even;    // the gain in the even 16-bit words, 0 in the odd ones
    __m256i gains_odd;     // the other way round
};

// Sixteen output samples from the block whose halves start at the 32.32
// positions in `starts` (the first 64-bit word of each 128-bit half; whole
// parts `low` and `high`), added into `out`. Far from the end each window
// starts at its half's first byte; near it (NearEnd), at most at the sample's
// last 16 bytes.
template <bool Interleaved, bool NearEnd, bool Store>
__attribute__((target("avx2"), always_inline)) inline void mix_block(const Run& run, __m256i starts,
                                                                     uint32_t low, uint32_t high,
                                                                     int32_t* out) {
    // Each half's fraction word cut to the 24 bits the lanes keep (its bytes
    // 1 to 3), in the four lanes of the half: one in-half shuffle.
    const __m256i fraction_bytes = _mm256_setr_epi8(1, 2, 3, -1, 1, 2, 3, -1, 1, 2, 3, -1, 1, 2, 3, -1, 1, 2,
                                                    3, -1, 1, 2, 3, -1, 1, 2, 3, -1, 1, 2, 3, -1);
    __m256i from = _mm256_shuffle_epi8(starts, fraction_bytes);
    if constexpr (NearEnd) {
        const uint32_t low_window = std::min(low, run.last_window);
        const uint32_t high_window = std::min(high, run.last_window);
        const __m128i back_low = _mm_set1_epi32(static_cast<int32_t>((low - low_window) << LANE_WHOLE));
        const __m128i back_high = _mm_set1_epi32(static_cast<int32_t>((high - high_window) << LANE_WHOLE));
        from =
            _mm256_add_epi32(from, _mm256_inserti128_si256(_mm256_castsi128_si256(back_low), back_high, 1));
        low = low_window;
        high = high_window;
    }
    // Lane k's offset (bits 24 up of its sum) goes to the high byte of word
    // 2k for the first four reads and of word 2k + 1 for the other four: the
    // first sums shifted down a word, blended with the others' high words.
    // The low bytes keep fraction bits, and with bit 7 set on them the
    // shuffle writes 0 there.
    const __m256i first_four = _mm256_srli_epi32(_mm256_add_epi32(from, run.ahead_low), 16);
    const __m256i other_four = _mm256_add_epi32(from, run.ahead_high);
    const __m256i picks =
        _mm256_or_si256(_mm256_blend_epi16(first_four, other_four, 0xAA), _mm256_set1_epi32(0x00800080));
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run.data + low))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.data + high)), 1);
    const __m256i samples = _mm256_shuffle_epi8(bytes, picks);
    const __m256i even = _mm256_srai_epi32(_mm256_madd_epi16(samples, run.gains_even), 8);
    const __m256i odd = _mm256_srai_epi32(_mm256_madd_epi16(samples, run.gains_odd), 8);
    auto* const at = reinterpret_cast<__m256i*>(out);
    if constexpr (Interleaved && Store) {
        _mm256_storeu_si256(at, even);
        _mm256_storeu_si256(at + 1, odd);
    } else if constexpr (Interleaved) {
        _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), even));
        _mm256_storeu_si256(at + 1, _mm256_add_epi32(_mm256_loadu_si256(at + 1), odd));
    } else if constexpr (Store) {
        _mm256_storeu_si256(at, _mm256_permute2x128_si256(even, odd, 0x20));
        _mm256_storeu_si256(at + 1, _mm256_permute2x128_si256(even, odd, 0x31));
    } else {
        _mm256_storeu_si256(
            at, _mm256_add_epi32(_mm256_loadu_si256(at), _mm256_permute2x128_si256(even, odd, 0x20)));
        _mm256_storeu_si256(
            at + 1, _mm256_add_epi32(_mm256_loadu_si256(at + 1), _mm256_permute2x128_si256(even, odd, 0x31)));
    }
}

// `blocks` blocks from `position` on, into `out`; `position` moves past them.
// The halves' starts advance together in one register, one in the first
// 64-bit word of each 128-bit half.
template <bool Interleaved, bool NearEnd, bool Store>
__attribute__((target("avx2"), always_inline)) inline void mix_run(const Run& run, uint64_t& position,
                                                                   uint64_t block_step, int32_t blocks,
                                                                   int32_t* out) {
    __m256i starts = _mm256_set_epi64x(0, static_cast<int64_t>(position + run.high_start), 0,
                                       static_cast<int64_t>(position));
    const __m256i advance = _mm256_set1_epi64x(static_cast<int64_t>(block_step));
#pragma GCC unroll 2
    for (int32_t b = 0; b < blocks; ++b, out += BLOCK, position += block_step) {
        mix_block<Interleaved, NearEnd, Store>(run, starts, static_cast<uint32_t>(position >> 32),
                                               static_cast<uint32_t>((position + run.high_start) >> 32), out);
        starts = _mm256_add_epi64(starts, advance);
    }
}

// Mixes from `n` on while the step stays as it was at the start; returns where
// it stopped: `count`, or the sample after a one-shot end (step now 0).
template <bool Interleaved, bool Store>
__attribute__((target("avx2"))) int32_t mix_blocks(Voice& voice, int32_t* sums, int32_t n, int32_t count,
                                                   int32_t gain) {
    constexpr SumMode mode = Store ? SumMode::STORE : SumMode::ADD;
    const uint64_t step = voice_step(voice).raw;
    const uint64_t block_step = BLOCK * step;
    const auto lane = static_cast<int32_t>(step >> FRAC_CUT);
    // Lane k of a half reads k + 1 steps on from its start, and the other
    // four k + 9 (interleaved) or k + 5 steps on.
    const int32_t other = Interleaved ? 8 : 4;
    const __m128i first_four = _mm_setr_epi32(lane, 2 * lane, 3 * lane, 4 * lane);
    const __m128i other_four =
        _mm_setr_epi32((other + 1) * lane, (other + 2) * lane, (other + 3) * lane, (other + 4) * lane);
    const Run run{voice.data,
                  voice.length - WINDOW,
                  (Interleaved ? 4 : 8) * step,
                  _mm256_inserti128_si256(_mm256_castsi128_si256(first_four), first_four, 1),
                  _mm256_inserti128_si256(_mm256_castsi128_si256(other_four), other_four, 1),
                  _mm256_set1_epi32(gain),
                  _mm256_set1_epi32(gain << 16)};
    const uint64_t last_plain = end_of_byte(static_cast<uint64_t>(last_unguarded_position(voice)));
    // A block whose high half starts beyond this needs its windows moved back.
    const uint64_t last_window_start = end_of_byte(run.last_window);
    uint64_t position = voice_position(voice).raw;
    const bool crosses = loop_cross::fits(voice);
    const loop_cross::LoopCross cross = crosses ? loop_cross::make(voice, gain) : loop_cross::LoopCross{};

    for (;;) {
        const int32_t plain = blocks_ending_by(position, block_step, last_plain, (count - n) / BLOCK);
        // Blocks whose high half starts by the last window: those that end by
        // it, and one more.
        int32_t far = 0;
        if (plain > 0 && position + run.high_start <= last_window_start) {
            const uint64_t last_far_block = last_window_start - run.high_start;
            far = std::min(plain, 1 + blocks_ending_by(position, block_step, last_far_block, plain));
        }
        mix_run<Interleaved, false, Store>(run, position, block_step, far, sums + n);
        n += far * BLOCK;
        mix_run<Interleaved, true, Store>(run, position, block_step, plain - far, sums + n);
        n += (plain - far) * BLOCK;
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

#if GLIM_MIX_AVX2

void mix_plain_mono_avx2(Voice& voice, int32_t* sums, int32_t count, int32_t gain, SumMode mode) {
    int32_t n = 0;
    // The step changes within a call only when a one-shot ends (to 0); the
    // blocks then start again with the new one.
    while (n < count) {
        if (!shuffle_fits(voice, gain)) {
            mix_plain(voice, sums + n, count - n, gain, mode);
            return;
        }
        const bool interleaved = voice_step(voice).raw <= MAX_INTERLEAVED_STEP;
        if (mode == SumMode::STORE)
            n = interleaved ? mix_blocks<true, true>(voice, sums, n, count, gain)
                            : mix_blocks<false, true>(voice, sums, n, count, gain);
        else
            n = interleaved ? mix_blocks<true, false>(voice, sums, n, count, gain)
                            : mix_blocks<false, false>(voice, sums, n, count, gain);
    }
}

int32_t mix_plain_mono_avx2_runs() { return cpu_runs(CpuFeature::AVX2) ? 1 : 0; }

#else

void mix_plain_mono_avx2(Voice& voice, int32_t* sums, int32_t count, int32_t gain, SumMode mode) {
    mix_plain(voice, sums, count, gain, mode);
}

int32_t mix_plain_mono_avx2_runs() { return 0; }

#endif
