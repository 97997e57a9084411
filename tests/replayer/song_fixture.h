// A fixture that plays a small module built in code through the recording
// voice operations, one test tick counter per pt_playtick.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_ops.h"
#include "replayer/module.h"
#include "replayer/player.h"
#include "tests/support/test_module.h"

using test_support::sample_data;
using test_support::test_module;

// A cell by note index (period of pt_period_table row 0), -1 for no note.
struct Cell {
    int sample = 0;
    int note = -1;
    int effect = 0;
    int param = 0;
};

inline int note_period(int note) { return note < 0 ? 0 : pt_period_table[0][note]; }

class SongTest : public ::testing::Test {
protected:
    ModWriter mod = test_module(4);
    std::vector<uint8_t> image;
    int ticks_played = 0;

    void SetUp() override {
        saved_pan_ = pt_default_pan;
        // No loops: loop lengths stored as 0. Sample 2 has finetune -3.
        mod.set_sample(1, {.data = sample_data(1, 64), .volume = 48, .loop_length = 0});
        mod.set_sample(2, {.data = sample_data(2, 32), .finetune = 13, .volume = 20, .loop_length = 0});
        mod.set_sample(3, {.data = sample_data(3, 32), .volume = 30, .loop_length = 0});
    }
    // E8x rewrites the default pans, which pt_init leaves alone.
    void TearDown() override { pt_default_pan = saved_pan_; }

    void put(int pattern, int row, int channel, Cell c) {
        mod.set_cell(pattern, row, channel,
                     {.sample = static_cast<uint8_t>(c.sample),
                      .period = static_cast<uint16_t>(note_period(c.note)),
                      .effect = static_cast<uint8_t>(c.effect),
                      .param = static_cast<uint8_t>(c.param)});
    }

    void start() {
        image = mod.bytes();
        rec::install();
        rec::image_base = image.data();
        ASSERT_EQ(pt_takemod(image.data(), image.size()), 1) << pt_error;
        pt_init();
        rec::clear();
        ticks_played = 0;
    }

    void play(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            rec::tick = ticks_played++;
            pt_playtick();
        }
    }

    // Plays `ticks` ticks and lists, at each row time's first tick, the row
    // being played as "pattern:row", read from pt_row_cells (pt_position and
    // pt_row may already hold a jump prepared by this row's effects).
    std::string rows_played(int ticks) {
        std::string out;
        const long pattern_cells = PT_ROWS * mod.channels();
        for (int i = 0; i < ticks; ++i) {
            play(1);
            if (pt_tick.load() != 0) continue;
            const long at = pt_row_cells.load() - pt_module.patterns[0];
            if (!out.empty()) out += ' ';
            out += std::to_string(at / pattern_cells) + ':' +
                   std::to_string(at % pattern_cells / mod.channels());
        }
        return out;
    }

private:
    std::array<uint8_t, PT_MAX_CHANNELS> saved_pan_{};
};
