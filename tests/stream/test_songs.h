// Small modules for the sound tests, laid out by ModWriter.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "tools/modwriter/mod_writer.h"

namespace test_songs {

inline constexpr uint16_t PERIOD_C2 = 428;  // ProTracker C-2 at finetune 0
inline constexpr uint16_t PERIOD_C3 = 214;

// `bytes` bytes of a loud square wave (8 bytes high, 8 low), so mixing shows.
inline std::vector<int8_t> square_wave(size_t bytes) {
    std::vector<int8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = (i / 8) % 2 ? int8_t{-0x70} : int8_t{0x70};
    return data;
}

// A writer for `channels` channels whose song plays pattern 0 once.
inline ModWriter song(int channels = 4) {
    ModWriter w(channels);
    w.set_title("glimmer test song");
    w.set_orders({0});
    return w;
}

// The module's bytes and 16 zero bytes after them: the mixer may read just
// past the last sample.
inline std::vector<uint8_t> image(const ModWriter& w) {
    std::vector<uint8_t> out = w.bytes();
    out.insert(out.end(), 16, 0);
    return out;
}

// A silent one-pattern song carrying `tag`, which the loader may refuse.
inline std::vector<uint8_t> song_tagged(std::string_view tag) {
    ModWriter w = song();
    w.set_tag(tag);
    return image(w);
}

// The replayer and the mixer use a loaded image in place until the next load,
// so images handed to them live as long as the test program.
inline std::vector<uint8_t>& keep_alive(std::vector<uint8_t> image) {
    static std::deque<std::vector<uint8_t>> kept;
    return kept.emplace_back(std::move(image));
}

// One pattern, sample 1 looping on channel 0 from row 0, sample 2 on channel 1
// at row 16: a steady sound for mixing tests.
inline std::vector<uint8_t> looping_song() {
    ModWriter w = song();
    w.set_sample(1, {.data = square_wave(64), .loop_start = 0, .loop_length = 64});
    w.set_sample(2, {.data = square_wave(128), .volume = 40});
    w.set_cell(0, 0, 0, {.sample = 1, .period = PERIOD_C2});
    w.set_cell(0, 16, 1, {.sample = 2, .period = PERIOD_C3});
    return image(w);
}

}  // namespace test_songs
