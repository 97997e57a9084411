// The WAV file output: a third OutputDriver that sends the stream the front
// mixes into a one-channel WAV file instead of a sound card. Nothing calls it
// from a clock; whoever renders calls wav_output_pump once per buffer, and each
// pump runs the tick schedule on a 2048-sample buffer, exactly as SDL's audio
// callback does, so a file render is sample for sample what the demo plays.
//
// A file gets its header's two lengths when it is closed, by seeking back to
// them; a stream that cannot seek (a pipe, a device, standard output) is told
// its length first, and its header carries it from the start.
//
// Use:
//     snd_select_wav_output("out.wav", 44100);   // 1, or 0 with device_error set
//     snd_load_module(image, size);
//     snd_start(50);                             // no SDL audio, no timer
//     while (...) wav_output_pump();
//     snd_stop();                                // closes the file, header fixed
#pragma once

#include <cstdint>

#include "stream/output.h"
#include "stream/output_modes.h"

inline constexpr int32_t WAV_OUTPUT_BUFFER_SAMPLES = SND_BUFFER_SAMPLES;

// close = finish the file (lengths into the header); reset = voice_bank_reset(rate).
extern const OutputDriver wav_output_driver;

// Creates the file at `path` for 22050 Hz unsigned 8-bit or 44100 Hz signed
// 16-bit samples and installs wav_output_driver and the mixer's operations.
// 0 when the rate is neither or the file cannot be created (device_error says
// why); nothing is installed then.
int32_t wav_output_install(const char* path, int32_t rate);

// For wav_output_install_fd: the length is not known before the end.
inline constexpr int64_t WAV_LENGTH_UNKNOWN = -1;

// The same on `fd`, open for writing, which the output then owns (closed
// with the output, or at once on a failure). With WAV_LENGTH_UNKNOWN it is a
// file: the lengths are filled in at the close by seeking back, so `fd` must
// be able to seek. With a `samples` count from 0 up the header declares that
// many from the start, nothing ever seeks, and the pump writes no sample past
// the count; closing before the count is reached is a failure, since the
// header then promised more than the stream holds.
int32_t wav_output_install_fd(int fd, int32_t rate, int64_t samples);

// Like snd_select_output, with the WAV output at 22050 or 44100 Hz: sets
// snd_output_mode to 1 or 2, installs, empties the registry, resets the voice
// bank to the rate, master volume 64. No pacing: snd_start then starts neither SDL
// audio nor a timer, and snd_start_ms stays 0.
int32_t snd_select_wav_output(const char* path, int32_t rate);
// The same through wav_output_install_fd.
int32_t snd_select_wav_fd(int fd, int32_t rate, int64_t samples);

// Mixes one 2048-sample buffer through the tick schedule, exactly as SDL's
// callback would but with 16-bit samples low byte first, and appends it to the
// file (a stream of a declared length takes only what is left of it). 1, or
// 0 when no file is open or the write failed (device_error says why).
int32_t wav_output_pump();

// The buffer the last pump mixed, in the scope's byte order (16-bit samples
// high byte first, as SDL audio gives them), copied to `to`, which holds at
// least SND_MAX_BUFFER_BYTES; its length in bytes (0 before the first pump).
int32_t wav_output_scope_copy(uint8_t* to);

// Cuts the file being written back to its first `samples` samples (no effect
// when it holds fewer), so a render can end exactly on a tick. 1, or 0 on an
// error (device_error says why); a stream cannot be cut.
int32_t wav_output_truncate(uint32_t samples);

// Samples appended so far to the file being written (or the last one closed).
uint32_t wav_output_samples();

// 1 while every write and the closing of the last file succeeded.
int32_t wav_output_good();
