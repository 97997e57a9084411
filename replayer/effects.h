// Effect commands, called by the tick engine for each channel after it has
// selected the channel's voice: the first-tick action on a row's first tick
// (after the sample and note steps), the later-tick action on its other ticks.
#pragma once

#include <atomic>
#include <cstdint>

#include "replayer/module.h"
#include "replayer/player.h"

inline constexpr uint8_t PT_EFFECT_PORTAMENTO = 0x3;
inline constexpr uint8_t PT_EFFECT_PORTAMENTO_SLIDE = 0x5;
inline constexpr uint8_t PT_EFFECT_PAN = 0x8;
inline constexpr uint8_t PT_EFFECT_OFFSET = 0x9;
inline constexpr uint8_t PT_EFFECT_VOLUME = 0xC;
inline constexpr uint8_t PT_EFFECT_EXTENDED = 0xE;
inline constexpr int PT_KEY_NOTE_DELAY = 0xED;

// 0x0..0xF, or 0xE0..0xEF for effect 14 with its parameter's high digit.
inline int pt_effect_key(const PatternCell& cell) {
    return cell.effect == PT_EFFECT_EXTENDED ? 0xE0 | cell.param >> 4 : cell.effect;
}

void pt_first_tick_effect(int channel, const PatternCell& cell);
void pt_later_tick_effect(int channel, const PatternCell& cell);

// The words other threads read are written whole; no ordering is needed.
inline int32_t pt_load(const std::atomic<int32_t>& word) { return word.load(std::memory_order_relaxed); }
inline void pt_store(std::atomic<int32_t>& word, int32_t value) {
    word.store(value, std::memory_order_relaxed);
}
