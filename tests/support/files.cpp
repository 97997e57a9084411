#include "tests/support/files.h"

#include <cstdio>
#include <fstream>

namespace test_support {

namespace {

// The whole file, or empty when it cannot be opened or a read fails. Read
// with stdio: a read error (a /proc file whose process has just ended fails
// with ESRCH) throws out of a std::istreambuf_iterator.
std::string read_all(const std::string& path) {
    std::string bytes;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return bytes;
    char block[65536];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) bytes.append(block, n);
    if (std::ferror(in) != 0) bytes.clear();
    std::fclose(in);
    return bytes;
}

}  // namespace

std::vector<uint8_t> read_file(const std::string& path) {
    const std::string bytes = read_all(path);
    return {bytes.begin(), bytes.end()};
}

std::string read_text(const std::string& path) { return read_all(path); }

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace test_support
