// The sound front: output choice, module hand-over, start and stop, the tick
// schedule against the audio stream, and the questions the pictures ask.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

inline constexpr int32_t SND_NONE = 0;        // no sound, ticks from a timer
inline constexpr int32_t SND_SDL_22050 = 1;   // 8-bit unsigned
inline constexpr int32_t SND_SDL_44100 = 2;   // 16-bit signed, high byte first
inline constexpr int32_t SND_POSITION_BEFORE_START = -37;
inline constexpr int32_t SND_TRIGGER_AGE_NEVER = 999999;

// Fifteen ranges of (low, high); a high bound below 0 accepts any value.
struct SyncQuery {
    int32_t channel_low, channel_high;
    int32_t sample_low, sample_high;
    int32_t effect_low, effect_high;
    int32_t param_low, param_high;
    int32_t position_low, position_high;
    int32_t row_divisor;
    int32_t row_low, row_high;
    int32_t tick_low, tick_high;
};

extern int32_t snd_output_mode;
extern int32_t snd_ticks_per_second;
extern int32_t snd_ms_per_tick;
extern uint32_t snd_start_ms;
extern int32_t snd_carry;

// The last mixed buffer, as a copy the front owns, published whole at the end
// of every audio callback. The copies are 4096 bytes each, so snd_scope_bytes
// is at most 4096 and any pointer/length pair a reader combines stays in
// bounds. A reader that draws the bytes holds the copy first: snd_scope_hold
// returns the copy published last (null for none) and keeps the audio thread
// from rewriting it, however long the frame takes, until snd_scope_let_go.
extern std::atomic<const uint8_t*> snd_scope_buffer;
extern std::atomic<int32_t> snd_scope_bytes;
const uint8_t* snd_scope_hold();
void snd_scope_let_go();
extern std::array<std::atomic<int32_t>, 32> snd_trigger_age;

// Items handed to snd_register. Emptied by every output selection; ids go on.
inline constexpr int32_t SND_REGISTRY_SIZE = 1024;
struct SndRegistryEntry {
    int32_t id;
    void* item;
};
extern std::array<SndRegistryEntry, SND_REGISTRY_SIZE> snd_registry;
extern int32_t snd_registry_count;
extern int32_t snd_registry_next_id;

// Called after every tick (pt_playtick and the age update) on the thread that
// runs the ticks; null for none. Renderers watch the song with it. Set it
// before snd_start.
extern std::atomic<void (*)()> snd_tick_observer;

int32_t snd_select_output();
// The no-sound output, installed without asking: what the choice "0" gives.
int32_t snd_select_silent_output();
int32_t snd_load_module(uint8_t* image, size_t size);
void snd_start(int32_t ticks_per_second);
void snd_stop();
void snd_audio_callback(void* user_data, uint8_t* stream, int length);
uint32_t snd_timer_callback(uint32_t interval);
void snd_tick();
void snd_update_trigger_ages();
int32_t snd_position();
uint32_t snd_elapsed_ticks();
int32_t snd_set_volume(double volume);
int32_t snd_sync_match(const SyncQuery* query);
int32_t snd_in_range(int32_t value, int32_t low, int32_t high);
int32_t snd_register(void* item);
