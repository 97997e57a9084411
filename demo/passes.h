// The three drawing passes of a frame, in the order they run.
#pragma once

#include <cstdint>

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
