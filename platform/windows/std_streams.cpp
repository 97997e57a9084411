#include "platform/std_streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>

namespace {

// The C runtime gives a stream without a handle behind it a negative number.
bool missing(std::FILE* stream) { return _fileno(stream) < 0 || _get_osfhandle(_fileno(stream)) < 0; }

constexpr unsigned int PIPE_BYTES = 4096;  // far more than any text given here

}  // namespace

void plat_open_missing_standard_streams() {
    if (missing(stdin)) (void)std::freopen("NUL", "r", stdin);
    if (missing(stdout)) (void)std::freopen("NUL", "w", stdout);
    if (missing(stderr)) (void)std::freopen("NUL", "w", stderr);
}

int plat_push_back_input(const char* text) {
    // A pipe holding `text` alone becomes descriptor 0 under stdin.
    int ends[2];
    const size_t length = std::strlen(text);
    if (length > PIPE_BYTES || _pipe(ends, PIPE_BYTES, _O_BINARY | _O_NOINHERIT) != 0) return -1;
    const bool written = _write(ends[1], text, static_cast<unsigned int>(length)) == static_cast<int>(length);
    _close(ends[1]);
    const bool moved = written && _dup2(ends[0], _fileno(stdin)) == 0;
    _close(ends[0]);
    if (!moved) return -1;
    std::clearerr(stdin);
    return 0;
}
