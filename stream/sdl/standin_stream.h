// The stream's stand-in while no sound server takes it: SDL's timer calls the
// audio callback with a buffer of its own, at the pace the device would ask
// for one, so the song, the oscilloscope and the heard position go on exactly
// as they would with sound. Nothing of it is heard.
//
// A new device takes over from it by itself: the server takes a while to get
// a new stream flowing (PulseAudio asks for the first buffer at once, and for
// the next only some 1.5 s later), so the stand-in plays on through the
// device's first call, which gets silence, and gives way at its second.
#pragma once

#include <cstdint>

// Starts calling snd_audio_callback every `buffer_samples` / `rate` seconds
// on SDL's timer thread. Only while no device's callbacks run (the device
// paused or closed): the stand-in then is the one thread that mixes.
void standin_stream_start(int32_t rate, int32_t buffer_samples, int32_t bytes_per_sample);

// Stops it; when this returns no stand-in callback runs or will run. On the
// thread that started it, or one that has waited for that thread since;
// stopping a stopped stand-in does nothing.
void standin_stream_stop();

// The device's callback asks, first thing: true when it may mix (no stand-in,
// or the stand-in has just given way); false for its first call while the
// stand-in plays, which then plays silence. Takes no lock: at most it waits
// for one stand-in buffer to finish.
bool standin_stream_give_way();

bool standin_stream_running();
