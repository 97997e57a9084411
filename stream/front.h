// The sound front: the module hand-over, start and stop, and the volume, for
// whichever output is installed. Choosing an output is the outputs' own
// business: the live ones (SDL audio, no sound) by stream/sdl/select.h, the WAV file
// by stream/wav_output.h. Each ends its selection with snd_use_installed_output.
//
// Required order: a successful selection, snd_load_module, snd_start, ...,
// snd_stop.
#pragma once

#include <cstddef>
#include <cstdint>

// What starting and stopping playback mean for the installed output, beyond
// the tick schedule: SDL audio unpauses its device, the no-sound output runs
// a tick timer, and a file output has no pacing at all (whoever renders pumps
// it). Installed by the selection with the output; a null entry does nothing.
struct SndPacing {
    uint32_t (*clock_ms)();              // read into snd_start_ms
    void (*start)(int32_t ms_per_tick);  // after the schedule has its tick rate
    void (*stop)();                      // before the output driver's stop and close
};

extern SndPacing snd_pacing;
extern uint32_t snd_start_ms;  // the pacing clock's value at snd_start; 0 without a clock

// The steps every successful selection shares once its output driver is
// installed: the pacing, an empty registry, the driver's reset, master volume
// 64, the driver's start.
void snd_use_installed_output(const SndPacing& pacing);

int32_t snd_load_module(uint8_t* image, size_t size);
void snd_start(int32_t ticks_per_second);
void snd_stop();
int32_t snd_set_volume(double volume);
