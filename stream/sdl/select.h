// The live outputs: the output choice read from standard input, SDL audio or
// no sound, and SDL's clock and timer that pace them. Links SDL.
#pragma once

#include <cstdint>

#include "stream/front.h"

// Prints an empty line, reads one word from stdin and installs what its first
// character names: "0" no sound, "1" SDL audio at 22050 Hz, "2" at 44100 Hz.
// 1 on success; 0 on another character, no word, or a failed open.
int32_t snd_select_output();

// The no-sound output, installed without asking: what the choice "0" gives.
int32_t snd_select_silent_output();

// Whole ticks since snd_start by SDL's clock; valid after snd_start.
uint32_t snd_elapsed_ticks();
