#include "platform/file_io.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace {

// The C runtime's calls take an unsigned int count.
unsigned int chunk(size_t bytes) { return bytes > INT_MAX ? INT_MAX : static_cast<unsigned int>(bytes); }

}  // namespace

int plat_open_new(const char* path) {
    return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

int plat_open_read(const char* path) { return _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT); }

int plat_open_read_now(const char* path) { return plat_open_read(path); }  // opening never waits here

int plat_open_existing(const char* path) { return _open(path, _O_WRONLY | _O_BINARY | _O_NOINHERIT); }

int64_t plat_read(int fd, void* to, size_t bytes) { return _read(fd, to, chunk(bytes)); }

int64_t plat_write(int fd, const void* from, size_t bytes) { return _write(fd, from, chunk(bytes)); }

int64_t plat_write_at(int fd, const void* from, size_t bytes, int64_t offset) {
    // No positioned write in the C runtime: seek there and back.
    const int64_t was = _lseeki64(fd, 0, SEEK_CUR);
    if (was < 0 || _lseeki64(fd, offset, SEEK_SET) != offset) return -1;
    const int64_t wrote = _write(fd, from, chunk(bytes));
    const int error = errno;
    if (_lseeki64(fd, was, SEEK_SET) != was) return -1;
    errno = error;
    return wrote;
}

int plat_cut(int fd, int64_t length) {
    if (_chsize_s(fd, length) != 0) return -1;
    return _lseeki64(fd, length, SEEK_SET) == length ? 0 : -1;
}

int plat_close(int fd) { return _close(fd); }

bool plat_is_terminal(int fd) { return _isatty(fd) != 0; }

void plat_binary_stdout() { (void)_setmode(PLAT_STDOUT, _O_BINARY); }
