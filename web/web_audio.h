// The browser's sound output: Emscripten's SDL audio, which plays through Web
// Audio on the page's one thread. It opens 44100 Hz signed 16-bit samples low
// byte first, the only 16-bit order it has; the front mixes high byte first,
// as the native SDL output asks for, so each buffer is turned around after the
// front has mixed it (and published its scope copy, which stays high byte
// first for the oscilloscope).
#pragma once

#include <cstdint>

#include "stream/output_modes.h"

// The front's 44100 Hz mode, in the buffers every output uses.
inline constexpr int32_t WEB_AUDIO_RATE = SND_OUTPUT_MODES[SND_SDL_44100].rate;
inline constexpr int32_t WEB_AUDIO_BUFFER_SAMPLES = SND_BUFFER_SAMPLES;
// The first buffers played are kept as played, for a test to read.
inline constexpr int32_t WEB_AUDIO_LOG_BUFFERS = 8;

// Selects this output for the front, as snd_select_output does for SDL audio
// at 44100 Hz. Without Web Audio it says so on standard error and installs
// the no-sound output, so the song still runs from the timer. Always 1.
int32_t web_select_output();

// 1 when the sound plays, 0 when the no-sound output took over.
int32_t web_audio_playing();

extern "C" {
// The bytes of the first buffers played, low byte first, and how many there are.
const uint8_t* web_audio_log();
int32_t web_audio_log_bytes();
// Audio callbacks run so far.
int32_t web_audio_callbacks();
}
