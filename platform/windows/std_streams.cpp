#include "platform/std_streams.h"

#include <io.h>

#include <cstdio>

namespace {

// The C runtime gives a stream without a handle behind it a negative number.
bool missing(std::FILE* stream) { return _fileno(stream) < 0 || _get_osfhandle(_fileno(stream)) < 0; }

}  // namespace

void plat_open_missing_standard_streams() {
    if (missing(stdin)) (void)std::freopen("NUL", "r", stdin);
    if (missing(stdout)) (void)std::freopen("NUL", "w", stdout);
    if (missing(stderr)) (void)std::freopen("NUL", "w", stderr);
}
