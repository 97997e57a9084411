// What a path names, and the replacing of a file by a finished temporary
// one. Links are followed by the caller, one at a time, where the system has
// them (Linux); on Windows no path is a link, and a file is replaced by
// moving the temporary one over it.
//
// Calls answer as their POSIX namesakes do: 0 (or a count) for success, -1
// with errno set for a failure.
#pragma once

#include <cstddef>
#include <cstdint>

enum class PlatFileKind {
    REGULAR,
    LINK,       // a symbolic link (never on Windows)
    STREAM,     // a named pipe or a character device: written in order, never seeking
    DIRECTORY,
    OTHER,
};

struct PlatFileInfo {
    PlatFileKind kind = PlatFileKind::OTHER;
    uint32_t permissions = 0;  // POSIX permission bits (07777); 0 where there are none
    uint64_t device = 0;       // with `inode`, the file itself, whatever path reaches it
    uint64_t inode = 0;
    int64_t size = 0;          // bytes, of a regular file
};

// What `path` itself is (a link is described, not followed); -1 with ENOENT
// when nothing has that name.
int plat_path_info(const char* path, PlatFileInfo* info);
// What the open `fd` is.
int plat_fd_info(int fd, PlatFileInfo* info);
// The file `path` names, links followed: the device and inode of
// PlatFileInfo. -1 when there is none.
int plat_file_identity(const char* path, uint64_t* device, uint64_t* inode);
// The target of the link `path`, not terminated, in at most `bytes` bytes:
// its length.
int64_t plat_read_link(const char* path, char* to, size_t bytes);

// The suffix plat_create_temporary replaces.
inline constexpr const char* PLAT_TEMP_PATTERN = "XXXXXX";
// Creates a file of a new name for writing: `path` ends in PLAT_TEMP_PATTERN,
// which is replaced by the name's own letters. The file gets the permissions of
// `replaced` when given, or those of any new file (best effort).
int plat_create_temporary(char* path, const PlatFileInfo* replaced);
// Puts the file `from` in the place of `to`, which may exist, in one step.
int plat_replace(const char* from, const char* to);
// Removes the file `path`; safe in a signal handler where that matters.
int plat_remove(const char* path);
