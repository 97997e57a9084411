// Whole files read and written by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// The bytes of the file at `path`; empty when it cannot be read.
std::vector<uint8_t> read_file(const std::string& path);
std::string read_text(const std::string& path);  // the same, as text

// `bytes` as the whole of the file at `path`; false when it cannot be written.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace test_support
