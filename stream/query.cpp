// Position, sync query and registry, read from the replayer's state.
#include "stream/query.h"

#include "replayer/player.h"

// Reads the replayer's published song state with relaxed loads, so asking takes no lock and
// changes nothing in the replayer. The sync match passes each of its tests through one shared
// range check. The registry is separate, plain state: a fill count and an id counter that advance
// together.
std::array<SndRegistryEntry, SND_REGISTRY_SIZE> snd_registry{};
int32_t snd_registry_count = 0;
int32_t snd_registry_next_id = 1;

int32_t snd_position() {
    // After pt_init, position -1 and row 63 give -100 + 63 = -37, the before-start value.
    return pt_position.load(std::memory_order_relaxed) * 100 + pt_row.load(std::memory_order_relaxed);
}

int32_t snd_in_range(int32_t value, int32_t low, int32_t high) {
    // A negative high bound passes before low is looked at.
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
    // With row_divisor 16, row 35 becomes 3; the divisor must not be zero.
    const auto row = static_cast<int32_t>(static_cast<uint32_t>(pt_row.load(std::memory_order_relaxed)) %
                                          static_cast<uint32_t>(q.row_divisor));
    const int32_t tick = pt_tick.load(std::memory_order_relaxed);
    for (uint32_t c = 0; c < channels; ++c) {
        const PatternCell& cell = cells[c];
        // One channel must pass all seven tests itself.
        if (snd_in_range(static_cast<int32_t>(c), q.channel_low, q.channel_high) &&
            snd_in_range(pt_channels[c].sample.load(std::memory_order_relaxed), q.sample_low,
                         q.sample_high) &&
            snd_in_range(cell.effect & 15, q.effect_low, q.effect_high) &&
            snd_in_range(cell.param, q.param_low, q.param_high) &&
            snd_in_range(position, q.position_low, q.position_high) &&
            snd_in_range(row, q.row_low, q.row_high) && snd_in_range(tick, q.tick_low, q.tick_high)) {
            return 1;
        }
    }
    return 0;
}

int32_t snd_register(void* item) {
    // Ids start at 1, so 0 can mean full.
    if (snd_registry_count >= SND_REGISTRY_SIZE) {
        return 0;
    }
    snd_registry[static_cast<size_t>(snd_registry_count)] = {snd_registry_next_id, item};
    ++snd_registry_count;
    return snd_registry_next_id++;
}
