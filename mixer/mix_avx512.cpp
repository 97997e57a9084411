// The AVX-512 plain mono mix: all the voices of a mixing call in one pass over
// the stream, 32 output samples a block.
//
// A block of one voice: its 32 reads lie within the 64 bytes from the byte its
// position is on, for a step of at most 63/32 byte (the fraction, below one
// byte, and 32 steps). One 64-byte load holds them and one vpermb, which picks
// across the whole register, puts them into the high bytes of 16-bit words.
// The offsets of the reads from the window's first byte are computed in 32-bit
// lanes with 24 fraction bits, as in the SSSE3 loop (mix_ssse3.cpp): sample
// j's in lane j of one register, sample j + 16's in lane j of another. The
// first set is shifted down a word and blended with the other set's high
// words, so each lane's low word picks sample j and its high word sample
// j + 16; vpermb writes 0 to the low bytes. (A wide step, up to 127/32 byte,
// reads within 128 bytes: two loads, and vpermi2b picks from both.) vpdpwssd
// then adds sample j times
// the gain, times 256, into lane j of one register of sums (the gain in the
// low words) and sample j + 16's into lane j of the other (the gain in the
// high words).
//
// The sums stay in registers from the block's first voice to its last, and go
// to the stream shifted back down by 8 through one saturating narrowing per
// sixteen: clamping to 16 bits (or, shifted by 9, to 8) is what that does. So
// there are no sums in memory between the voices, no clearing and no pass of
// the conversion of its own.
//
// Exactness: products times 256, summed over up to 32 voices, stay within 32
// bits for gains up to 2048 (32 x 256 x -128 x 2048 is -2^31; the replayer
// gives at most 510), so shifting the
// block's sums down gives the reference's sums exactly. A voice takes its fast
// block only when the block's 32 positions all lie at or below the reference
// loop's boundary (no loop jump, no one-shot end, every read inside the
// sample) and the whole window inside the sample. Any other block of a voice
// goes the careful way: the reads still below the boundary are done the same
// way, masked, from a window whose bytes past the sample's end are masked off
// (none of them is read), and the rest of the block goes to the reference loop
// itself (voice_loop.h); both add into a block of sums in memory, which joins
// the registers' sums at the block's end. A block of a looping voice that
// crosses its loop's end is mixed in registers all the same (add_across_loop,
// and samples_across_loop_wide for a wide step). A voice the shuffle cannot play
// (a step beyond 127/32 byte, a backwards one, one with fraction bits below
// the 24 a lane keeps, or a gain beyond 2048) goes to the reference loop
// every block, and so do a wide step's blocks that are neither fast nor a
// loop's.
#include "mixer/mix_avx512.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "mixer/cpu_features.h"
#include "mixer/fixed32.h"
#include "mixer/mixer.h"
#include "mixer/voice_loop.h"

#if defined(__x86_64__) || defined(__i386__)
// GCC 12 warns, wrongly, of uninitialised values inside its own AVX-512
// headers (the placeholders its intrinsics start from, "maybe" or not as the
// inlining goes); GCC 13 no longer does.
// Clang has no such warning.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#define GLIM_MIX_AVX512 1
// The extensions the loop uses: vpermb (VBMI), vpdpwssd (VNNI), byte and word
// masks (BW), the narrowing stores of 256 and 128 bits (VL), bzhi (BMI2).
#define GLIM_AVX512_TARGET "avx512f,avx512bw,avx512vl,avx512vbmi,avx512vnni,bmi2"
#endif

namespace {

#if GLIM_MIX_AVX512

constexpr int32_t BLOCK = 32;                           // output samples per block
constexpr uint32_t WINDOW = 64;                         // bytes per window load
constexpr uint64_t MAX_STEP = 63ull << 27;              // 63/32 byte, as a 32.32 step
constexpr uint32_t WIDE_WINDOW = 2 * WINDOW;            // two loads, for the wide steps
constexpr uint64_t WIDE_MAX_STEP = 127ull << 27;        // 127/32 byte: 32 reads within WIDE_WINDOW
constexpr uint32_t FRAC_CUT = 8;                        // the fraction's low bits the lanes drop
constexpr int32_t GAIN_LIMIT = 2048;                    // 32 voices' products times 256 fit in 32 bits
constexpr int PRODUCT_SHIFT = 8;                        // the products come times 256
constexpr int U8_SHIFT = 9;                             // as convert_sums_u8
constexpr uint8_t U8_SILENCE = 0x80;                    // a sum of 0 as convert_sums_u8 writes it
constexpr uint32_t HIGH_WORDS = 0xFFFF0000u;            // of each 32-bit lane
constexpr int SELECT = 0xD8;                            // vpternlogd of a, b, c: c ? b : a
constexpr uint64_t HIGH_BYTES = 0xAAAAAAAAAAAAAAAAull;  // of each 16-bit word
constexpr int LANE_WHOLE = 24;                          // a lane's whole bytes, above its fraction
constexpr uint64_t ONE_BYTE = 1ull << 32;               // a 32.32 step of one byte
constexpr uint32_t LANE_FRACTION = (1u << LANE_WHOLE) - 1;  // a lane's fraction bits
constexpr uint32_t WIDE_RECIPROCAL_BELOW = 128;            // see loop_phase_wide
// The shortest loop crossed in registers: a MOD loop of more than one word is
// at least 4 bytes; shorter ones (only a bank filled by hand has them) cross
// too often for the crossing blocks to gain anything.
constexpr uint32_t SHORTEST_ACROSS = 4;

// One audible voice while a call mixes it.
struct alignas(64) Run {
    __m512i ahead_first;  // lane j: j + 1 steps, 24 fraction bits (sample j)
    __m512i ahead_other;  // lane j: j + 17 steps (sample j + 16)
    __m512i gains_first;  // the gain in each lane's low word, 0 in its high word
    __m512i gains_other;  // the other way round
    Voice* voice;
    const int8_t* data;
    uint64_t position;    // 32.32, running; written back to the voice at the end
    uint64_t step;        // 32.32
    uint64_t block_step;  // BLOCK steps
    uint64_t last_plain;  // the last 32.32 position the reference loop reads unguarded
    uint64_t fast_below;  // a block from a position below this is fast; 0: none is
    uint32_t length;
    int32_t gain;
    bool shuffles;  // the shuffle can play the voice at all
    bool wide;      // a step beyond MAX_STEP, up to WIDE_MAX_STEP: fast blocks from two windows
    // A loop the blocks cross in registers (see add_across_loop, and for a
    // wide step samples_across_loop_wide); only with one of them set are the
    // fields below taken.
    bool across;
    bool across_wide;
    uint32_t loop_start;
    uint32_t loop_end;
    uint32_t loop_length;
    __m512i loop_body;         // the bytes from loop_start + 1 on, the loop's own only
    // Byte k: k modulo loop_length, for k from 0 to 2 x WINDOW - 1 in two
    // registers one after the other (the second only for a loop of a window
    // or less), so that a window-long load from any byte k of the first has
    // the phases of k on.
    __m512i loop_phase;
    __m512i loop_phase_next;
    // For a wide step only (add_across_loop_wide):
    __m512i loop_body_high;     // the loop's next 64 bytes after loop_body's, its own only
    uint32_t wide_reciprocal;   // 2^16 / loop_length rounded up; 0 for a loop of 128 bytes or more
    // One pass through the loop from loop_start + 1 with the lane fraction f
    // (a wide step is more than a byte, so only two counts are possible):
    // `pass_reads` reads for f up to `pass_cut`, one fewer above it, and the
    // read after them is f plus `pass_long` or `pass_short` (lane units).
    uint32_t pass_reads;
    uint64_t pass_cut;
    uint64_t pass_long;
    uint64_t pass_short;
};

// k modulo the loop's length, for k below WINDOW: byte k of the table the
// blocks pick the unrolled loop with, one load where the next block's
// position waits for it.
inline uint64_t loop_phase_of(const Run& run, uint64_t k) {
    return reinterpret_cast<const uint8_t*>(&run.loop_phase)[k];
}

// The same for k below 2 x WINDOW, as a wide step's blocks read: with
// loop_length below 128 the reciprocal's error stays below 128 / 2^16 =
// 1/512, still less than 1 / loop_length; a longer loop needs no division.
inline uint64_t loop_phase_wide(const Run& run, uint64_t k) {
    return k - ((k * run.wide_reciprocal) >> 16) * run.loop_length;
}

// What follows from the voice's step, again after a one-shot end sets it to 0.
__attribute__((target(GLIM_AVX512_TARGET))) void take_step(Run& run) {
    const Voice& voice = *run.voice;
    run.step = voice_step(voice).raw;
    run.block_step = BLOCK * run.step;
    run.last_plain = end_of_byte(static_cast<uint64_t>(last_unguarded_position(voice)));
    const bool in_lanes = (run.step & ((1u << FRAC_CUT) - 1)) == 0 && run.gain >= 0 && run.gain <= GAIN_LIMIT;
    run.shuffles = in_lanes && run.step <= MAX_STEP;
    run.wide = in_lanes && run.step > MAX_STEP && run.step <= WIDE_MAX_STEP;
    // Unsigned, as a step the shuffle cannot play (and never plays) may be anything.
    const auto lane = static_cast<uint32_t>(run.step >> FRAC_CUT);
    const __m512i steps =
        _mm512_mullo_epi32(_mm512_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16),
                           _mm512_set1_epi32(static_cast<int32_t>(lane)));
    run.ahead_first = steps;
    run.ahead_other = _mm512_add_epi32(steps, _mm512_set1_epi32(static_cast<int32_t>(16 * lane)));
    run.fast_below = 0;
    const uint32_t window = run.wide ? WIDE_WINDOW : WINDOW;
    if ((run.shuffles || run.wide) && run.length >= window && run.last_plain >= run.block_step)
        run.fast_below = std::min(run.last_plain - run.block_step, end_of_byte(run.length - window)) + 1;
}

// Each word k modulo `length`, from the reciprocal (see loop_phase_wide).
__attribute__((target(GLIM_AVX512_TARGET), always_inline)) inline __m512i words_modulo(__m512i k,
                                                                                       __m512i reciprocal,
                                                                                       __m512i length) {
    return _mm512_sub_epi16(k, _mm512_mullo_epi16(_mm512_mulhi_epu16(k, reciprocal), length));
}

// Byte i: k + i modulo `length`, for i below WINDOW (see take_loop).
__attribute__((target(GLIM_AVX512_TARGET), always_inline)) inline __m512i phases_from(uint32_t k,
                                                                                      __m512i reciprocal,
                                                                                      __m512i length) {
    const __m512i low = _mm512_add_epi16(
        _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,
                         8, 7, 6, 5, 4, 3, 2, 1, 0),
        _mm512_set1_epi16(static_cast<short>(k)));
    const __m512i high = _mm512_add_epi16(low, _mm512_set1_epi16(32));
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(words_modulo(low, reciprocal, length))),
                              _mm512_cvtepi16_epi8(words_modulo(high, reciprocal, length)), 1);
}

// What a looping voice's blocks need to cross its loop's end in registers.
__attribute__((target(GLIM_AVX512_TARGET))) void take_loop(Run& run) {
    const Voice& voice = *run.voice;
    const bool crossable = voice.loop != 0 && voice.loop_end > voice.loop_start &&
                           voice.loop_end - voice.loop_start >= SHORTEST_ACROSS;
    run.across = run.shuffles && crossable;
    run.across_wide = run.wide && crossable;
    if (!run.across && !run.across_wide) return;
    run.loop_start = voice.loop_start;
    run.loop_end = voice.loop_end;
    run.loop_length = voice.loop_end - voice.loop_start;
    // The loop plays loop_start + 1 .. loop_end; of those, only the bytes
    // inside the sample are read (the others play as 0).
    const uint32_t restart = std::min(voice.loop_start + 1, run.length);
    const uint32_t inside = std::min({run.length - restart, run.loop_length, WINDOW});
    run.loop_body = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, inside), run.data + restart);
    // k modulo the length, for every k of two windows at once: this runs for
    // every looping voice of every call. The quotient from the rounded-up
    // reciprocal is exact for k below 2 x WINDOW (its error stays below
    // 128 / 2^16, less than the 1 / loop_length a quotient's fraction keeps
    // from the next whole); a longer loop needs no division below WINDOW.
    const uint32_t reciprocal_of = run.loop_length <= WINDOW ? (65536 + run.loop_length - 1) / run.loop_length : 0;
    const __m512i reciprocal = _mm512_set1_epi16(static_cast<short>(reciprocal_of));
    const __m512i length = _mm512_set1_epi16(static_cast<short>(std::min(run.loop_length, WINDOW)));
    run.loop_phase = phases_from(0, reciprocal, length);
    if (run.loop_length <= WINDOW) run.loop_phase_next = phases_from(WINDOW, reciprocal, length);
    if (!run.wide) return;
    const uint32_t body = std::min(run.length - restart, run.loop_length);
    const uint32_t body_high = body > WINDOW ? std::min(body - WINDOW, WINDOW) : 0;
    run.loop_body_high =
        _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, body_high), run.data + (body_high != 0 ? restart + WINDOW : 0));
    run.wide_reciprocal =
        run.loop_length < WIDE_RECIPROCAL_BELOW ? (65536 + run.loop_length - 1) / run.loop_length : 0;
    // Reads from the loop's first byte: f + m x lane step for m = 0.. while
    // below the loop's length; the count is (last - f) / lane step + 1, with
    // last the loop's last lane position, and f below one byte.
    const uint64_t lane_step = run.step >> FRAC_CUT;
    const uint64_t last = (uint64_t{run.loop_length} << LANE_WHOLE) - 1;
    run.pass_reads = static_cast<uint32_t>(std::min<uint64_t>(last / lane_step + 1, 2 * BLOCK));
    run.pass_cut = last - (run.pass_reads - 1) * lane_step;
    run.pass_long = run.pass_reads * lane_step;
    run.pass_short = (run.pass_reads - 1) * lane_step;
}

__attribute__((target(GLIM_AVX512_TARGET))) void take_voice(Run& run, Voice& voice, int32_t gain) {
    run.voice = &voice;
    run.data = voice.data;
    run.position = voice_position(voice).raw;
    run.length = voice.length;
    run.gain = gain;
    // The products are taken only from voices whose gain fits a 16-bit word.
    run.gains_first = _mm512_set1_epi32(gain & 0xFFFF);
    run.gains_other = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(gain) << 16));
    take_step(run);
    take_loop(run);
}

// The offsets of the block's reads from the window's first byte: sample j's
// in lane j of `first`, sample j + 16's in lane j of `other`, whole bytes
// above LANE_WHOLE fraction bits.
struct Lanes {
    __m512i first;
    __m512i other;
};

// The fraction of the run's position, in a lane's 24 bits.
inline uint32_t lane_fraction(const Run& run) { return static_cast<uint32_t>(run.position) >> FRAC_CUT; }

__attribute__((target(GLIM_AVX512_TARGET), always_inline)) inline Lanes lanes(const Run& run) {
    const __m512i from = _mm512_set1_epi32(static_cast<int32_t>(lane_fraction(run)));
    return {_mm512_add_epi32(from, run.ahead_first), _mm512_add_epi32(from, run.ahead_other)};
}

// The offsets in the high bytes of the words, sample j's in lane j's low
// word and sample j + 16's in its high word.
__attribute__((target(GLIM_AVX512_TARGET), always_inline)) inline __m512i picks(Lanes at) {
    const __m512i first = _mm512_srli_epi32(at.first, 16);
    // The blend as a bitwise select (first where the mask is 0, other
    // where it is 1): no mask register to set up for it.
    const __m512i high_words = _mm512_set1_epi32(static_cast<int32_t>(HIGH_WORDS));
    return _mm512_ternarylogic_epi32(first, at.other, high_words, SELECT);
}

__attribute__((target(GLIM_AVX512_TARGET), always_inline)) inline __m512i pick_lanes(Lanes at,
                                                                                     __m512i window) {
    return _mm512_maskz_permutexvar_epi8(HIGH_BYTES, picks(at), window);
}

// The 32 samples of the block from the run's position, in the high bytes of
// the words: sample j in lane j's low word, sample j + 16 in its high word.
__attribute__((target(GLIM_AVX512_TARGET), always_inline)) inline __m512i pick(const Run& run,
                                                                               __m512i window) {
    return pick_lanes(lanes(run), window);
}

// The fast block: all 32 products, times 256, added into the two registers.
__attribute__((target(GLIM_AVX512_TARGET), always_inline)) inline void add_fast(const Run& run,
                                                                                __m512i& first,
                                                                                __m512i& other) {
    const int8_t* const at = run.data + (run.position >> 32);
    __m512i samples;
    if (run.wide) {
        // Offsets up to 127: vpermi2b picks from the two windows by their 7 bits.
        samples = _mm512_maskz_permutex2var_epi8(HIGH_BYTES, _mm512_loadu_si512(at), picks(lanes(run)),
                                                 _mm512_loadu_si512(at + WINDOW));
    } else {
        samples = pick(run, _mm512_loadu_si512(at));
    }
    first = _mm512_dpwssd_epi32(first, samples, run.gains_first);
    other = _mm512_dpwssd_epi32(other, samples, run.gains_other);
}

// Bit w set for each of the eight offsets `whole` whose bit in `eight` is set.
__attribute__((target(GLIM_AVX512_TARGET), always_inline)) inline __m512i bits_at(__m256i whole,
                                                                                  uint32_t eight) {
    return _mm512_maskz_sllv_epi64(static_cast<__mmask8>(eight), _mm512_set1_epi64(1),
                                   _mm512_cvtepu32_epi64(whole));
}

// Bit b set where one of the block's first `count` reads (offsets from the
// window's first byte, as in `at`) lies on byte b of the window.
__attribute__((target(GLIM_AVX512_TARGET), always_inline)) inline uint64_t bytes_read(Lanes at,
                                                                                      int32_t count) {
    const __m512i first = _mm512_srli_epi32(at.first, LANE_WHOLE);
    const __m512i other = _mm512_srli_epi32(at.other, LANE_WHOLE);
    const uint32_t kept = _bzhi_u32(~0u, static_cast<uint32_t>(count));
    const __m512i low = _mm512_or_si512(bits_at(_mm512_castsi512_si256(first), kept),
                                        bits_at(_mm512_extracti64x4_epi64(first, 1), kept >> 8));
    const __m512i high = _mm512_or_si512(bits_at(_mm512_castsi512_si256(other), kept >> 16),
                                         bits_at(_mm512_extracti64x4_epi64(other, 1), kept >> 24));
    return static_cast<uint64_t>(_mm512_reduce_or_epi64(_mm512_or_si512(low, high)));
}

// A block of a looping voice that may cross its loop's end, once or (for a
// loop shorter than a block's reads) many times, all 32 products added into
// the registers as add_fast adds them. The run's position is at or below the
// loop's end.
//
// The window is the loop unrolled on the stack, in a register: the bytes from
// the position's byte to loop_end, then the loop's bytes from loop_start + 1
// over and over. A crossing takes the position from past loop_end to
// loop_start + 1 with the fraction kept: the next byte of the unrolled window
// when the step took it one byte past loop_end, so the offsets run on as they
// are. A step of more than a byte (and below two) can take it two past, and
// the reference then still goes to loop_start + 1: that crossing's sample and
// all after it read one byte back. The offsets are left as they are and the
// window is spread instead: the byte the reads skip there (one past the
// crossing, which no read lands on) is left out of the unrolled loop, so
// every later byte moves up one. Which bytes are read is known from the
// offsets at once, so the crossings are found one after the other in a
// general register, a few instructions each. The new position is the last
// read's place in the sample, its fraction the running one's.
__attribute__((target(GLIM_AVX512_TARGET), always_inline)) inline void add_across_loop(Run& run,
                                                                                       int32_t count,
                                                                                       __m512i& first,
                                                                                       __m512i& other) {
    const auto whole = static_cast<uint32_t>(run.position >> 32);
    // The window's last byte before the unrolled loop.
    const uint32_t to_end = std::min(run.loop_end - whole, WINDOW - 1);
    const __m512i bytes = _mm512_setr_epi32(
        0x03020100, 0x07060504, 0x0B0A0908, 0x0F0E0D0C, 0x13121110, 0x17161514, 0x1B1A1918, 0x1F1E1D1C,
        0x23222120, 0x27262524, 0x2B2A2928, 0x2F2E2D2C, 0x33323130, 0x37363534, 0x3B3A3938, 0x3F3E3D3C);
    const __m512i second_table = _mm512_set1_epi8(64);
    __m512i straight = run.loop_body;
    __m512i index;
    if (run.loop_length <= WINDOW && whole > run.loop_start) {
        // Inside a loop the loop's own bytes hold: the window is the loop's
        // bytes from the position's phase on, over and over.
        const auto* const phases = reinterpret_cast<const uint8_t*>(&run.loop_phase);
        index = _mm512_or_si512(_mm512_loadu_si512(phases + (whole - run.loop_start - 1)), second_table);
    } else {
        const uint32_t inside = whole < run.length ? std::min(run.length - whole, WINDOW) : 0;
        straight = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, inside), run.data + std::min(whole, run.length));
        // Byte i past to_end: loop byte (i - to_end - 1) modulo the loop's
        // length, from the second table of the two-table permute.
        const __m512i phase = _mm512_permutexvar_epi8(
            _mm512_sub_epi8(bytes, _mm512_set1_epi8(static_cast<char>(to_end + 1))), run.loop_phase);
        const __mmask64 looped = ~_bzhi_u64(~0ull, to_end + 1);
        index = _mm512_mask_blend_epi8(looped, bytes, _mm512_or_si512(phase, second_table));
    }

    const Lanes at = lanes(run);
    const uint64_t moved = run.position + static_cast<uint64_t>(count) * run.step;
    uint64_t skipped = 0;  // bit b: byte b of the window, which no read lands on, left out
    uint64_t back = 0;     // bytes the reads of the block's last sample were taken back
    if (run.step > ONE_BYTE) {
        const uint64_t landed = bytes_read(at, count);
        const auto last_read = static_cast<uint32_t>(moved >> 32) - whole;
        // The crossings, in the offsets' terms: the first read past `last`
        // crosses; when it lands two past, `last` + 1 is skipped and the
        // loop's next end is one byte further on.
        for (uint32_t last = to_end; last < last_read;) {
            const uint64_t skip = (~landed >> (last + 1)) & 1;
            skipped |= skip << (last + 1);
            back += skip;
            last += run.loop_length + static_cast<uint32_t>(skip);
        }
        // Every byte above a skipped one takes the unrolled window's byte one further back.
        __m512i from = bytes;
        for (uint64_t rest = skipped; rest != 0; rest &= rest - 1)
            from = _mm512_mask_sub_epi8(from, ~(rest ^ (rest - 1)), from, _mm512_set1_epi8(1));
        if (skipped != 0) index = _mm512_permutexvar_epi8(from, index);
    }
    const __m512i window = _mm512_permutex2var_epi8(straight, index, run.loop_body);
    const __m512i samples = pick_lanes(at, window);
    first = _mm512_dpwssd_epi32(first, samples, run.gains_first);
    other = _mm512_dpwssd_epi32(other, samples, run.gains_other);

    const uint64_t read = (moved >> 32) - back;  // in the unrolled window
    uint64_t in_sample = read;
    if (read > run.loop_end) in_sample = run.loop_start + 1 + loop_phase_of(run, read - run.loop_end - 1);
    run.position = in_sample << 32 | static_cast<uint32_t>(moved);
}

// As add_across_loop, for a wide step, whose 32 reads lie within 128 bytes of
// the position's byte: a crossing may land up to four bytes past loop_end
// (the reference still goes to loop_start + 1), and the reads run on from
// loop_start + 1 with the fraction kept. The offsets are worked out as for a
// fast block, then every sample from a crossing on is taken back by the
// bytes that crossing skipped. The first crossing is found among the offsets
// at once; each later one follows from the fraction the last left (a pass
// through the loop holds one of two counts of reads), a few instructions in
// a general register. Then a read at or below the straight part's end
// (to_end) picks from the bytes from the position on, and one past it from
// the loop's bytes, at its distance from to_end + 1 modulo the loop's
// length.
//
// Out of line, unlike the other blocks: inlined three times over it would
// crowd the registers of every block of the narrow steps. It returns the
// block's samples, as the words pick_lanes gives them.
__attribute__((target(GLIM_AVX512_TARGET), noinline)) __m512i samples_across_loop_wide(Run& run,
                                                                                       int32_t count) {
    const auto whole = static_cast<uint32_t>(run.position >> 32);
    const uint32_t to_end = std::min(run.loop_end - whole, WIDE_WINDOW - 1);
    const uint32_t inside = whole < run.length ? std::min(run.length - whole, WIDE_WINDOW) : 0;
    const int8_t* const at = run.data + std::min(whole, run.length);
    const __m512i straight_low = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, inside), at);
    const uint32_t inside_high = inside > WINDOW ? inside - WINDOW : 0;
    const __m512i straight_high =
        _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, inside_high), inside_high != 0 ? at + WINDOW : at);

    Lanes offsets = lanes(run);
    const uint32_t kept = _bzhi_u32(~0u, static_cast<uint32_t>(count));
    const __m512i beyond = _mm512_set1_epi32(static_cast<int32_t>(to_end << LANE_WHOLE | LANE_FRACTION));
    const uint32_t crossed = (static_cast<uint32_t>(_mm512_cmpgt_epu32_mask(offsets.first, beyond)) |
                              static_cast<uint32_t>(_mm512_cmpgt_epu32_mask(offsets.other, beyond)) << 16) &
                             kept;
    uint64_t back = 0;  // bytes the block's last read was taken back
    if (crossed != 0) {
        const uint64_t lane_step = run.step >> FRAC_CUT;
        auto j = static_cast<uint32_t>(__builtin_ctz(crossed));
        // The crossing read, from the window's first byte; the pass after it
        // starts from the loop's first byte with this fraction.
        uint64_t read = lane_fraction(run) + (j + 1) * lane_step;
        uint64_t skip = (read >> LANE_WHOLE) - to_end - 1;
        uint64_t fraction = read & LANE_FRACTION;
        for (;;) {
            // Samples j on read `skip` bytes further back (j below 32, so the
            // shifts keep their lanes).
            const uint32_t later = ~_bzhi_u32(~0u, j);
            const __m512i taken = _mm512_set1_epi32(static_cast<int32_t>(skip << LANE_WHOLE));
            offsets.first = _mm512_mask_sub_epi32(offsets.first, static_cast<__mmask16>(later), offsets.first, taken);
            offsets.other =
                _mm512_mask_sub_epi32(offsets.other, static_cast<__mmask16>(later >> 16), offsets.other, taken);
            back += skip;
            const bool short_pass = fraction > run.pass_cut;
            j += run.pass_reads - (short_pass ? 1 : 0);
            if (j >= static_cast<uint32_t>(count)) break;
            read = fraction + (short_pass ? run.pass_short : run.pass_long);
            skip = (read >> LANE_WHOLE) - run.loop_length;
            fraction = read & LANE_FRACTION;
        }
    }
    // Whole bytes in the words' high bytes, the fraction's top bits below.
    const __m512i words = picks(offsets);
    const __m512i straight = _mm512_maskz_permutex2var_epi8(HIGH_BYTES, straight_low, words, straight_high);
    const __mmask32 looped =
        _mm512_cmpgt_epu16_mask(words, _mm512_set1_epi16(static_cast<short>(to_end << 8 | 0xFF)));
    const __m512i past = _mm512_subs_epu16(_mm512_srli_epi16(words, 8), _mm512_set1_epi16(static_cast<short>(to_end + 1)));
    const __m512i phase =
        words_modulo(past, _mm512_set1_epi16(static_cast<short>(run.wide_reciprocal)),
                     _mm512_set1_epi16(static_cast<short>(std::min(run.loop_length, WIDE_WINDOW))));
    const __m512i looping = _mm512_maskz_permutex2var_epi8(HIGH_BYTES, run.loop_body, _mm512_slli_epi16(phase, 8),
                                                           run.loop_body_high);
    const uint64_t moved = run.position + static_cast<uint64_t>(count) * run.step;
    const uint64_t read = (moved >> 32) - back;  // in the unrolled window
    uint64_t in_sample = read;
    if (read > run.loop_end) in_sample = run.loop_start + 1 + loop_phase_wide(run, read - run.loop_end - 1);
    run.position = in_sample << 32 | static_cast<uint32_t>(moved);
    return _mm512_mask_blend_epi16(looped, straight, looping);
}

// The careful block of `count` samples from the run's position: its products
// (not times 256) added into `sums`, and the position moved past them.
__attribute__((target(GLIM_AVX512_TARGET), noinline)) void add_carefully(Run& run, int32_t count,
                                                                         int32_t* sums) {
    // Samples k = 0.. read at position + (k + 1) steps: those up to the boundary.
    int32_t plain = 0;
    if (run.shuffles && run.position <= run.last_plain) {
        const uint64_t room = run.last_plain - run.position;
        plain = run.step == 0 ? count : static_cast<int32_t>(std::min<uint64_t>(room / run.step, count));
    }
    if (plain > 0) {
        // The window's first byte is at or below the boundary, so inside.
        const uint32_t whole = static_cast<uint32_t>(run.position >> 32);
        const uint32_t inside = std::min(run.length - whole, WINDOW);
        const __m512i window = _mm512_maskz_loadu_epi8(_bzhi_u64(~0ull, inside), run.data + whole);
        const __m512i samples = pick(run, window);
        const uint32_t reads = _bzhi_u32(~0u, static_cast<uint32_t>(plain));
        const __m512i zero = _mm512_setzero_si512();
        const __m512i first =
            _mm512_maskz_dpwssd_epi32(static_cast<__mmask16>(reads), zero, samples, run.gains_first);
        const __m512i other =
            _mm512_maskz_dpwssd_epi32(static_cast<__mmask16>(reads >> 16), zero, samples, run.gains_other);
        _mm512_storeu_si512(
            sums, _mm512_add_epi32(_mm512_loadu_si512(sums), _mm512_srai_epi32(first, PRODUCT_SHIFT)));
        _mm512_storeu_si512(sums + 16, _mm512_add_epi32(_mm512_loadu_si512(sums + 16),
                                                        _mm512_srai_epi32(other, PRODUCT_SHIFT)));
        run.position += static_cast<uint64_t>(plain) * run.step;
    }
    if (plain < count) {
        store_position(*run.voice, Fixed32{run.position});
        mix_voice_looping_or_not<false, 1, false>(*run.voice, sums + plain, count - plain,
                                                  std::array<int32_t, 1>{run.gain});
        run.position = voice_position(*run.voice).raw;
        if (voice_step(*run.voice).raw != run.step) take_step(run);
    }
}

// The block's sums into the stream: its first `count` samples (Whole: all 32).
template <bool Whole>
__attribute__((target(GLIM_AVX512_TARGET), always_inline)) inline void put_block(uint8_t* out, __m512i first,
                                                                                 __m512i other, int32_t count,
                                                                                 int32_t sixteen_bit) {
    const uint32_t kept = _bzhi_u32(~0u, static_cast<uint32_t>(count));
    if (sixteen_bit != MIX_U8) {
        __m256i low = _mm512_cvtsepi32_epi16(first);
        __m256i high = _mm512_cvtsepi32_epi16(other);
        if (sixteen_bit != MIX_S16LSB) {
            const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0,
                                                  3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
            low = _mm256_shuffle_epi8(low, swap);
            high = _mm256_shuffle_epi8(high, swap);
        }
        if constexpr (Whole) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), low);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), high);
        } else {
            _mm256_mask_storeu_epi16(out, static_cast<__mmask16>(kept), low);
            _mm256_mask_storeu_epi16(out + 32, static_cast<__mmask16>(kept >> 16), high);
        }
    } else {
        // Offset by 128 after the clamp to -128..127: the sign bit flipped.
        const __m128i offset = _mm_set1_epi8(static_cast<char>(0x80));
        const __m128i low = _mm_xor_si128(_mm512_cvtsepi32_epi8(_mm512_srai_epi32(first, U8_SHIFT)), offset);
        const __m128i high = _mm_xor_si128(_mm512_cvtsepi32_epi8(_mm512_srai_epi32(other, U8_SHIFT)), offset);
        if constexpr (Whole) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), high);
        } else {
            _mm_mask_storeu_epi8(out, static_cast<__mmask16>(kept), low);
            _mm_mask_storeu_epi8(out + 16, static_cast<__mmask16>(kept >> 16), high);
        }
    }
}

// One voice's block, the fast way or the careful one (which starts the
// block's sums in memory, `careful_sums`, when it is the first to add there).
template <bool Whole>
__attribute__((target(GLIM_AVX512_TARGET), always_inline)) inline void add_block(
    Run& run, int32_t count, __m512i& first, __m512i& other, std::array<int32_t, BLOCK>& careful_sums,
    bool& careful) {
    if (run.position < run.fast_below) [[likely]] {
        add_fast(run, first, other);
        run.position += Whole ? run.block_step : static_cast<uint64_t>(count) * run.step;
    } else if (run.across && (run.position >> 32) <= run.loop_end) {
        add_across_loop(run, count, first, other);
    } else if (run.across_wide && (run.position >> 32) <= run.loop_end) {
        const __m512i samples = samples_across_loop_wide(run, count);
        first = _mm512_dpwssd_epi32(first, samples, run.gains_first);
        other = _mm512_dpwssd_epi32(other, samples, run.gains_other);
    } else {
        if (!careful) careful_sums.fill(0);
        careful = true;
        add_carefully(run, count, careful_sums.data());
    }
}

// One block of every run: BLOCK samples (Whole), or the call's last `count`.
// The voices go in pairs, each of a pair into its own registers, so that the
// two chains of adds run side by side.
template <bool Whole>
__attribute__((target(GLIM_AVX512_TARGET))) void mix_block(Run* runs, int32_t voices, int32_t count,
                                                           uint8_t* out, int32_t sixteen_bit) {
    __m512i first_a = _mm512_setzero_si512();
    __m512i other_a = _mm512_setzero_si512();
    __m512i first_b = _mm512_setzero_si512();
    __m512i other_b = _mm512_setzero_si512();
    alignas(64) std::array<int32_t, BLOCK> careful_sums;
    bool careful = false;
    int32_t v = 0;
    for (; v + 2 <= voices; v += 2) {
        add_block<Whole>(runs[v], count, first_a, other_a, careful_sums, careful);
        add_block<Whole>(runs[v + 1], count, first_b, other_b, careful_sums, careful);
    }
    if (v < voices) add_block<Whole>(runs[v], count, first_a, other_a, careful_sums, careful);
    __m512i first = _mm512_srai_epi32(_mm512_add_epi32(first_a, first_b), PRODUCT_SHIFT);
    __m512i other = _mm512_srai_epi32(_mm512_add_epi32(other_a, other_b), PRODUCT_SHIFT);
    if (careful) {
        first = _mm512_add_epi32(first, _mm512_load_si512(careful_sums.data()));
        other = _mm512_add_epi32(other, _mm512_load_si512(careful_sums.data() + 16));
    }
    put_block<Whole>(out, first, other, count, sixteen_bit);
}

#endif

}  // namespace

#if GLIM_MIX_AVX512

__attribute__((target(GLIM_AVX512_TARGET))) void mix_plain_mono_avx512(std::span<Voice> voices,
                                                                       int32_t master_volume, uint8_t* out,
                                                                       int32_t count, int32_t sixteen_bit) {
    std::array<Run, BANK_VOICES> runs;
    int32_t playing = 0;
    for (Voice& voice : voices) {
        if (playing == BANK_VOICES) break;
        if (mix_voice_audible(voice) && !mix_voice_adds_nothing(voice))
            take_voice(runs[playing++], voice, mono_gain(voice.volume, master_volume));
    }
    const int32_t bytes_per_sample = sixteen_bit != MIX_U8 ? 2 : 1;
    if (playing == 0) {
        // Nothing plays: the stream's silence itself, with no blocks of sums.
        std::memset(out, sixteen_bit != MIX_U8 ? 0 : U8_SILENCE,
                    static_cast<size_t>(std::max(count, 0)) * static_cast<size_t>(bytes_per_sample));
        return;
    }
    int32_t n = 0;
    for (; n + BLOCK <= count; n += BLOCK)
        mix_block<true>(runs.data(), playing, BLOCK, out + n * bytes_per_sample, sixteen_bit);
    if (n < count) mix_block<false>(runs.data(), playing, count - n, out + n * bytes_per_sample, sixteen_bit);
    for (int32_t v = 0; v < playing; ++v) store_position(*runs[v].voice, Fixed32{runs[v].position});
}

int32_t mix_plain_mono_avx512_runs() {
    const bool runs = cpu_runs(CpuFeature::AVX512F) && cpu_runs(CpuFeature::AVX512BW) &&
                      cpu_runs(CpuFeature::AVX512VL) && cpu_runs(CpuFeature::AVX512_VBMI) &&
                      cpu_runs(CpuFeature::AVX512_VNNI) && cpu_runs(CpuFeature::BMI2);
    return runs ? 1 : 0;
}

#else

void mix_plain_mono_avx512(std::span<Voice> voices, int32_t master_volume, uint8_t* out, int32_t count,
                           int32_t sixteen_bit) {
    mix_plain_mono_by_voice(voices, master_volume, out, count, sixteen_bit);
}

int32_t mix_plain_mono_avx512_runs() { return 0; }

#endif
