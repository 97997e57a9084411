// A virtual run: the song played frame by frame on a virtual clock, for a
// program that draws the demo's frames at its own pace (glimmerfall-capture,
// the page's still-frame mode). Frame k happens at k / fps seconds
// (stream/frame_schedule.h). Before it is drawn, every 2048-sample buffer that
// starts by then is mixed through the WAV output, so the oscilloscope's last
// buffer is the one playing then; and the frame shows the song position of
// the tick playing then, from a record of every tick's position. Picture and
// sound therefore meet exactly, however long the run, and nothing depends on
// how fast the frames are drawn.
//
// Use (one run a process):
//     virtual_run_prepare(fps, "song.wav");   // or "/dev/null": the sound goes nowhere
//     demo_clock = virtual_run_clock_ms;      // the frames' clock
//     ... virtual_run_select_output as the output selection, the song loaded, snd_start(50)
//     for (k = first; ...; ++k) virtual_run_frame(k, &heard), then draw at heard.position
//     virtual_run_mix_until(frame_first_sample(last + 1, fps));
//     snd_stop();                             // closes the WAV file
//
// Frames may be skipped: virtual_run_frame(k) mixes everything due by frame k
// whatever frame came before, so a run may start drawing at any frame of the
// song. It mixes the sound up to there first (the song cannot be entered in
// the middle); what the demo's frames carry from one to the next (a beat
// flash's start, the fly-in's) is the caller's to step through.
#pragma once

#include <cstdint>

#include "stream/frame_schedule.h"

// What frame k hears: the tick playing at its moment and the song position
// after that tick.
struct VirtualFrame {
    int64_t tick;
    int32_t position;
};

// Forgets any earlier run and readies one at `fps` whose sound goes to the
// WAV file at `wav_path`, created by virtual_run_select_output. The clock
// reads 0 until the first frame.
void virtual_run_prepare(FrameRate fps, const char* wav_path);

// The output selection of a run (the demo's DemoOptions::select_output): the
// WAV output at VIRTUAL_RATE into the prepared file, and the tick record hung
// on the schedule. 1, or 0 with device_error set.
int32_t virtual_run_select_output();

// The run's clock, in milliseconds: the moment of the frame last stepped to.
uint32_t virtual_run_clock_ms();

// What the frame last stepped to hears; before the first, tick 0 at
// SND_POSITION_BEFORE_START.
VirtualFrame virtual_run_heard();

// The oscilloscope's samples of the frame last stepped to: the last buffer
// mixed by its moment, 16-bit samples high byte first, with their length in
// `bytes`; null (and 0) before the first buffer. They are copied out of the
// WAV output when a frame first asks for that buffer, so the buffers that no
// frame draws cost nothing, and stay until the next step.
const uint8_t* virtual_run_scope(int32_t* bytes);

// Steps to frame k, which must not be earlier than the frame before: the
// clock moves to its moment and every buffer that starts by then is mixed.
// False when a buffer cannot be written (device_error says why).
bool virtual_run_frame(int64_t frame, VirtualFrame* heard);

// Mixes on until at least `samples` samples of the song are mixed (a whole
// buffer at a time). False when a buffer cannot be written.
bool virtual_run_mix_until(int64_t samples);
