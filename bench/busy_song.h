// A 32-channel module ("32CH") that keeps every channel busy on every tick:
// each row starts a note with a looping sample on all 32 channels, and the
// effects are the ones with work on the later ticks of a row (arpeggio,
// slides, portamento with glissando, vibrato, tremolo, volume slides,
// retrigger, note delay). It is the heaviest song the replayer and the mixer
// can be given, built in code so the benchmarks need no file.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int BUSY_SONG_CHANNELS = 32;

// The file bytes. pt_takemod converts an image in place, so every load needs
// its own copy of these.
const std::vector<uint8_t>& busy_song_bytes();

// Loads a fresh copy of the song through pt_takemod and pt_init, with the
// mixer's operations installed at 44100 Hz. The image lives until the next
// call. Aborts with a message when the replayer refuses the song, since every
// figure measured after that would be meaningless.
void busy_song_load_replayer();

// The same through the sound front with a WAV output on /dev/null (the
// output is never pumped; the benchmark calls snd_audio_callback itself),
// started at 50 ticks a second.
void busy_song_load_front();
