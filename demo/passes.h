// The three drawing passes of a frame, in the order they run.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "demo/frame_context.h"
#include "demo/timeline.h"
#include "stream/frame_sound.h"

// Clear colour (beat flash), clear, depth test, identity matrices, and the
// oscilloscope of the frame's samples (none when they are null). Leaves the
// modelview matrix current.
void background_pass(const FramePlan& plan, DemoFrameState& state, const FrameSound& sound);

// Perspective camera, then the lone mesh, the solo mesh and the 5 x 5 grid.
void mesh_passes(const FramePlan& plan, DemoFrameState& state);

// The trail texture, created once: 1024 x 512 RGBA, storage only.
uint32_t trail_create_texture();

// Copies the frame into `texture` and adds 15 copies back, each 2% larger.
// A level of 0 skips the pass. Every GL setting is restored except the
// projection matrix, which the next frame reloads.
void trail_pass(float level, uint32_t texture);

inline constexpr int TRAIL_COPIES = 15;
inline constexpr float TRAIL_GROWTH = 1.02f;  // each copy's size over the one before

// A rectangle of the frame in pixels, from the bottom left, as glScissor takes it.
struct TrailRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// For each copy, the rectangles outside which it adds nothing; none: it adds
// nothing anywhere.
using TrailRegions = std::array<std::vector<TrailRect>, TRAIL_COPIES>;

// For each copy, the one rectangle it is drawn within (a scissor box); an
// empty one (no width or height): it adds nothing anywhere.
using TrailBoxes = std::array<TrailRect, TRAIL_COPIES>;

// Where the copies may change a pixel, worked out by a program that draws
// many large frames (the capture): called after the frame is copied into the
// texture, with the frame's size, while it can still be read back. It fills
// `boxes`, or returns false to have every copy drawn whole. A copy adds its
// texels times the level to the frame, clamped: outside its box it must add
// nothing that shows (black texels, or pixels already white). Every copy is
// still drawn once, the same polygon, only under a scissor: the same draws
// in the same order as without one, which is what keeps the frames' bytes
// (split into several scissored draws a copy covers the same pixels, but
// llvmpipe's frames then come to differ, now and then, by one level in a
// channel, many frames later). Null, as in the demo itself: every copy whole.
extern bool (*trail_clip)(int32_t width, int32_t height, TrailBoxes* boxes);
