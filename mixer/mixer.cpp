// mix_mono and mix_stereo: merge the control bank, sum every audible voice into
// `voice_bank.mix_buffer`, then convert the sums into the output stream in one pass.
// Also the merge of one voice (snapshot_voice) and the position step
// (advance_position) they are built from.
#include "mixer/mixer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "mixer/fixed32.h"
#include "mixer/mix_ssse3.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t GAIN_SHIFT = 7;
constexpr uint32_t GAIN_DIVISOR = 63;
constexpr uint32_t FULL_SCALE = 255;
constexpr int32_t PAN_RIGHT = 255;  // pan 0 is all left, 255 all right

constexpr int WEIGHT_SHIFT = 26;      // top 6 bits of the fraction: 0..63
constexpr int32_t WEIGHT_TOTAL = 63;  // quirk: the two weights add up to 63, not 64
constexpr int WEIGHTED_SHIFT = 6;

constexpr int32_t S16_MIN = -32768;
constexpr int32_t S16_MAX = 32767;
constexpr int U8_SHIFT = 9;  // quirk: 9, not 8, so 8-bit output runs at half scale
constexpr int32_t U8_MIN = -128;
constexpr int32_t U8_MAX = 127;
constexpr int32_t U8_OFFSET = 128;

// Products and sums wrap as 32-bit two's-complement words. With the volumes the
// replayer gives nothing comes near the limit; with absurd ones (negative
// volumes give huge unsigned gains) the stream is noise, but defined noise.
constexpr int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Written as two selects rather than std::clamp, which GCC compiles to branches
// here: sums near full scale would mispredict on every other sample.
constexpr int32_t limit(int32_t value, int32_t low, int32_t high) {
    value = value < low ? low : value;
    return value > high ? high : value;
}

// One sum as the two bytes of a signed 16-bit sample, high byte first.
inline void s16msb_bytes(int32_t sum, uint8_t* out) {
    const auto sample = static_cast<uint32_t>(limit(sum, S16_MIN, S16_MAX));
    out[0] = static_cast<uint8_t>(sample >> 8);
    out[1] = static_cast<uint8_t>(sample);
}

inline uint8_t u8_byte(int32_t sum) {
    return static_cast<uint8_t>(limit(sum >> U8_SHIFT, U8_MIN, U8_MAX) + U8_OFFSET);
}

constexpr int32_t CONVERT_BLOCK = 16;  // samples per block of the conversions

constexpr int32_t unsigned_gain(uint32_t product) {
    return static_cast<int32_t>((product >> GAIN_SHIFT) / GAIN_DIVISOR);
}

// mend: the mixer reads only the sample's own `length` bytes; a read at or
// past the end (the byte at `loop_end` when the loop ends the sample, or the
// interpolating loop's next byte) gives 0. The sample sits somewhere inside the
// module image and the bank does not know where the image ends, so nothing
// past `length` is known to be readable. Branch-free: the index is masked to 0
// before the read (so no pointer past the end is ever formed), the value after.
inline int32_t sample_byte(const int8_t* data, uint32_t at, uint32_t length) {
    const uint32_t inside_mask = 0u - static_cast<uint32_t>(at < length);
    const int32_t byte = data[at & inside_mask];
    return byte & static_cast<int32_t>(inside_mask);
}

// The last position at which a voice needs neither the boundary rule nor the
// read guard: not past the loop end (looping) and with the byte read, and for
// interpolation the byte after it, inside the sample. -1 when no position is
// that safe (a one-byte sample, interpolated).
template <bool Interpolating, bool Looping>
int64_t last_plain_position(const Voice& voice) {
    int64_t last = int64_t{voice.length} - (Interpolating ? 2 : 1);
    if constexpr (Looping) last = std::min(last, int64_t{voice.loop_end});
    return last;
}

// One working voice, `count` output samples (Channels 1) or frames (Channels 2),
// added into `sums`. The position and step live in locals for the whole call:
// the same 64-bit add as advance_position, without a store per sample.
//
// Per sample there is one comparison, against last_plain_position. Past it,
// which happens about once per pass through the sample, the slow path applies
// the boundary rule and reads through the guard; below it the reads are known
// to be inside the sample and go straight to the bytes. Looping is fixed for
// the call, so it is a template flag like the others.
template <bool Interpolating, int Channels, bool Looping>
void mix_voice(Voice& voice, int32_t* sums, int32_t count, const std::array<int32_t, Channels>& gain_of) {
    const int8_t* const data = voice.data;
    const uint32_t length = voice.length;
    const uint32_t loop_restart = voice.loop_start + 1;
    const uint32_t loop_end = voice.loop_end;
    const int64_t last_plain = last_plain_position<Interpolating, Looping>(voice);
    const std::array<int32_t, Channels> gains = gain_of;  // a local: stores to sums cannot alias it
    Fixed32 position = voice_position(voice);
    Fixed32 step = voice_step(voice);

    // Unrolled: at under three cycles a sample, the loop's own count, compare
    // and taken branch are a good part of the cost.
#pragma GCC unroll 4
    for (int32_t n = 0; n < count; ++n) {
        position += step;
        int32_t s0 = 0;
        int32_t s1 = 0;
        if (int64_t{position.whole()} > last_plain) [[unlikely]] {
            if constexpr (Looping) {
                // The byte at loop_end itself is still played; one past it
                // jumps to loop_start + 1 with the fraction kept.
                if (position.whole() > loop_end) position = position.with_whole(loop_restart);
            } else if (position.whole() >= length) {
                // A finished one-shot rests on byte 0 (fraction kept) until
                // the replayer gives a new position or step.
                position = position.with_whole(0);
                step = Fixed32{};
            }
            s0 = sample_byte(data, position.whole(), length);
            if constexpr (Interpolating) s1 = sample_byte(data, position.whole() + 1, length);
        } else {
            s0 = data[position.whole()];
            if constexpr (Interpolating) s1 = data[position.whole() + 1];
        }

        int32_t* const out = sums + static_cast<std::ptrdiff_t>(n) * Channels;
        if constexpr (Interpolating) {
            const auto w = static_cast<int32_t>(position.frac() >> WEIGHT_SHIFT);
            for (int c = 0; c < Channels; ++c) {
                const int32_t next = wrap_mul(wrap_mul(s1, gains[c]), w) >> WEIGHTED_SHIFT;
                const int32_t here = wrap_mul(wrap_mul(s0, gains[c]), WEIGHT_TOTAL - w) >> WEIGHTED_SHIFT;
                out[c] = wrap_add(out[c], wrap_add(next, here));
            }
        } else {
            for (int c = 0; c < Channels; ++c) out[c] = wrap_add(out[c], wrap_mul(s0, gains[c]));
        }
    }

    store_position(voice, position);
    store_step(voice, step);
}

template <bool Interpolating, int Channels>
void mix_voice_looping_or_not(Voice& voice, int32_t* sums, int32_t count,
                              const std::array<int32_t, Channels>& gains) {
    if (voice.loop != 0)
        mix_voice<Interpolating, Channels, true>(voice, sums, count, gains);
    else
        mix_voice<Interpolating, Channels, false>(voice, sums, count, gains);
}

template <int Channels>
void mix_voice_with_gains(Voice& voice, int32_t* sums, int32_t count,
                          const std::array<int32_t, Channels>& gains) {
    if (voice_bank.interpolate != 0)
        mix_voice_looping_or_not<true, Channels>(voice, sums, count, gains);
    else
        mix_voice_looping_or_not<false, Channels>(voice, sums, count, gains);
}

void merge_control_bank() {
    for (int32_t i = 0; i < voice_bank.voice_count; ++i) snapshot_voice(i);
}

bool audible(const Voice& voice) { return voice.length != 0 && voice.volume != 0; }

void convert(const int32_t* sums, int32_t count, uint8_t* out, int32_t sixteen_bit) {
    if (sixteen_bit == MIX_S16LSB)
        convert_sums_s16lsb(sums, count, out);
    else if (sixteen_bit != 0)
        convert_sums_s16msb(sums, count, out);
    else
        convert_sums_u8(sums, count, out);
}

}  // namespace

void snapshot_voice(int32_t index) {
    Voice& control = voice_bank.control_voices[index];
    Voice& working = voice_bank.mix_voices[index];
    const Fixed32 position = voice_position(working);
    const Fixed32 step = voice_step(working);
    working = control;
    // The running position and step belong to the mixer; the replayer's values
    // replace them only when it has set new ones since the last merge.
    if (control.pos_changed == 0)
        store_position(working, position);
    else
        control.pos_changed = 0;
    if (control.step_changed == 0)
        store_step(working, step);
    else
        control.step_changed = 0;
}

void advance_position(Voice& voice) {
    Fixed32 position = voice_position(voice);
    position += voice_step(voice);
    store_position(voice, position);
}

int32_t mono_gain(int32_t volume, int32_t master_volume) {
    return unsigned_gain(static_cast<uint32_t>(volume) * static_cast<uint32_t>(master_volume) * FULL_SCALE);
}

int32_t stereo_gain(int32_t volume, int32_t pan_weight, int32_t master_volume) {
    return unsigned_gain(static_cast<uint32_t>(volume) * static_cast<uint32_t>(pan_weight) *
                         static_cast<uint32_t>(master_volume));
}

// The conversions go block by block through local arrays. Written straight
// from `sums` to `out`, every byte store could (as far as the compiler knows)
// change the sums still to be read, so each sample was loaded, clamped and
// stored on its own; a block copied in and out with memcpy has no such doubt
// and is converted many samples to an instruction. Same bytes either way.
void convert_sums_s16msb(const int32_t* sums, int32_t count, uint8_t* out) {
    int32_t n = 0;
    for (; n + CONVERT_BLOCK <= count; n += CONVERT_BLOCK) {
        std::array<int32_t, CONVERT_BLOCK> block;
        std::memcpy(block.data(), sums + n, sizeof block);
        std::array<uint8_t, 2 * CONVERT_BLOCK> bytes;
        for (int32_t i = 0; i < CONVERT_BLOCK; ++i) s16msb_bytes(block[i], &bytes[2 * i]);
        std::memcpy(out + 2 * n, bytes.data(), sizeof bytes);
    }
    for (; n < count; ++n) s16msb_bytes(sums[n], out + 2 * n);
}

// Clamping to -32768..32767 is exactly what a saturating pack to 16 bits does,
// and x86 stores the words low byte first: eight sums are two loads, one pack
// and one store. Elsewhere, byte by byte.
void convert_sums_s16lsb(const int32_t* sums, int32_t count, uint8_t* out) {
    int32_t n = 0;
#if defined(__SSE2__)
    for (; n + 8 <= count; n += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + n));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + n + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * n), _mm_packs_epi32(low, high));
    }
#endif
    for (; n < count; ++n) {
        const auto sample = static_cast<uint32_t>(limit(sums[n], S16_MIN, S16_MAX));
        out[2 * n] = static_cast<uint8_t>(sample);
        out[2 * n + 1] = static_cast<uint8_t>(sample >> 8);
    }
}

void convert_sums_u8(const int32_t* sums, int32_t count, uint8_t* out) {
    int32_t n = 0;
    for (; n + CONVERT_BLOCK <= count; n += CONVERT_BLOCK) {
        std::array<int32_t, CONVERT_BLOCK> block;
        std::memcpy(block.data(), sums + n, sizeof block);
        std::array<uint8_t, CONVERT_BLOCK> bytes;
        for (int32_t i = 0; i < CONVERT_BLOCK; ++i) bytes[i] = u8_byte(block[i]);
        std::memcpy(out + n, bytes.data(), sizeof bytes);
    }
    for (; n < count; ++n) out[n] = u8_byte(sums[n]);
}

void mix_plain_mono_scalar(Voice& voice, int32_t* sums, int32_t count, int32_t gain) {
    mix_voice_looping_or_not<false, 1>(voice, sums, count, std::array<int32_t, 1>{gain});
}

void mix_mono(uint8_t* out, int32_t count, int32_t sixteen_bit) {
    merge_control_bank();
    int32_t* const sums = voice_bank.mix_buffer.data();
    std::fill_n(sums, std::max(count, 0), 0);
    const PlainMonoLoop plain_loop = mix_plain_mono_loop();
    for (int32_t v = 0; v < voice_bank.voice_count; ++v) {
        Voice& voice = voice_bank.mix_voices[v];
        const std::array<int32_t, 1> gain{mono_gain(voice.volume, voice_bank.master_volume)};
        if (!audible(voice)) continue;
        if (voice_bank.interpolate == 0)
            plain_loop(voice, sums, count, gain[0]);
        else
            mix_voice_looping_or_not<true, 1>(voice, sums, count, gain);
    }
    convert(sums, count, out, sixteen_bit);
}

void mix_stereo(uint8_t* out, int32_t count, int32_t sixteen_bit) {
    merge_control_bank();
    int32_t* const sums = voice_bank.mix_buffer.data();
    const int32_t entries = 2 * std::max(count, 0);
    std::fill_n(sums, entries, 0);
    for (int32_t v = 0; v < voice_bank.voice_count; ++v) {
        Voice& voice = voice_bank.mix_voices[v];
        const std::array<int32_t, 2> gains{
            stereo_gain(voice.volume, PAN_RIGHT - voice.pan, voice_bank.master_volume),
            stereo_gain(voice.volume, voice.pan, voice_bank.master_volume)};
        if (audible(voice)) mix_voice_with_gains<2>(voice, sums, count, gains);
    }
    convert(sums, entries, out, sixteen_bit);
}
