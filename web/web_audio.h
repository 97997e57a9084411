// The browser's sound output: the page's own queue of Web Audio buffers, on
// the page's one thread. Each 2048-sample buffer the front mixes (44100 Hz,
// 16-bit high byte first, as the native SDL output asks for) is turned into
// an AudioBuffer and started exactly where the one before it ends, so the
// sound has no seams; the queue is kept WEB_AUDIO_AHEAD_BUFFERS deep from
// every turn of the frame loop and from a timer, so that a frame that takes
// long does not let it run dry. At the end the buffers not yet played are
// stopped at once.
//
// Why not Emscripten's SDL audio: it keeps only a few buffers queued, and
// whenever it comes late it starts the next buffer 50 ms after the present,
// leaving a gap; and it cannot take back the buffers it queued, so a deeper
// queue would go on playing after the end.
//
// Each buffer's start is known on the audio context's clock, and the context
// says when its clock is heard (getOutputTimestamp, else its output latency),
// so the heard-position record learns with each buffer when it will be heard.
#pragma once

#include <cstdint>

#include "stream/output_modes.h"

// The front's 44100 Hz mode, in the buffers every output uses.
inline constexpr int32_t WEB_AUDIO_RATE = SND_OUTPUT_MODES[SND_SDL_44100].rate;
inline constexpr int32_t WEB_AUDIO_BUFFER_SAMPLES = SND_BUFFER_SAMPLES;
// Buffers kept queued ahead of the one playing: about 1.1 s, longer than the
// page's one thread stays away in its slowest scenes on a loaded machine, so
// that the queue does not run dry while a frame is drawn.
inline constexpr int32_t WEB_AUDIO_AHEAD_BUFFERS = 24;
// The first buffers played are kept as played, for a test to read: a minute
// of them and a little more (5.3 MB).
inline constexpr int32_t WEB_AUDIO_LOG_BUFFERS = 1300;

// Selects this output for the front, as snd_select_output does for SDL audio
// at 44100 Hz. Without Web Audio it says so on standard error and installs
// the no-sound output, so the song still runs from the timer. Always 1.
int32_t web_select_output();

// 1 when the sound plays, 0 when the no-sound output took over.
int32_t web_audio_playing();

// Mixes and queues buffers until the queue is full again; the frame loop
// calls it every turn (a timer does too).
void web_audio_fill();

// Forgets the buffers kept and the counts, before another run.
void web_audio_forget();

extern "C" {
// The bytes of the first buffers played, low byte first, and how many there are.
const uint8_t* web_audio_log();
int32_t web_audio_log_bytes();
// Audio callbacks run so far.
int32_t web_audio_callbacks();
// Times the queue ran dry (a buffer came after the one before had ended).
int32_t web_audio_gaps();
}
