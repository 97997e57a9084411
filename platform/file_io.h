// Files as numbered descriptors, in binary on every system: the bytes written
// are the bytes in the file (Windows would otherwise turn each 10 into 13 10),
// and no descriptor is inherited by a program started later.
//
// Every call answers as its POSIX namesake does: a count or 0 for success, -1
// with errno set for a failure.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int PLAT_STDIN = 0;
inline constexpr int PLAT_STDOUT = 1;
inline constexpr int PLAT_STDERR = 2;

// Creates `path` for writing, or empties it when it exists.
int plat_open_new(const char* path);
// Opens `path` for reading.
int plat_open_read(const char* path);
// The same without waiting for anything: a named pipe with no writer would
// hold plat_open_read until one came. (Reads still wait as usual.)
int plat_open_read_now(const char* path);
// Opens an existing `path` (a pipe or a device) for writing, as it is; a
// terminal opened this way does not become the process's own.
int plat_open_existing(const char* path);

int64_t plat_read(int fd, void* to, size_t bytes);
int64_t plat_write(int fd, const void* from, size_t bytes);
// Writes at `offset` without moving the descriptor's position.
int64_t plat_write_at(int fd, const void* from, size_t bytes, int64_t offset);
// Cuts the file to `length` bytes and puts the position there.
int plat_cut(int fd, int64_t length);
int plat_close(int fd);

// True when `fd` is a terminal (a console on Windows).
bool plat_is_terminal(int fd);

// Puts standard output in binary, for data written there (a WAV stream).
// Nothing to do where every stream is binary.
void plat_binary_stdout();
