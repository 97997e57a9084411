// The SDL audio output: SDL's audio device opened paused, the stream mixed
// by snd_audio_callback on SDL's audio thread.
#include "stream/sdl/sdl_output.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "mixer/voice_bank.h"
#include "stream/output_modes.h"
#include "stream/schedule.h"
#include "stream/sdl/audio_thread.h"
#include "stream/sdl/standin_stream.h"

namespace {

constexpr Uint16 SDL_AUDIO_BUFFER_SAMPLES = SND_BUFFER_SAMPLES;
constexpr uint8_t U8_SILENCE = 0x80;

// Written by whichever thread closes or opens (the main thread, or the
// stream's keeper while the main thread waits for it), read by both.
std::atomic<bool> sdl_audio_is_open{false};
std::atomic<bool> sdl_audio_left_open{false};

// mend: SDL_CloseAudio joins SDL's audio thread, and that thread may wait on
// the sound server with no time limit: a suspended sink asks for nothing, and
// the close would wait until it resumes, perhaps for ever. The close runs on a
// thread of its own instead, waited for SDL_AUDIO_CLOSE_WAIT_MS at most; past
// that it is left to end, or not, with the process. SDL's audio is then never
// touched again.
void sdl_audio_close() {
    if (sdl_audio_left_open || !sdl_audio_is_open) return;
    sdl_audio_is_open = false;
    std::packaged_task<void()> close(SDL_CloseAudio);
    std::future<void> closed = close.get_future();
    std::thread(std::move(close)).detach();
    const auto wait = std::chrono::milliseconds(SDL_AUDIO_CLOSE_WAIT_MS);
    sdl_audio_left_open = closed.wait_for(wait) != std::future_status::ready;
}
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
    // After a rejoin the stand-in plays on until the new stream flows.
    if (!standin_stream_give_way()) {
        const OutputMode* mode = snd_output_mode_row(snd_output_mode);
        std::memset(stream, mode != nullptr && mode->sixteen_bit == 0 ? U8_SILENCE : 0, static_cast<size_t>(length));
        return;
    }
    snd_audio_callback(user_data, stream, length);
}

// Stop and start have nothing to do here: the front unpauses the device itself
// in snd_start, and SDL_CloseAudio stops the callbacks.
const OutputDriver sdl_audio_driver{
    sdl_audio_close, sdl_audio_idle, sdl_audio_idle, sdl_audio_idle, sdl_audio_reset,
};

bool sdl_audio_close_cut_short() { return sdl_audio_left_open; }
void sdl_audio_leave_open() { sdl_audio_left_open = true; }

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
    sdl_audio_is_open = true;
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
