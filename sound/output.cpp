// The two built-in outputs: SDL audio (one channel, 22050 Hz unsigned 8-bit or
// 44100 Hz signed 16-bit high byte first) and no sound at all. Both install the
// same software mixer; they differ only in where the mixed stream goes.
#include "sound/output.h"

#include "sound/device.h"
#include "sound/front.h"

namespace {

constexpr int32_t SDL_AUDIO_SIXTEEN_BIT_FROM = 44100;  // rates below mix 8-bit
constexpr Uint16 SDL_AUDIO_BUFFER_SAMPLES = 2048;

void sdl_audio_close() { SDL_CloseAudio(); }
void sdl_audio_idle() {}
void sdl_audio_reset() { device_reset(sdl_audio_rate); }

void nosound_reset() {}
void nosound_idle() {}

// The no-sound output: nothing to open, start, stop or close. Its reset does
// nothing on purpose: the device keeps its start values (mix_rate 44100) and
// the replayer drives voices that are never mixed.
constexpr OutputDriver nosound_driver{
    .close = nosound_idle,
    .stop = nosound_idle,
    .start = nosound_idle,
    .spare = nosound_idle,
    .reset = nosound_reset,
};

}  // namespace

OutputDriver output_driver{};

// Stop and start have nothing to do here: the front unpauses the device itself
// in snd_start, and SDL_CloseAudio stops the callbacks.
const OutputDriver sdl_audio_driver{
    sdl_audio_close, sdl_audio_idle, sdl_audio_idle, sdl_audio_idle, sdl_audio_reset,
};

int32_t sdl_audio_rate = 44100;
SDL_AudioSpec audio_spec{};
const char* device_name = "";
const char* device_error = "";

int32_t sdl_audio_open(int32_t rate) {
    sdl_audio_rate = rate;
    audio_spec = SDL_AudioSpec{};
    audio_spec.freq = rate;
    audio_spec.format = rate >= SDL_AUDIO_SIXTEEN_BIT_FROM ? AUDIO_S16MSB : AUDIO_U8;
    audio_spec.channels = 1;
    audio_spec.samples = SDL_AUDIO_BUFFER_SAMPLES;
    audio_spec.callback = snd_audio_callback;
    audio_spec.userdata = nullptr;
    // No obtained SDL_AudioSpec: SDL converts to whatever the hardware wants, so the
    // callback always sees exactly the format asked for here.
    return SDL_OpenAudio(&audio_spec, nullptr) >= 0 ? 1 : 0;
}

int32_t sdl_audio_install(int32_t rate) {
    if (!sdl_audio_open(rate)) {
        // Leave whatever was installed before (nothing, at start-up) alone.
        device_error = "SDL audio error";
        return 0;
    }
    output_driver = sdl_audio_driver;
    device_install();
    device_name = "SDL audio";
    return 1;
}

int32_t nosound_install() {
    output_driver = nosound_driver;
    device_install();
    device_name = "Super Vorn NoSound Device 2.0c";
    return 1;
}
