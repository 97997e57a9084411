// The SDL audio output: one channel, 2048-sample buffers, at 22050 Hz unsigned
// 8-bit or 44100 Hz signed 16-bit high byte first, with snd_audio_callback as
// SDL's callback. The only sound header that names SDL.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "stream/output.h"

extern const OutputDriver sdl_audio_driver;

extern int32_t sdl_audio_rate;
extern SDL_AudioSpec audio_spec;

int32_t sdl_audio_install(int32_t rate);
int32_t sdl_audio_open(int32_t rate);
