// Follows the song tick by tick to tell when it has played once through: the
// first row time that enters an order entry already played (the song looping
// back, by its restart entry or a jump).
//
// It works from the replayer's state after each tick, and reconstructs which
// order entry a new row belongs to from the state before that tick, because a
// jump or break on the new row's first tick already rewrites pt_position and
// pt_row to prepared values.
#pragma once

#include <array>
#include <cstdint>

#include "replayer/module.h"

struct SongWatch {
    uint64_t ticks = 0;          // ticks seen
    int32_t entries_played = 0;  // order entries entered before the song looped back
    int32_t entry_starts = 0;    // order entries entered, loops and all
    int32_t entry = -1;          // the order entry playing
    bool looped = false;         // some row time entered an entry already played
    uint64_t loop_tick = 0;      // index of the tick that started that row
    int32_t loop_entry = -1;
    std::array<bool, 256> visited{};
    int32_t prev_position = 0;
    int32_t prev_row = 0;
    const PatternCell* prev_cells = nullptr;
};

// Starts watching the song that snd_load_module has just made ready.
void song_watch_begin(SongWatch& watch);

// To be run after every tick (from snd_tick_observer).
void song_watch_tick(SongWatch& watch);

// Plays the song that snd_load_module has just made ready tick by tick, with
// nothing mixed, until it loops back or `most_ticks` ticks have run: the
// watch then holds what a render would have seen by that point.
void song_watch_run(SongWatch& watch, uint64_t most_ticks);
