// The reference voice loop: one working voice played for `count` output
// samples (mono) or frames (stereo) and added into the sums, as a template
// over its three choices: interpolating or plain, one channel or two, a
// looping sample or a one-shot. Every build of a loop (mix_scalar.cpp, and the
// vector loops for the samples around a loop or sample end) instantiates it
// here or through shuffle_window.h, so none calls into another's file.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "mixer/fixed32.h"
#include "mixer/voice_bank.h"

namespace voice_loop_detail {

inline constexpr int WEIGHT_SHIFT = 26;      // top 6 bits of the fraction: 0..63
inline constexpr int32_t WEIGHT_TOTAL = 63;  // quirk: the two weights add up to 63, not 64
inline constexpr int WEIGHTED_SHIFT = 6;

// Products and sums wrap as 32-bit two's-complement words. With the volumes the
// replayer gives nothing comes near the limit; with absurd ones (negative
// volumes give huge unsigned gains) the stream is noise, but defined noise.
constexpr int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t wrap_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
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

}  // namespace voice_loop_detail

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

// The same for the plain (not interpolating) loops, as the voice's loop flag
// picks: where the vector builds hand a voice back to the reference loop.
inline int64_t last_unguarded_position(const Voice& voice) {
    return voice.loop != 0 ? last_plain_position<false, true>(voice)
                           : last_plain_position<false, false>(voice);
}

// The last 32.32 position whose whole part is `whole`.
constexpr uint64_t end_of_byte(uint64_t whole) { return whole << 32 | 0xFFFFFFFFu; }

// One working voice, `count` output samples (Channels 1) or frames (Channels 2),
// added into `sums`. The position and step live in locals for the whole call:
// the same 64-bit add as advance_position, without a store per sample.
//
// Per sample there is one comparison, against last_plain_position. Past it,
// which happens about once per pass through the sample, the slow path applies
// the boundary rule and reads through the guard; below it the reads are known
// to be inside the sample and go straight to the bytes. Looping is fixed for
// the call, so it is a template flag like the others.
//
// Store: the products replace the sums instead of being added to them, for
// the first voice a mixing call plays, whose sums need no clearing then.
template <bool Interpolating, int Channels, bool Looping, bool Store = false>
void mix_voice(Voice& voice, int32_t* sums, int32_t count, const std::array<int32_t, Channels>& gain_of) {
    using namespace voice_loop_detail;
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
        for (int c = 0; c < Channels; ++c) {
            int32_t product = 0;
            if constexpr (Interpolating) {
                const auto w = static_cast<int32_t>(position.frac() >> WEIGHT_SHIFT);
                const int32_t next = wrap_mul(wrap_mul(s1, gains[c]), w) >> WEIGHTED_SHIFT;
                const int32_t here = wrap_mul(wrap_mul(s0, gains[c]), WEIGHT_TOTAL - w) >> WEIGHTED_SHIFT;
                product = wrap_add(next, here);
            } else {
                product = wrap_mul(s0, gains[c]);
            }
            out[c] = Store ? product : wrap_add(out[c], product);
        }
    }

    store_position(voice, position);
    store_step(voice, step);
}

// The same, with the looping flag read from the voice.
template <bool Interpolating, int Channels, bool Store = false>
void mix_voice_looping_or_not(Voice& voice, int32_t* sums, int32_t count,
                              const std::array<int32_t, Channels>& gains) {
    if (voice.loop != 0)
        mix_voice<Interpolating, Channels, true, Store>(voice, sums, count, gains);
    else
        mix_voice<Interpolating, Channels, false, Store>(voice, sums, count, gains);
}
