// Reading back the WAV files the tests write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/files.h"
#include "tests/support/scratch.h"

namespace wav_test {

using test_support::read_file;
using test_support::temp_path;

// The caller makes sure that at + 3 lies inside b. The top byte is made unsigned before its shift,
// because a promoted int would overflow into its sign bit from 0x80 up.
inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

inline bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace wav_test
