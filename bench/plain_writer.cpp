// plain_writer: the floor for a file render. Writes BYTES zero bytes to OUT in
// large blocks and does nothing else, so bench/compare_players.sh can set
// modrender against a program that only starts and writes the same file size.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t BLOCK_BYTES = 256 * 1024;
std::array<char, BLOCK_BYTES> block{};

const char* const USAGE =
    "usage: plain_writer OUT BYTES\n"
    "\n"
    "Writes BYTES zero bytes to OUT in blocks of 256 KiB: a process that does\n"
    "nothing but start and write, to compare a renderer with.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    char* end = nullptr;
    const unsigned long long bytes = argc == 3 ? std::strtoull(argv[2], &end, 10) : 0;
    if (argc != 3 || end == argv[2] || *end != '\0') {
        std::fputs("plain_writer: needs OUT and a byte count (see --help)\n", stderr);
        return 1;
    }
    const int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "plain_writer: cannot create %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    for (unsigned long long left = bytes; left > 0;) {
        const size_t chunk = left < BLOCK_BYTES ? static_cast<size_t>(left) : BLOCK_BYTES;
        const ssize_t wrote = write(fd, block.data(), chunk);
        if (wrote <= 0) {
            std::fprintf(stderr, "plain_writer: cannot write %s: %s\n", argv[1], std::strerror(errno));
            return 1;
        }
        left -= static_cast<unsigned long long>(wrote);
    }
    if (close(fd) != 0) {
        std::fprintf(stderr, "plain_writer: cannot write %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    return 0;
}
