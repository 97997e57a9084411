// The SDL audio output: one channel, 2048-sample buffers, at 22050 Hz unsigned
// 8-bit or 44100 Hz signed 16-bit high byte first, mixed by snd_audio_callback
// on SDL's audio thread. The only sound header that names SDL.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "stream/output.h"

extern const OutputDriver sdl_audio_driver;

extern int32_t sdl_audio_rate;
extern SDL_AudioSpec audio_spec;
extern uint32_t sdl_audio_opened_ms;  // SDL's clock when the device last opened

int32_t sdl_audio_install(int32_t rate);

// How long the driver's close waits for SDL to let the device go.
inline constexpr int32_t SDL_AUDIO_CLOSE_WAIT_MS = 500;

// Whether the last close gave up waiting: SDL's audio thread was still held by
// the sound server. The device is then left as it is, and nothing may use SDL's
// audio again, SDL_Quit included (it would close the device again and wait).
bool sdl_audio_close_cut_short();
// Counts the device as left open without a close tried (see stream/sdl/stream_keeper.h).
void sdl_audio_leave_open();
int32_t sdl_audio_open(int32_t rate);

// SDL's callback: snd_audio_callback, and on the first call of an opened
// device the audio thread's scheduling (stream/sdl/audio_thread.h).
void sdl_audio_callback(void* user_data, uint8_t* stream, int length);
