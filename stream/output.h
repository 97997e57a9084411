// Output drivers: where the mixed stream goes. Installing one fills the five
// `output_driver` pointers and installs the voice bank's operations.
// The drivers are the no-sound output (here), SDL audio (stream/sdl/sdl_output.h)
// and the WAV file (stream/wav_output.h).
#pragma once

#include <cstdint>

struct OutputDriver {
    void (*close)();
    void (*stop)();
    void (*start)();
    void (*spare)();
    void (*reset)();
};

extern OutputDriver output_driver;  // installed operations; null until one is installed

extern const char* device_name;   // names the installed output
extern const char* device_error;  // text of the last output failure

int32_t nosound_install();
