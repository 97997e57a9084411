// Output drivers: where the mixed stream goes. Installing one fills the five
// `output_driver` pointers and installs the mixer's SoundDevice operations.
#pragma once

#include <SDL.h>

#include <cstdint>

struct OutputDriver {
    void (*close)();
    void (*stop)();
    void (*start)();
    void (*spare)();
    void (*reset)();
};

extern OutputDriver output_driver;  // installed operations; null until one is installed
extern const OutputDriver sdl_audio_driver;

extern int32_t sdl_audio_rate;
extern SDL_AudioSpec audio_spec;
extern const char* device_name;   // names the installed output
extern const char* device_error;  // text of the last output failure

int32_t sdl_audio_install(int32_t rate);
int32_t sdl_audio_open(int32_t rate);
int32_t nosound_install();
