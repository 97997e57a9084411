// The small modules the tests build in code, laid out by ModWriter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/modwriter/mod_writer.h"

namespace test_support {

// A module of `channels` channels titled "glimmer test" whose song plays
// pattern 0 once; every sample slot is empty until a test sets it.
ModWriter test_module(int channels = 4);

// `bytes` bytes of data for sample `s`, byte i being (16 s + i) & 0x7F:
// distinct per sample so a test can see where a pointer landed.
std::vector<int8_t> sample_data(int s, size_t bytes);

// `bytes` bytes of a loud square wave (8 bytes high, 8 low), so mixing shows.
std::vector<int8_t> square_wave(size_t bytes);

// The module's bytes and 16 zero bytes after them: the mixer may read just
// past the last sample.
std::vector<uint8_t> module_image(const ModWriter& w);

// The replayer and the mixer use a loaded image in place until the next load,
// so images handed to them live as long as the test program.
std::vector<uint8_t>& keep_alive(std::vector<uint8_t> image);

}  // namespace test_support
