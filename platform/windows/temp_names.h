// Fresh names for temporary files and folders: the PLAT_TEMP_PATTERN at the
// end of a path is replaced by letters until a name is found that nothing
// has yet.
#pragma once

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/file_kind.h"
#include "platform/windows/win_error.h"

namespace plat_temp_names {

constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";  // names ignore case here
constexpr uint32_t LETTER_COUNT = sizeof LETTERS - 1;
constexpr int TRIES = 100;

// What a `make` that failed returns: nothing when the name was taken (the
// next one is tried), else -1 with errno naming the reason.
inline std::optional<int> taken_or_failed() {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
    errno = plat_errno_of(error);
    return -1;
}

// Calls `make(path)` with fresh names in `path` until it returns a result;
// -1 with errno EINVAL when `path` does not end in the pattern, EEXIST when
// every name tried was taken.
template <typename Make>
int try_names(char* path, Make make) {
    const size_t length = std::strlen(path);
    const size_t pattern = std::strlen(PLAT_TEMP_PATTERN);
    if (length < pattern || std::strcmp(path + length - pattern, PLAT_TEMP_PATTERN) != 0) {
        errno = EINVAL;
        return -1;
    }
    char* letters = path + length - pattern;
    uint32_t seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
    for (int attempt = 0; attempt < TRIES; ++attempt) {
        uint32_t n = seed;
        for (size_t i = 0; i < pattern; ++i, n /= LETTER_COUNT) letters[i] = LETTERS[n % LETTER_COUNT];
        if (const std::optional<int> result = make(path)) return *result;
        seed = seed * 1664525u + 1013904223u;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace plat_temp_names
