// The sound front: output choice, module hand-over, start and stop, and the
// tick schedule against the audio stream. The questions the pictures ask
// (position, sync query, trigger ages, registry) live in front_query.cpp.
#include "sound/front.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "replayer/player.h"
#include "sound/audible.h"
#include "sound/device.h"
#include "sound/output.h"
#include "sound/wav_output.h"

namespace {

constexpr int32_t SND_RATE_22050 = 22050;
constexpr int32_t SND_RATE_44100 = 44100;
constexpr int32_t SND_MASTER_VOLUME_AT_START = 64;
constexpr int32_t SND_SCOPE_CAPACITY = 4096;  // one 2048-sample buffer at 16 bits

// mend: the oscilloscope reads a copy, never the buffer SDL is about to
// refill. Three copies: the one published last, the one the frame loop holds
// (a frame may take longer than a callback), and one to write into, which is
// always free. Only the audio thread writes snd_scope_buffer.
constexpr size_t SND_SCOPE_COPIES = 3;
std::array<std::array<uint8_t, SND_SCOPE_CAPACITY>, SND_SCOPE_COPIES> snd_scope_copies{};
std::atomic<const uint8_t*> snd_scope_held{nullptr};

// Bumped by snd_start (release) and read by the audio and timer callbacks
// (acquire), so everything set up before playback (the loaded song, the tick
// rate) is visibly handed to those threads by this code itself, not only by
// whatever SDL does inside its pause flag and timer start.
std::atomic<uint32_t> snd_start_count{0};

// Set while a file output is installed: it pumps the callback itself, so
// snd_start must not unpause SDL audio or start a timer.
bool snd_file_output = false;

template <size_t... I>
constexpr std::array<std::atomic<int32_t>, 32> ages_at_start(std::index_sequence<I...>) {
    return {{((void)I, std::atomic<int32_t>{SND_TRIGGER_AGE_NEVER})...}};
}

// Reads one whitespace-delimited word of any length from stdin and gives its
// first character, or EOF when there is none. Through stdio on purpose: the
// demo pushes its choice back onto stdin with ungetc before asking.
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

// The steps every successful selection shares, after its output is installed.
void start_installed_output() {
    snd_registry_count = 0;
    output_driver.reset();
    device.ops.set_master_volume(SND_MASTER_VOLUME_AT_START);
    output_driver.start();
}

// The hand-over is sequentially consistent on both sides: the copy chosen
// here is one that is neither published nor held, as the reader saw them when
// it announced its hold (see snd_scope_hold).
void publish_scope(const uint8_t* stream, int length) {
    const auto bytes = static_cast<int32_t>(length < SND_SCOPE_CAPACITY ? length : SND_SCOPE_CAPACITY);
    const uint8_t* published = snd_scope_buffer.load();
    const uint8_t* held = snd_scope_held.load();
    size_t free_copy = 0;
    while (snd_scope_copies[free_copy].data() == published || snd_scope_copies[free_copy].data() == held) {
        ++free_copy;  // at most two are taken
    }
    auto& copy = snd_scope_copies[free_copy];
    if (bytes > 0) {
        std::memcpy(copy.data(), stream, static_cast<size_t>(bytes));
    }
    snd_scope_bytes.store(bytes);
    snd_scope_buffer.store(copy.data());
}

}  // namespace

int32_t snd_output_mode = SND_NONE;
int32_t snd_ticks_per_second = 0;
int32_t snd_ms_per_tick = 0;
uint32_t snd_start_ms = 0;
int32_t snd_carry = 0;

std::atomic<void (*)()> snd_tick_observer{nullptr};
std::atomic<const uint8_t*> snd_scope_buffer{nullptr};
std::atomic<int32_t> snd_scope_bytes{0};
constinit std::array<std::atomic<int32_t>, 32> snd_trigger_age =
    ages_at_start(std::make_index_sequence<32>{});

// Announce the hold, then check that the copy is still the one published: if
// it is, every later choice of the audio thread sees the hold; if a newer copy
// came meanwhile, hold that one instead.
const uint8_t* snd_scope_hold() {
    const uint8_t* copy = snd_scope_buffer.load();
    for (;;) {
        snd_scope_held.store(copy);
        const uint8_t* now = snd_scope_buffer.load();
        if (now == copy) return copy;
        copy = now;
    }
}

void snd_scope_let_go() { snd_scope_held.store(nullptr); }

int32_t snd_select_output() {
    std::puts("");
    std::fflush(stdout);
    // mend: the word is read character by character, so no length of input
    // can overrun a buffer; only its first character matters.
    switch (read_choice()) {
        case '0':
            return snd_select_silent_output();
        case '1':
            snd_output_mode = SND_SDL_22050;
            if (!sdl_audio_install(SND_RATE_22050)) return 0;
            break;
        case '2':
            snd_output_mode = SND_SDL_44100;
            if (!sdl_audio_install(SND_RATE_44100)) return 0;
            break;
        default:
            return 0;
    }
    snd_file_output = false;
    start_installed_output();
    return 1;
}

int32_t snd_select_silent_output() {
    snd_output_mode = SND_NONE;
    nosound_install();
    snd_file_output = false;
    start_installed_output();
    return 1;
}

int32_t snd_select_wav_output(const char* path, int32_t rate) {
    if (rate != SND_RATE_22050 && rate != SND_RATE_44100) {
        device_error = "WAV output rate must be 22050 or 44100";
        return 0;
    }
    // Mode first, as with SDL audio, so the callback mixes the file's format.
    snd_output_mode = rate == SND_RATE_44100 ? SND_SDL_44100 : SND_SDL_22050;
    if (!wav_output_install(path, rate)) {
        return 0;
    }
    snd_file_output = true;
    start_installed_output();
    return 1;
}

int32_t snd_load_module(uint8_t* image, size_t size) {
    pt_position.store(0, std::memory_order_relaxed);
    pt_row.store(0, std::memory_order_relaxed);
    // mend: with no output installed the loader would call null voice
    // operations; refuse instead (the demo does not test its start-up results).
    if (device.ops.define_sample == nullptr) {
        return 0;
    }
    // mend: the loader gets the image's size, so it never reads past the end.
    if (!pt_takemod(image, size)) {
        return 0;
    }
    pt_init();  // position -1, row 63, tick 5: the first tick starts order 0, row 0
    return 1;
}

void snd_start(int32_t ticks_per_second) {
    snd_start_ms = SDL_GetTicks();
    snd_ticks_per_second = ticks_per_second;
    snd_ms_per_tick = 1000 / ticks_per_second;
    // Forgets what an earlier output published; the timer publishes nothing.
    char driver[32] = "";
    const bool sdl_audio = snd_output_mode != SND_NONE && !snd_file_output;
    if (sdl_audio && SDL_AudioDriverName(driver, sizeof driver) == nullptr) driver[0] = '\0';
    snd_audible_reset(snd_output_mode == SND_SDL_22050 ? SND_RATE_22050 : SND_RATE_44100, audio_spec.samples,
                      driver);
    snd_start_count.fetch_add(1, std::memory_order_release);
    if (snd_output_mode != SND_NONE) {
        if (!snd_file_output) {
            SDL_PauseAudio(0);
        }
        return;
    }
    SDL_Init(SDL_INIT_TIMER);
    SDL_SetTimer(static_cast<Uint32>(snd_ms_per_tick), snd_timer_callback);
}

void snd_stop() {
    if (snd_output_mode == SND_NONE) {
        SDL_SetTimer(0, nullptr);
        return;
    }
    // mend: after a failed selection nothing is installed; there is nothing to close.
    if (output_driver.stop != nullptr) output_driver.stop();
    if (output_driver.close != nullptr) output_driver.close();
}

void snd_audio_callback(void* /*user_data*/, uint8_t* stream, int length) {
    (void)snd_start_count.load(std::memory_order_acquire);
    int32_t rate = 0;
    int32_t bytes_per_sample = 0;
    if (snd_output_mode == SND_SDL_22050) {
        rate = SND_RATE_22050;
        bytes_per_sample = 1;
    } else if (snd_output_mode == SND_SDL_44100) {
        rate = SND_RATE_44100;
        bytes_per_sample = 2;
    }
    if (bytes_per_sample != 0 && snd_ticks_per_second > 0) {
        const int32_t n = length / bytes_per_sample;
        const int32_t s = rate / snd_ticks_per_second;  // samples per tick
        const int32_t sixteen_bit = bytes_per_sample == 2 ? 1 : 0;
        auto at = [&](int32_t sample) { return stream + sample * bytes_per_sample; };
        // Each tick's first sample in this buffer, for the pictures of the
        // moment it is heard (sound/audible.h).
        auto tick_at = [](int32_t sample) {
            snd_tick();
            snd_audible_tick(sample, snd_position());
        };
        snd_audible_begin_buffer();
        int32_t filled = 0;
        if (snd_carry != 0) {
            mix_mono(at(0), snd_carry, sixteen_bit);  // the tick begun last time
            filled = snd_carry;
        }
        while (filled + s <= n) {
            tick_at(filled);
            mix_mono(at(filled), s, sixteen_bit);
            filled += s;
        }
        // The next tick always starts here, even when the buffer ended exactly
        // on a boundary; then all of its samples are carried.
        tick_at(filled);
        mix_mono(at(filled), n - filled, sixteen_bit);
        snd_carry = s - (n - filled);
        snd_audible_end_buffer(stream, n, bytes_per_sample);
    } else if (bytes_per_sample != 0) {
        // Before snd_start there is no tick rate to schedule by: play silence.
        std::memset(stream, bytes_per_sample == 1 ? 0x80 : 0, static_cast<size_t>(length));
    }
    publish_scope(stream, length);
}

uint32_t snd_timer_callback(uint32_t interval) {
    (void)snd_start_count.load(std::memory_order_acquire);
    if (snd_output_mode == SND_NONE) {
        snd_tick();
    }
    return interval;
}

void snd_tick() {
    pt_playtick();
    snd_update_trigger_ages();
    if (auto observer = snd_tick_observer.load(std::memory_order_relaxed)) {
        observer();
    }
}

int32_t snd_set_volume(double volume) {
    // mend: nothing to set when no output is installed.
    if (device.ops.set_master_volume == nullptr) {
        return 0;
    }
    return device.ops.set_master_volume(static_cast<int32_t>(volume * 63.0));
}
