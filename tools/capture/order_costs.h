// What a frame of each order costs to record, in CPU milliseconds at 1080p
// (--scale 3 --video-size 1920x1080, the glow in boxes, x264's medium
// preset): the CPU time of every process of a one-process capture of that
// order alone (the capture and llvmpipe's threads, ffmpeg, the X server)
// over its frames. Only the proportions matter: they weigh the frames when
// --jobs cuts the range (segments.h). The dark orders with the glow (0, 18)
// cost little, since the glow's copies are drawn only where they add light;
// order 7 counts the order 6 frame it starts from. docs/capture.md has the
// command that measures them.
#pragma once

#include <array>

#include "demo/scene_table.h"

inline constexpr std::array<double, SCENE_COUNT> CAPTURE_ORDER_COST_MS = {
    107, 399, 118, 492, 129, 471, 416, 357, 427, 385,  // orders 0 to 9
    259, 140, 433, 142, 116, 424, 153, 80,  106,       // orders 10 to 18
};
static_assert(CAPTURE_ORDER_COST_MS.size() == SCENE_COUNT);

// A frame past the scene table (black): as the cheapest order's.
inline constexpr double CAPTURE_BLACK_FRAME_COST_MS = 80;
