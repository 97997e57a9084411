#include "platform/temp_folder.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/windows/win_error.h"

namespace {

// A new folder's letters, as plat_create_temporary's.
constexpr char TEMP_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";  // names ignore case here
constexpr uint32_t TEMP_LETTER_COUNT = sizeof TEMP_LETTERS - 1;
constexpr int TEMP_TRIES = 100;

}  // namespace

std::string plat_temp_folder() {
    char path[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof path, path);
    std::string folder = n > 0 && n < sizeof path ? std::string(path, n) : std::string(".");
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') && folder[folder.size() - 2] != ':')
        folder.pop_back();
    return folder;
}

int plat_create_temporary_folder(char* path) {
    const size_t length = std::strlen(path);
    const size_t pattern = std::strlen(PLAT_TEMP_PATTERN);
    if (length < pattern || std::strcmp(path + length - pattern, PLAT_TEMP_PATTERN) != 0) {
        errno = EINVAL;
        return -1;
    }
    char* letters = path + length - pattern;
    uint32_t seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
    for (int attempt = 0; attempt < TEMP_TRIES; ++attempt) {
        uint32_t n = seed;
        for (size_t i = 0; i < pattern; ++i, n /= TEMP_LETTER_COUNT) letters[i] = TEMP_LETTERS[n % TEMP_LETTER_COUNT];
        if (CreateDirectoryA(path, nullptr)) return 0;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            errno = plat_errno_of(error);
            return -1;
        }
        seed = seed * 1664525u + 1013904223u;
    }
    errno = EEXIST;
    return -1;
}
