// Small modules for the sound tests, built on the test module
// (tests/support/test_module.h).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tests/support/test_module.h"
#include "tools/modwriter/mod_writer.h"

namespace test_songs {

inline constexpr uint16_t PERIOD_C2 = 428;  // ProTracker C-2 at finetune 0
inline constexpr uint16_t PERIOD_C3 = 214;

// A silent one-pattern song carrying `tag`, which the loader may refuse.
inline std::vector<uint8_t> song_tagged(std::string_view tag) {
    ModWriter w = test_support::test_module();
    w.set_tag(tag);
    return test_support::module_image(w);
}

// One pattern, sample 1 looping on channel 0 from row 0, sample 2 on channel 1
// at row 16: a steady sound for mixing tests.
inline std::vector<uint8_t> looping_song() {
    ModWriter w = test_support::test_module();
    w.set_sample(1, {.data = test_support::square_wave(64), .loop_start = 0, .loop_length = 64});
    w.set_sample(2, {.data = test_support::square_wave(128), .volume = 40});
    w.set_cell(0, 0, 0, {.sample = 1, .period = PERIOD_C2});
    w.set_cell(0, 16, 1, {.sample = 2, .period = PERIOD_C3});
    return test_support::module_image(w);
}

}  // namespace test_songs
