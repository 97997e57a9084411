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
// The cuts balance an estimate of each frame's cost (its order's, measured:
// order_costs.h), and are the same wherever they are
// worked out from the same range and song, so that `--segment K/N` in one
// process and the join in another agree.
//
// --jobs cuts the range finer than it has processes and gives each process a
// run of consecutive segments, a piece: long ones first, then shorter and
// shorter, so that the last to finish are short and the cores stay busy to
// the end.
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

// The estimated cost of drawing and encoding a frame at `position`, in CPU
// milliseconds at 1080p (order_costs.h).
double segments_frame_cost(int32_t position);

// The estimated cost of each segment.
std::vector<double> segments_costs(const std::vector<Segment>& parts, int64_t first,
                                   const std::vector<int32_t>& positions);

// Segments first..last (counted from 0) made by one process, as one piece.
struct SegmentRun {
    int32_t first;
    int32_t last;  // inclusive
};

// The segments, given their estimated costs in order, grouped into pieces
// for `jobs` processes: in rounds of `jobs` pieces, each piece of a round
// about half of what is left divided among the processes, down to single
// segments. In song order, so the long pieces come first.
std::vector<SegmentRun> segments_pieces(const std::vector<double>& costs, int32_t jobs);

// Rasterizer threads a segment's process gets when the user gives none.
// quirk: one thread a process and a process a core (other cuts, other
// threads) spent a few per cent less CPU time, but 2 of the demo's 8757
// frames at --scale 3 (1885 and 7553) then differed from those one process
// draws from the song's start, for a reason inside Mesa not pinned down; the
// default's frames are the ones checked frame for frame.
inline constexpr int32_t SEGMENTS_DEFAULT_THREADS = 2;

// The rasterizer's threads a process: LP_NUM_THREADS when it is a whole
// number (at least 1), else SEGMENTS_DEFAULT_THREADS. Read once.
int32_t segments_threads();

// The cores this process may use.
int32_t segments_cores();

// Processes for a capture with --jobs 0: the cores this process may use,
// divided among processes of segments_threads() each, each with an encoder
// beside it.
int32_t segments_default_jobs();

// Segments for `frames` recorded frames drawn by `jobs` processes: fewer than
// about a second of frames each would spend more on starting processes than
// they save; enough a job that the last pieces (segments_pieces) are short.
int32_t segments_count(int64_t frames, int32_t jobs);

// The rasterizer's (and the encoder's) threads of each piece's process,
// `threads` each on the whole: a piece much costlier than those of the first
// round (the one that holds order 7, which cannot be cut) would end long
// after them, so it gets threads in proportion, up to half of all the `jobs`
// processes have.
std::vector<int32_t> segments_thread_shares(const std::vector<double>& costs, int32_t threads, int32_t jobs);

// "K/N" for a single segment, "K-L/N" for a run, counted from 1.
std::string segments_text(SegmentRun run, int32_t count);

// The command line of the process that makes segments run.first + 1 to
// run.last + 1 of `count` (without the program), from the options of the
// whole capture: the same frames and pictures, --segment K/N or K-L/N, its
// pictures into `piece` and its frame hashes into `hashes` (when wanted); no
// sound.
std::vector<std::string> segments_arguments(const CaptureOptions& options, SegmentRun run, int32_t count,
                                            const std::string& piece, const std::string& hashes);
