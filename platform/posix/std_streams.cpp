#include "platform/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

void plat_open_missing_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) close(opened);  // lower numbers are open: never
        }
    }
}

int plat_push_back_input(const char* text) {
    // Last in, first out: from the end.
    for (size_t i = std::strlen(text); i > 0; --i) {
        if (std::ungetc(static_cast<unsigned char>(text[i - 1]), stdin) == EOF) return -1;
    }
    return 0;
}
