#include "platform/file_kind.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/windows/temp_names.h"
#include "platform/windows/win_error.h"

namespace {

void describe(unsigned short mode, int64_t size, PlatFileInfo* info) {
    info->kind = (mode & _S_IFMT) == _S_IFREG   ? PlatFileKind::REGULAR
                 : (mode & _S_IFMT) == _S_IFCHR ? PlatFileKind::STREAM
                 : (mode & _S_IFMT) == _S_IFDIR ? PlatFileKind::DIRECTORY
                                                : PlatFileKind::OTHER;
    info->permissions = 0;
    info->size = size;
}

// The volume and the file's index on it: the same for every path to the file.
void identify(HANDLE handle, PlatFileInfo* info) {
    BY_HANDLE_FILE_INFORMATION file{};
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &file) == 0) return;
    info->device = file.dwVolumeSerialNumber;
    info->inode = (uint64_t{file.nFileIndexHigh} << 32) | file.nFileIndexLow;
}

}  // namespace

int plat_path_info(const char* asked, PlatFileInfo* info) {
    // The C runtime's stat refuses a folder named with a separator at its end.
    char path[MAX_PATH];
    const int n = std::snprintf(path, sizeof path, "%s", asked);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    for (size_t end = std::strlen(path); end > 1 && (path[end - 1] == '/' || path[end - 1] == '\\') &&
                                          path[end - 2] != ':';
         --end)
        path[end - 1] = '\0';
    struct _stat64 s {};
    if (_stat64(path, &s) != 0) return -1;
    describe(s.st_mode, s.st_size, info);
    if (info->kind == PlatFileKind::REGULAR || info->kind == PlatFileKind::DIRECTORY) {
        const HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        identify(handle, info);
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    return 0;
}

int plat_fd_info(int fd, PlatFileInfo* info) {
    struct _stat64 s {};
    if (_fstat64(fd, &s) != 0) return -1;
    describe(s.st_mode, s.st_size, info);
    if (info->kind == PlatFileKind::REGULAR) identify(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), info);
    return 0;
}

int64_t plat_read_link(const char*, char*, size_t) {
    errno = EINVAL;  // no path here is a link
    return -1;
}

int plat_create_temporary(char* path, const PlatFileInfo*) {
    return plat_temp_names::try_names(path, [](const char* name) -> std::optional<int> {
        // Shared for deletion: a Ctrl-C handler, on a thread of its own, can
        // then remove the file while it is still open for writing.
        const HANDLE handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return plat_temp_names::taken_or_failed();
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) CloseHandle(handle);
        return fd;
    });
}

int plat_replace(const char* from, const char* to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) return 0;
    errno = plat_errno_of(GetLastError());
    return -1;
}

int plat_remove(const char* path) {
    if (DeleteFileA(path) != 0) return 0;
    errno = plat_errno_of(GetLastError());
    return -1;
}

int plat_file_identity(const char* path, uint64_t* device, uint64_t* inode) {
    PlatFileInfo info;
    if (plat_path_info(path, &info) != 0) return -1;  // no links to follow here
    *device = info.device;
    *inode = info.inode;
    return 0;
}
