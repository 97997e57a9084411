// The recorded range cut into segments that separate processes can draw:
// where the cuts go, how many there are, the rasterizer's threads each
// process gets, and the command line each runs with.
//
// A frame of an order that clears the colour buffer depends on no pixel of
// the frames before it (demo_skip_frame in demo/runtime.h says what it does
// carry, all of it stepped through without drawing), so a segment may start
// at any such frame. Orders 7 and 10 never clear: each of their frames shows
// every frame since the last one that cleared, so they stay inside one
// segment with the frames before them back to that clearing frame.
//
// The cuts balance an estimate of each frame's cost (frames with the glow
// cost several times those without), and are the same wherever they are
// worked out from the same range and song, so that `--segment K/N` in one
// process and the join in another agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/capture/options.h"

struct Segment {
    int64_t first;  // frames, counted from the start of the song
    int64_t last;   // inclusive
};

// The frames first..last, given the song position of each, cut into at most
// `count` segments (fewer when there are too few places to cut). Never empty.
std::vector<Segment> segments_split(int64_t first, const std::vector<int32_t>& positions, int32_t count);

// The estimated cost of drawing and encoding a frame at `position`, in units
// of a frame without the glow.
double segments_frame_cost(int32_t position);

// Rasterizer threads a segment's process gets when the user gives none.
inline constexpr int32_t SEGMENTS_DEFAULT_THREADS = 2;

// The rasterizer's threads a process: LP_NUM_THREADS when it is a whole
// number (at least 1), else SEGMENTS_DEFAULT_THREADS. Read once.
int32_t segments_threads();

// Processes for a capture with --jobs 0: the cores this process may use,
// divided among processes of segments_threads() each, each with an encoder
// beside it.
int32_t segments_default_jobs();

// Segments for `frames` recorded frames drawn by `jobs` processes: fewer than
// about a second of frames each would spend more on starting processes than
// they save; a few a job, so that the last ones to finish are short.
int32_t segments_count(int64_t frames, int32_t jobs);

// The rasterizer's threads of each segment's process, `threads` each on the
// whole: a segment much longer than the others (the one that holds order 7,
// which cannot be cut) would end long after them, so it gets threads in
// proportion, up to half of all the `jobs` processes have.
std::vector<int32_t> segments_thread_shares(const std::vector<Segment>& parts, int32_t threads, int32_t jobs);

// The command line of segment k of `count`'s process (without the program),
// from the options of the whole capture: the same frames and pictures,
// --segment k/count, its pictures into `piece` and its frame hashes into
// `hashes` (when wanted); no sound.
std::vector<std::string> segments_arguments(const CaptureOptions& options, int32_t k, int32_t count,
                                            const std::string& piece, const std::string& hashes);
