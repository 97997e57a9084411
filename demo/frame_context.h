// What the drawing passes read besides the frame's plan: the clock, the
// frame's time, the state carried from frame to frame, and the meshes. The
// entry (runtime.h) sets them up; the passes need nothing else of it.
#pragma once

#include <array>
#include <cstdint>

#include "mesh/mesh.h"

// The millisecond clock of every motion and flash: SDL_GetTicks unless
// replaced. It is read afresh at every use, as an unsigned 32-bit value.
extern uint32_t (*demo_clock)();

// The frame clock as a double, read afresh.
double demo_now();

// The frame the demo draws, in pixels: its window's size.
inline constexpr int32_t DEMO_FRAME_WIDTH = 640;
inline constexpr int32_t DEMO_FRAME_HEIGHT = 480;

// How many pixels of the target each of the frame's pixels covers, in each
// direction: 1 for the window. A program that draws into a target K times
// larger (an offscreen framebuffer of K x 640 by K x 480) sets K before
// demo_start; everything measured in pixels (line widths, the trail's
// texture and copy) grows with it, while everything in clip or eye space
// stays as it is.
extern int32_t demo_pixel_scale;

// A stored clock value meaning "no time taken yet".
inline constexpr uint32_t DEMO_NO_TIME = 0xFFFFFFFFu;

// The state carried from frame to frame.
struct DemoFrameState {
    uint32_t flash_start = DEMO_NO_TIME;   // when the running beat flash began
    uint32_t fly_in_start = DEMO_NO_TIME;  // first frame of order 17; never reset
    int32_t quit = 0;                      // Escape presses and the end of the song
};
extern DemoFrameState demo_state;

// The two clocks the passes keep, as a frame at `now` leaves them: a flash
// frame starts the flash unless one runs, any other frame ends it; the first
// frame whose grid flies in starts the fly-in, and nothing resets it. The
// passes call these, and so does a program that steps frames without
// drawing them (demo_skip_frame).
void demo_note_flash(bool flash, uint32_t now, DemoFrameState& state);
void demo_note_fly_in(bool flies_in, uint32_t now, DemoFrameState& state);

// The mesh slots, by the number the scene table uses; loaded at start-up.
inline constexpr int DEMO_MESH_COUNT = 4;
extern std::array<MeshObject, DEMO_MESH_COUNT> demo_meshes;
