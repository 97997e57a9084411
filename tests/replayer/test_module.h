// ModWriter as the replayer tests start it, and sample data that tells the
// samples apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/modwriter/mod_writer.h"

// A module of `channels` channels titled "glimmer test" whose song plays
// pattern 0 once; every sample slot is empty until a test sets it.
inline ModWriter test_module(int channels = 4) {
    ModWriter mod(channels);
    mod.set_title("glimmer test");
    mod.set_orders({0});
    return mod;
}

// `bytes` bytes of data for sample `s`, byte i being (16 s + i) & 0x7F:
// distinct per sample so a test can see where a pointer landed.
inline std::vector<int8_t> sample_data(int s, size_t bytes) {
    std::vector<int8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<int8_t>((static_cast<size_t>(s) * 16 + i) & 0x7F);
    return data;
}
