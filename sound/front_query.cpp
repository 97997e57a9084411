// The questions the pictures ask the sound front: where the song is, how long
// it has played, which rows match a sync query, how long ago each sample was
// triggered, and a registry of items with ids.
#include <SDL.h>

#include "replayer/player.h"
#include "sound/front.h"

std::array<SndRegistryEntry, SND_REGISTRY_SIZE> snd_registry{};
int32_t snd_registry_count = 0;
int32_t snd_registry_next_id = 1;

namespace {

constexpr int32_t SND_SAMPLE_NAMED = -1;  // becomes 0 with the increment that follows
constexpr int32_t PT_EFFECT_TONE_PORTA = 3;
constexpr int32_t PT_EFFECT_TONE_PORTA_VOLSLIDE = 5;

}  // namespace

void snd_update_trigger_ages() {
    const PatternCell* cells = pt_row_cells.load(std::memory_order_relaxed);
    if (pt_tick.load(std::memory_order_relaxed) == 0 && cells != nullptr) {
        const auto channels = static_cast<uint32_t>(pt_channel_count.load(std::memory_order_relaxed));
        for (uint32_t c = 0; c < channels; ++c) {
            const PatternCell& cell = cells[c];
            // Quirk kept on purpose: only note index 0 is left out. The no-note
            // value 84 counts, so a bare sample number counts as a trigger and
            // an empty cell resets entry 0.
            if (cell.note == 0 || cell.effect == PT_EFFECT_TONE_PORTA ||
                cell.effect == PT_EFFECT_TONE_PORTA_VOLSLIDE) {
                continue;
            }
            // mend: the table covers samples 0..31; a higher number is ignored.
            if (cell.sample < snd_trigger_age.size()) {
                snd_trigger_age[cell.sample].store(SND_SAMPLE_NAMED, std::memory_order_relaxed);
            }
        }
    }
    for (auto& age : snd_trigger_age) {
        age.store(age.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
}

int32_t snd_position() {
    return pt_position.load(std::memory_order_relaxed) * 100 + pt_row.load(std::memory_order_relaxed);
}

uint32_t snd_elapsed_ticks() {
    if (snd_ms_per_tick <= 0) {
        return 0;  // not started
    }
    return (SDL_GetTicks() - snd_start_ms) / static_cast<uint32_t>(snd_ms_per_tick);
}

int32_t snd_in_range(int32_t value, int32_t low, int32_t high) {
    return (high < 0 || (low <= value && value <= high)) ? 1 : 0;
}

int32_t snd_sync_match(const SyncQuery* query) {
    const SyncQuery& q = *query;
    const auto channels = static_cast<uint32_t>(pt_channel_count.load(std::memory_order_relaxed));
    const PatternCell* cells = pt_row_cells.load(std::memory_order_relaxed);
    if (cells == nullptr) {
        return 0;  // no row has played yet
    }
    const int32_t position = pt_position.load(std::memory_order_relaxed);
    const auto row = static_cast<int32_t>(static_cast<uint32_t>(pt_row.load(std::memory_order_relaxed)) %
                                          static_cast<uint32_t>(q.row_divisor));
    const int32_t tick = pt_tick.load(std::memory_order_relaxed);
    for (uint32_t c = 0; c < channels; ++c) {
        const PatternCell& cell = cells[c];
        if (snd_in_range(static_cast<int32_t>(c), q.channel_low, q.channel_high) &&
            snd_in_range(pt_channels[c].sample.load(std::memory_order_relaxed), q.sample_low, q.sample_high) &&
            snd_in_range(cell.effect & 15, q.effect_low, q.effect_high) &&
            snd_in_range(cell.param, q.param_low, q.param_high) &&
            snd_in_range(position, q.position_low, q.position_high) &&
            snd_in_range(row, q.row_low, q.row_high) &&
            snd_in_range(tick, q.tick_low, q.tick_high)) {
            return 1;
        }
    }
    return 0;
}

int32_t snd_register(void* item) {
    if (snd_registry_count >= SND_REGISTRY_SIZE) {
        return 0;
    }
    snd_registry[static_cast<size_t>(snd_registry_count)] = {snd_registry_next_id, item};
    ++snd_registry_count;
    return snd_registry_next_id++;
}
