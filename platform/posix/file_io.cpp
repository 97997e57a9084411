#include "platform/file_io.h"

#include <fcntl.h>
#include <unistd.h>

int plat_open_new(const char* path) { return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); }

int plat_open_read(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }

int plat_open_read_now(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) (void)fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int plat_open_existing(const char* path) { return open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC); }

int64_t plat_read(int fd, void* to, size_t bytes) { return read(fd, to, bytes); }

int64_t plat_write(int fd, const void* from, size_t bytes) { return write(fd, from, bytes); }

int64_t plat_write_at(int fd, const void* from, size_t bytes, int64_t offset) {
    return pwrite(fd, from, bytes, static_cast<off_t>(offset));
}

int plat_cut(int fd, int64_t length) {
    const auto end = static_cast<off_t>(length);
    return ftruncate(fd, end) == 0 && lseek(fd, end, SEEK_SET) == end ? 0 : -1;
}

int plat_close(int fd) { return close(fd); }

bool plat_is_terminal(int fd) { return isatty(fd) != 0; }

void plat_binary_stdout() {}
