// The live outputs' selection and pacing: SDL audio plays as soon as its
// device is unpaused; without sound an SDL timer runs the ticks.
#include "stream/sdl/select.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>

#include "platform/audio_settle.h"
#include "stream/audible.h"
#include "stream/front.h"
#include "stream/output.h"
#include "stream/output_modes.h"
#include "stream/schedule.h"
#include "stream/sdl/sdl_output.h"
#include "stream/sdl/stream_keeper.h"

namespace {

uint32_t sdl_clock_ms() { return SDL_GetTicks(); }

constexpr uint32_t SETTLE_POLL_MS = 10;

// The frames' latency estimate needs what SDL opened: the buffer and driver.
void sdl_audio_unpause(int32_t /*ms_per_tick*/) {
    // The device plays silence (SDL's, while paused) until it is sure to be
    // heard; nothing to wait for but on Windows.
    const uint32_t settle_ms = plat_audio_settle_ms();
    if (SDL_GetTicks() - sdl_audio_opened_ms < settle_ms) {
        while (SDL_GetTicks() - sdl_audio_opened_ms < settle_ms) SDL_Delay(SETTLE_POLL_MS);
        snd_start_ms = SDL_GetTicks();  // the song starts now
    }
    char driver[32] = "";
    if (SDL_AudioDriverName(driver, sizeof driver) == nullptr) driver[0] = '\0';
    snd_audible_estimate(audio_spec.samples, driver);
    SDL_PauseAudio(0);
    stream_keeper_start(driver);
}

void tick_timer_start(int32_t ms_per_tick) {
    SDL_Init(SDL_INIT_TIMER);
    SDL_SetTimer(static_cast<Uint32>(ms_per_tick), snd_timer_callback);
}

void tick_timer_stop() { SDL_SetTimer(0, nullptr); }

// SDL_CloseAudio, the driver's close, stops the callbacks; before it, the
// stream's keeper stops watching (and its stand-in, should it be playing).
constexpr SndPacing sdl_audio_pacing{sdl_clock_ms, sdl_audio_unpause, stream_keeper_stop};
constexpr SndPacing tick_timer_pacing{sdl_clock_ms, tick_timer_start, tick_timer_stop};

// Reads one whitespace-delimited word of any length from stdin and gives its
// first character, or EOF when there is none. Through stdio, because the demo
// pushes its choice back onto stdin with ungetc before asking.
int read_choice() {
    int c = std::getchar();
    while (c != EOF && std::isspace(c)) {
        c = std::getchar();
    }
    const int first = c;
    while (c != EOF && !std::isspace(c)) {
        c = std::getchar();
    }
    if (c != EOF) {
        std::ungetc(c, stdin);  // leave the delimiter unread, as scanf("%s") would
    }
    return first;
}

// The mode is set before the open is tried, so after a failed open it tells
// which one failed.
int32_t select_sdl_audio(int32_t mode) {
    snd_output_mode = mode;
    if (!sdl_audio_install(SND_OUTPUT_MODES[static_cast<size_t>(mode)].rate)) return 0;
    snd_use_installed_output(sdl_audio_pacing);
    return 1;
}

}  // namespace

int32_t snd_select_output() {
    std::puts("");
    std::fflush(stdout);
    // mend: the word is read character by character, so no length of input
    // can overrun a buffer; only its first character matters.
    switch (read_choice()) {
        case '0': return snd_select_silent_output();
        case '1': return select_sdl_audio(SND_SDL_22050);
        case '2': return select_sdl_audio(SND_SDL_44100);
        default: return 0;
    }
}

int32_t snd_select_silent_output() {
    snd_output_mode = SND_NONE;
    nosound_install();
    snd_use_installed_output(tick_timer_pacing);
    return 1;
}

uint32_t snd_elapsed_ticks() {
    if (snd_ms_per_tick <= 0) {
        return 0;  // not started
    }
    return (SDL_GetTicks() - snd_start_ms) / static_cast<uint32_t>(snd_ms_per_tick);
}
