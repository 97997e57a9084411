// Helpers for the song tests: the song's row timeline as the replayer plays
// it, and a render of the song through modrender read back from its WAV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One row as it played: order entry, row, and the tick it started on.
struct PlayedRow {
    int32_t order;
    int32_t row;
    int64_t tick;
};

// Plays `image` with the replayer (no mixing) until the row time after
// position `stop` (order x 100 + row) has started, or `max_ticks` ticks.
// The last entry is the first row past `stop`. Songs with position jumps
// (B) are not followed: the row is placed in the order entry the replayer
// reports. A row held by a row delay (EE) shows once per row time.
std::vector<PlayedRow> probe_timeline(std::vector<uint8_t> image, int32_t stop, int64_t max_ticks);

// Renders `module_path` with build/modrender into build/tests/NAME.wav and
// returns its 16-bit samples; empty (with a gtest failure) when that fails.
std::vector<int16_t> probe_render(const std::string& module_path, const std::string& name);

// RMS of samples [from, from + count), clipped to the signal's end.
double probe_rms(const std::vector<int16_t>& s, int64_t from, int64_t count);
