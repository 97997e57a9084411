#include "platform/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr mode_t NEW_FILE_MODE = 0666;  // before the umask, as for any new file

void describe(const struct stat& s, PlatFileInfo* info) {
    info->kind = S_ISREG(s.st_mode)                          ? PlatFileKind::REGULAR
                 : S_ISLNK(s.st_mode)                        ? PlatFileKind::LINK
                 : S_ISFIFO(s.st_mode) || S_ISCHR(s.st_mode) ? PlatFileKind::STREAM
                 : S_ISDIR(s.st_mode)                        ? PlatFileKind::DIRECTORY
                                                             : PlatFileKind::OTHER;
    info->permissions = s.st_mode & 07777;
    info->device = s.st_dev;
    info->inode = s.st_ino;
    info->size = s.st_size;
}

mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return NEW_FILE_MODE & ~mask;
}

}  // namespace

int plat_path_info(const char* path, PlatFileInfo* info) {
    struct stat s {};
    if (lstat(path, &s) != 0) return -1;
    describe(s, info);
    return 0;
}

int plat_fd_info(int fd, PlatFileInfo* info) {
    struct stat s {};
    if (fstat(fd, &s) != 0) return -1;
    describe(s, info);
    return 0;
}

int64_t plat_read_link(const char* path, char* to, size_t bytes) { return readlink(path, to, bytes); }

int plat_create_temporary(char* path, const PlatFileInfo* replaced) {
    const int fd = mkostemp(path, O_CLOEXEC);
    if (fd < 0) return -1;
    // mkostemp makes it private to its owner. Best effort: a file system
    // without permissions refuses, and the file is written all the same.
    const mode_t mode = replaced != nullptr ? static_cast<mode_t>(replaced->permissions) : new_file_mode();
    (void)fchmod(fd, mode);
    return fd;
}

int plat_replace(const char* from, const char* to) { return std::rename(from, to); }

int plat_remove(const char* path) { return unlink(path); }

int plat_file_identity(const char* path, uint64_t* device, uint64_t* inode) {
    struct stat info {};
    if (stat(path, &info) != 0) return -1;
    *device = info.st_dev;
    *inode = info.st_ino;
    return 0;
}
