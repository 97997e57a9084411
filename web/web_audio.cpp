#include "web/web_audio.h"

#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "mixer/voice_bank.h"
#include "stream/front.h"
#include "stream/output.h"
#include "stream/output_modes.h"
#include "stream/schedule.h"
#include "stream/sdl/select.h"

namespace {

constexpr int32_t WEB_AUDIO_BUFFER_BYTES =
    WEB_AUDIO_BUFFER_SAMPLES * SND_OUTPUT_MODES[SND_SDL_44100].bytes_per_sample;

std::array<uint8_t, WEB_AUDIO_LOG_BUFFERS * WEB_AUDIO_BUFFER_BYTES> played{};
int32_t played_bytes = 0;
int32_t callbacks = 0;
int32_t playing = 0;

void keep_played(const uint8_t* stream, int length) {
    const int32_t room = static_cast<int32_t>(played.size()) - played_bytes;
    const int32_t bytes = length < room ? length : room;
    if (bytes <= 0) return;
    std::memcpy(played.data() + played_bytes, stream, static_cast<size_t>(bytes));
    played_bytes += bytes;
}

void web_audio_callback(void* user_data, uint8_t* stream, int length) {
    snd_audio_callback(user_data, stream, length);
    for (int i = 0; i + 1 < length; i += 2) std::swap(stream[i], stream[i + 1]);
    keep_played(stream, length);
    ++callbacks;
}

void web_audio_close() { SDL_CloseAudio(); }
void web_audio_idle() {}
void web_audio_reset() { voice_bank_reset(WEB_AUDIO_RATE); }

// Stop and start have nothing to do, as with the native SDL output: the
// pacing unpauses the device, and SDL_CloseAudio ends the callbacks.
constexpr OutputDriver web_audio_driver{
    .close = web_audio_close,
    .stop = web_audio_idle,
    .start = web_audio_idle,
    .spare = web_audio_idle,
    .reset = web_audio_reset,
};

uint32_t web_clock_ms() { return SDL_GetTicks(); }
void web_audio_unpause(int32_t /*ms_per_tick*/) { SDL_PauseAudio(0); }
constexpr SndPacing web_audio_pacing{web_clock_ms, web_audio_unpause, nullptr};

int32_t web_audio_open() {
    SDL_AudioSpec wanted{};
    wanted.freq = WEB_AUDIO_RATE;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 1;
    wanted.samples = WEB_AUDIO_BUFFER_SAMPLES;
    wanted.callback = web_audio_callback;
    wanted.userdata = nullptr;
    return SDL_OpenAudio(&wanted, nullptr) >= 0 ? 1 : 0;
}

}  // namespace

int32_t web_select_output() {
    if (web_audio_open() == 0) {
        std::fputs("glimmerfall: this browser has no Web Audio; playing without sound\n", stderr);
        return snd_select_silent_output();
    }
    // The front mixes the 44100 Hz mode, 16-bit high byte first.
    snd_output_mode = SND_SDL_44100;
    output_driver = web_audio_driver;
    voice_bank_install();
    device_name = "SDL audio";
    snd_use_installed_output(web_audio_pacing);
    playing = 1;
    return 1;
}

int32_t web_audio_playing() { return playing; }

const uint8_t* web_audio_log() { return played.data(); }
int32_t web_audio_log_bytes() { return played_bytes; }
int32_t web_audio_callbacks() { return callbacks; }
