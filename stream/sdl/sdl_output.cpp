// The SDL audio output: SDL's audio device opened paused, the stream mixed
// by snd_audio_callback on SDL's audio thread.
#include "stream/sdl/sdl_output.h"

#include "mixer/voice_bank.h"
#include "stream/output_modes.h"
#include "stream/schedule.h"
#include "stream/sdl/audio_thread.h"

namespace {

constexpr Uint16 SDL_AUDIO_BUFFER_SAMPLES = SND_BUFFER_SAMPLES;

void sdl_audio_close() { SDL_CloseAudio(); }
void sdl_audio_idle() {}
void sdl_audio_reset() { voice_bank_reset(sdl_audio_rate); }

// Whether the audio thread of the device open now has asked for its
// scheduling: set by sdl_audio_open before SDL starts the thread, then read
// and written by that thread alone.
bool sdl_audio_thread_asked = false;

}  // namespace

void sdl_audio_callback(void* user_data, uint8_t* stream, int length) {
    if (!sdl_audio_thread_asked) {
        sdl_audio_thread_asked = true;
        sdl_audio_thread_raise();
    }
    snd_audio_callback(user_data, stream, length);
}

// Stop and start have nothing to do here: the front unpauses the device itself
// in snd_start, and SDL_CloseAudio stops the callbacks.
const OutputDriver sdl_audio_driver{
    sdl_audio_close, sdl_audio_idle, sdl_audio_idle, sdl_audio_idle, sdl_audio_reset,
};

int32_t sdl_audio_rate = 44100;
SDL_AudioSpec audio_spec{};
uint32_t sdl_audio_opened_ms = 0;

int32_t sdl_audio_open(int32_t rate) {
    sdl_audio_rate = rate;
    audio_spec = SDL_AudioSpec{};
    audio_spec.freq = rate;
    audio_spec.format = snd_output_mode_near(rate).sixteen_bit != 0 ? AUDIO_S16MSB : AUDIO_U8;
    audio_spec.channels = 1;
    audio_spec.samples = SDL_AUDIO_BUFFER_SAMPLES;
    audio_spec.callback = sdl_audio_callback;
    audio_spec.userdata = nullptr;
    sdl_audio_thread_asked = false;
    // No obtained SDL_AudioSpec: SDL converts to whatever the hardware wants, so the
    // callback always sees exactly the format asked for here.
    if (SDL_OpenAudio(&audio_spec, nullptr) < 0) return 0;
    sdl_audio_opened_ms = SDL_GetTicks();
    return 1;
}

int32_t sdl_audio_install(int32_t rate) {
    if (!sdl_audio_open(rate)) {
        // Leave whatever was installed before (nothing, at start-up) alone.
        device_error = "SDL audio error";
        return 0;
    }
    output_driver = sdl_audio_driver;
    voice_bank_install();
    device_name = "SDL audio";
    return 1;
}
