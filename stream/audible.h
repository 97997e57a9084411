// What is heard now, as opposed to what was mixed last. The audio callback
// fills a buffer that plays only after the ones queued before it, so the song
// position and the last buffer lead the sound by up to a buffer and more. Here
// the audio thread publishes, with each buffer, when it was called and at
// which sample each of its ticks begins; the frame loop asks which position,
// and which samples, are audible at its own moment.
//
// The audio thread's side (snd_audible_begin_buffer, snd_audible_tick,
// snd_audible_end_buffer) takes no lock and allocates nothing; every shared
// value is an atomic, and the reader checks that what it copied was not
// overwritten meanwhile.
#pragma once

#include <cstdint>

// Microseconds on the steady clock that both sides read.
int64_t snd_now_us();

// The estimated time from the start of a callback to the first of its samples
// being heard: what the audio driver keeps queued before it (three quarters
// of a buffer for SDL's "pulseaudio", half for "wasapi", a whole one for
// others) plus
// GLIMMERFALL_AUDIO_LATENCY_MS, read by snd_audible_estimate.
extern int64_t snd_audible_latency_us;

// Main thread, before playback: forgets what was published, for a stream of
// `rate` samples a second, and estimates the latency of a whole buffer.
inline constexpr int32_t SND_AUDIBLE_DEFAULT_RATE = 44100;
void snd_audible_reset(int32_t rate);
// Main thread, after the reset and before the stream starts: the latency for
// the buffer length and driver name (null: unknown) the stream was opened with.
void snd_audible_estimate(int32_t buffer_samples, const char* driver);

// Audio thread, in the callback: its start, each tick's first sample within
// the buffer and the position that tick set, then the mixed bytes.
void snd_audible_begin_buffer();
void snd_audible_tick(int32_t sample_in_buffer, int32_t position);
void snd_audible_end_buffer(const uint8_t* stream, int32_t samples, int32_t bytes_per_sample);

// What the frame at `now_us` should show.
inline constexpr int32_t SND_AUDIBLE_SCOPE_BYTES = 4096;
struct SndAudible {
    int32_t position;                        // order x 100 + row of the tick heard
    int32_t scope_bytes;                     // bytes in scope, as snd_scope_bytes
    uint8_t scope[SND_AUDIBLE_SCOPE_BYTES];  // the buffer's worth of samples heard from now on
};
// 1 with `out` filled; 0 when no audio buffer was published (no sound, or not
// started yet): the caller then falls back to snd_position and the last buffer.
int32_t snd_audible(int64_t now_us, SndAudible* out);
