/*
 * Builds test modules and sample data in memory and keeps loaded images alive for the whole
 * program.
 */
#include "tests/support/test_module.h"

#include <deque>
#include <utility>

namespace test_support {

ModWriter test_module(int channels) {
    ModWriter mod(channels);
    mod.set_title("glimmer test");
    mod.set_orders({0});
    return mod;
}

std::vector<int8_t> sample_data(int s, size_t bytes) {
    std::vector<int8_t> data(bytes);
    // The mask keeps values in 0 to 127: sample 2 at byte 100 gives 132 & 0x7F = 4.
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<int8_t>((static_cast<size_t>(s) * 16 + i) & 0x7F);
    return data;
}

std::vector<int8_t> square_wave(size_t bytes) {
    std::vector<int8_t> data(bytes);
    // Bytes 0 to 7 are 0x70, 8 to 15 are -0x70, and so on.
    for (size_t i = 0; i < bytes; ++i) data[i] = (i / 8) % 2 ? int8_t{-0x70} : int8_t{0x70};
    return data;
}

std::vector<uint8_t> module_image(const ModWriter& w) {
    std::vector<uint8_t> out = w.bytes();
    out.insert(out.end(), 16, 0);
    return out;
}

std::vector<uint8_t>& keep_alive(std::vector<uint8_t> image) {
    // A deque does not move its elements when it grows at the end, so references returned earlier
    // stay valid.
    static std::deque<std::vector<uint8_t>> kept;
    return kept.emplace_back(std::move(image));
}

}  // namespace test_support
