// The questions the pictures ask the sound system, answered from the
// replayer's state without a clock: where the song is, which rows match a sync
// query, and a registry of items with ids. (Elapsed ticks read SDL's clock and
// live with the live outputs, stream/sdl/select.h.)
#pragma once

#include <array>
#include <cstdint>

inline constexpr int32_t SND_POSITION_BEFORE_START = -37;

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

// Items handed to snd_register. Emptied by every output selection; ids go on.
inline constexpr int32_t SND_REGISTRY_SIZE = 1024;
struct SndRegistryEntry {
    int32_t id;
    void* item;
};
extern std::array<SndRegistryEntry, SND_REGISTRY_SIZE> snd_registry;
extern int32_t snd_registry_count;
extern int32_t snd_registry_next_id;

// Order x 100 + row; SND_POSITION_BEFORE_START until the first tick.
int32_t snd_position();
int32_t snd_sync_match(const SyncQuery* query);
int32_t snd_in_range(int32_t value, int32_t low, int32_t high);
int32_t snd_register(void* item);
