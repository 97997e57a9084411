#include "tools/modrender/song_watch.h"

#include "replayer/player.h"

void song_watch_begin(SongWatch& watch) {
    watch = SongWatch{};
    watch.prev_position = pt_position.load();
    watch.prev_row = pt_row.load();
    watch.prev_cells = pt_row_cells.load();
}

void song_watch_tick(SongWatch& watch) {
    const int32_t position = pt_position.load();
    const int32_t row = pt_row.load();
    const int32_t tick = pt_tick.load();
    const PatternCell* cells = pt_row_cells.load();
    const uint64_t this_tick = watch.ticks++;

    // A row time that holds the row (row delay) or a frozen song (speed 0)
    // changes nothing; any real row start moves the row, the entry or the cells.
    const bool row_start =
        tick == 0 && (position != watch.prev_position || row != watch.prev_row || cells != watch.prev_cells);
    // The tick engine goes to the next entry when the row passes 63.
    if (row_start && watch.prev_row + 1 > PT_ROWS - 1) {
        int32_t entry = watch.prev_position + 1;
        if (entry >= pt_module.song_length) {
            entry = pt_module.restart;
        }
        const bool known = entry >= 0 && entry < static_cast<int32_t>(watch.visited.size());
        ++watch.entry_starts;
        if (known && watch.visited[static_cast<size_t>(entry)] && !watch.looped) {
            watch.looped = true;
            watch.loop_tick = this_tick;
            watch.loop_entry = entry;
        }
        if (known) {
            watch.visited[static_cast<size_t>(entry)] = true;
        }
        if (!watch.looped) {
            ++watch.entries_played;
        }
        watch.entry = entry;
    }
    watch.prev_position = position;
    watch.prev_row = row;
    watch.prev_cells = cells;
}

void song_watch_run(SongWatch& watch, uint64_t most_ticks) {
    song_watch_begin(watch);
    while (!watch.looped && watch.ticks < most_ticks) {
        pt_playtick();
        song_watch_tick(watch);
    }
}
