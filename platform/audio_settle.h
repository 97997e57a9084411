// How long an audio device must have been open before what is played into it
// is sure to be heard. Under Wine, SDL's Windows output (WASAPI) reaches
// PulseAudio through Wine's winepulse, which counts each period as played
// from the moment the device starts, whether or not its PulseAudio stream is
// ready to take it yet: what is written in the stream's first half second or
// so (longer on a loaded machine) is dropped, so a song started at once loses
// its beginning. Starting the song only once the device has run that long on
// silence loses nothing. Elsewhere a device plays what it gets from the start.
#pragma once

#include <cstdint>

uint32_t plat_audio_settle_ms();
