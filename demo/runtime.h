// Glimmerfall's runtime: start-up, one frame, stop.
//
// The program itself is
//
//     DemoOptions options;
//     options.windowed = demo_windowed(argc, argv);
//     return demo_run(options);
//
// and demo_run is nothing but
//
//     if (!demo_start(options)) return 1;
//     demo_wait_first_row();
//     while (demo_frame(FrameSource::HEARD) == 0) {}
//     demo_stop();
//     return 0;
//
// A program that drives the same frames at its own pace (a capture tool, say)
// does the same with three changes: it points `demo_clock` at a clock of its
// own before demo_start, gives `options.select_output` a function that
// installs its output, and feeds the audio itself instead of
// demo_wait_first_row (stream/virtual_run.h does all three). To read a frame
// before it is swapped it may call the pieces of demo_frame itself:
// demo_drain_events, demo_draw_frame, then its read-back, then
// demo_finish_frame.
//
// Everything runs on the thread that called demo_start, which owns the GL
// context. Nothing is freed before the process ends.
#pragma once

#include <cstdint>

#include "demo/frame_context.h"
#include "stream/frame_sound.h"

// The default output choice: pushes "2" and a newline back onto standard
// input for the sound front to read (SDL audio at 44100 Hz). If the audio
// device cannot be opened it says so on standard error and installs the
// no-sound output, so the song still runs from a timer. Always 1.
int32_t demo_select_stdin_output();

struct DemoOptions {
    bool windowed = false;  // 640 x 480 window instead of full screen
    // Installs the sound output; 1 on success. A result of 0 ends start-up
    // with status 1, so a replacement must print its own one-line reason.
    int32_t (*select_output)() = demo_select_stdin_output;
    // The module file, looked up by this name as the meshes are (demo/data_files.h);
    // a tool may play another song.
    const char* module_path = "tavrel2.mod";
    // The name the messages on standard error begin with.
    const char* program = "glimmerfall";
    // SDL turns SIGINT and SIGTERM into quit events, which the demo ignores;
    // true gives both their default action back so that they end it. A
    // program that handles them itself installs its handlers first and says false.
    bool default_signals = true;
};

// Start-up: SDL, the module "tavrel2.mod", the output, the display, the
// meshes, the trail texture, and playback at 50 ticks a second. On a failure
// it prints one line on standard error, shuts SDL down and returns 0.
int32_t demo_start(const DemoOptions& options);

// Polls the song position, with no pause, until the first row plays, or
// until Escape (the events are drained meanwhile; the press counts toward
// quitting as at a frame).
void demo_wait_first_row();

// Whether the first row has played: the test demo_wait_first_row polls. A
// loop driven from outside (a browser's frame callback, where the audio runs
// on the same thread and a busy wait would never end) asks it once a turn.
bool demo_first_row_played();

// One whole frame: drain the events, draw the position and samples `source`
// gives (stream/frame_sound.h), swap. The live demo's frames hear the sound
// that is heard now (FrameSource::HEARD). Returns the quit counter: non-zero
// means this was the last frame.
int32_t demo_frame(FrameSource source);

// The pieces of demo_frame, in its order.
void demo_drain_events();                       // Escape presses count toward quitting
int32_t demo_draw_frame(FrameSource source);    // background, meshes and trail; the P drawn
void demo_draw_sound(const FrameSound& sound);  // the same for a position and samples given
int32_t demo_finish_frame(int32_t position);    // swap; past the last position, count the end

// A frame stepped through without drawing it, for a program that starts
// drawing later in the song (a segment of a capture): the state the frame
// would leave for the next one is left exactly so, and nothing is drawn.
// What a frame carries to the next is: the flash start and the fly-in start
// (demo_note_flash, demo_note_fly_in); the colour buffer, which only orders
// that never clear it show (so a run may start drawing only at a frame that
// clears); and of the GL state, face culling, which a filled scope leaves
// on, and light 0, which every lit mesh leaves on (both are set again
// wherever they matter, but are left as the frame leaves them all the same).
// Everything else is set afresh every frame or restored by the passes
// themselves (the trail texture is filled before it is read; the projection
// is reloaded; the scope sets its own line width and colour, and the
// current colour it leaves, white, is GL's first). The P of the frame.
int32_t demo_skip_frame(FrameSource source);
void demo_skip_sound(const FrameSound& sound);  // the same for a position and samples given

// Stops the sound and shuts SDL down.
void demo_stop();

int demo_run(const DemoOptions& options);

// Start-up pieces, for callers (tests) that bring up only a display.
int32_t demo_open_display(bool windowed);  // mode, hidden cursor, caption; 0 on failure
void demo_load_meshes();                   // missing or refused files are named and left out
void demo_create_trail_texture();
void demo_reset_frame_state();
