// Keeps the SDL audio stream of a PulseAudio server going: when the server
// goes away (killed, or restarted), the song plays on without sound on the
// stand-in stream (stream/sdl/standin_stream.h), and when a server answers
// again the device is opened anew and the sound goes on from where the song
// is. One line on standard error says each: lost, back, or that it will not
// come back (the old device would not close).
//
// It watches from a thread of its own, only when SDL plays through its
// "pulseaudio" driver to a local server (platform/sound_server.h); for any
// other output it does nothing.
#pragma once

#include <cstdint>

// The name the lines on standard error begin with.
extern const char* stream_keeper_program;

// After the device is unpaused: starts watching when there is a server to watch.
void stream_keeper_start(const char* driver);

// Before the device is closed: stops watching and the stand-in, within a
// bounded time. Should the watch be caught in a device's opening, it is
// left to it, and the device counts as left open (sdl_audio_close_cut_short).
void stream_keeper_stop();
