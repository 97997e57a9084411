// 32.32 fixed point for the mixer's play positions and steps: whole bytes in the
// high word, the fraction (units of 2^-32 byte) in the low word.
//
// Holding both halves in one 64-bit word makes advancing a position one add:
// the carry out of the fraction lands in the whole part by itself, and the whole
// part wraps modulo 2^32 like the 32-bit `pos` it stands for. A negative step
// (a negative `step_int`) is its two's-complement word in the high half, so the
// same add moves backwards.
#pragma once

#include <cstdint>

#include "mixer/voice_bank.h"

inline constexpr int FIXED32_FRAC_BITS = 32;

struct Fixed32 {
    uint64_t raw = 0;

    static constexpr Fixed32 from_parts(uint32_t whole, uint32_t frac) {
        return Fixed32{(uint64_t{whole} << FIXED32_FRAC_BITS) | frac};
    }
    constexpr uint32_t whole() const { return static_cast<uint32_t>(raw >> FIXED32_FRAC_BITS); }
    constexpr uint32_t frac() const { return static_cast<uint32_t>(raw); }
    // Same fraction, new whole part: what a loop jump does.
    constexpr Fixed32 with_whole(uint32_t whole) const { return from_parts(whole, frac()); }

    constexpr Fixed32& operator+=(Fixed32 step) {
        raw += step.raw;  // unsigned: wraps modulo 2^64, so `whole` wraps modulo 2^32
        return *this;
    }
};

inline constexpr Fixed32 voice_position(const Voice& voice) {
    return Fixed32::from_parts(voice.pos, voice.frac);
}

inline constexpr Fixed32 voice_step(const Voice& voice) {
    return Fixed32::from_parts(static_cast<uint32_t>(voice.step_int), voice.step_frac);
}

inline constexpr void store_position(Voice& voice, Fixed32 position) {
    voice.pos = position.whole();
    voice.frac = position.frac();
}

inline constexpr void store_step(Voice& voice, Fixed32 step) {
    voice.step_int = static_cast<int32_t>(step.whole());
    voice.step_frac = step.frac();
}
