// The recorded range cut into segments that separate processes can draw.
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
#include <vector>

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
