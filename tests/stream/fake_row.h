// Replayer state set by hand, as the tick engine would leave it after a row's
// tick: for the trigger ages and the sync query.
#pragma once

#include <array>
#include <cstdint>

#include "replayer/module.h"
#include "replayer/player.h"

// Replayer state set by hand, as the tick engine would leave it.
struct FakeRow {
    static inline std::array<PatternCell, 3> cells{};
    FakeRow(std::array<PatternCell, 3> row, int32_t position, int32_t row_number, int32_t tick) {
        cells = row;
        pt_row_cells.store(cells.data());
        pt_channel_count.store(static_cast<int32_t>(cells.size()));
        pt_position.store(position);
        pt_row.store(row_number);
        pt_tick.store(tick);
    }
    ~FakeRow() {
        pt_channel_count.store(0);
        pt_row_cells.store(nullptr);
        for (auto& c : pt_channels) c.sample.store(0);
    }
};
