// The tick engine: pt_init once after a successful pt_takemod, then one
// pt_playtick per tick (50 a second here), driving voice c from channel c.
//
// The words marked atomic are read by other threads while ticks run; they are
// written whole and read with memory_order_relaxed, and readers tolerate values
// of two neighbouring ticks.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "replayer/module.h"

struct ChannelState {
    std::atomic<int32_t> sample;  // current sample number, read by the sound front
    int32_t note;
    int32_t finetune;
    int32_t period;
    int32_t target_period;
    int32_t porta_speed;
    int32_t glissando;
    int32_t volume;
    int32_t vibrato_pos, vibrato_speed, vibrato_depth;
    int32_t tremolo_pos, tremolo_speed, tremolo_depth;
    int32_t loop_row, loop_count;
    int32_t row_delay;
};

extern std::atomic<int32_t> pt_position;              // order index playing
extern std::atomic<int32_t> pt_row;                   // row in its pattern
extern std::atomic<int32_t> pt_tick;                  // tick within the row
extern std::atomic<int32_t> pt_channel_count;         // set by pt_takemod
extern std::atomic<const PatternCell*> pt_row_cells;  // channel 0's cell of the row playing
extern int32_t pt_speed;
extern int32_t pt_break_row;
extern const int16_t* pt_vibrato_wave;
extern const int16_t* pt_tremolo_wave;
extern std::array<ChannelState, PT_MAX_CHANNELS> pt_channels;
extern std::array<uint8_t, PT_MAX_CHANNELS> pt_default_pan;

void pt_init();
void pt_playtick();
