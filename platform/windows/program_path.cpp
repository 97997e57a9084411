#include "platform/program_path.h"

#include <windows.h>

constexpr DWORD MOST_PATH_BYTES = 32768;  // the longest path Windows has

std::string plat_program_path() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD got = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) return "";
        if (got < path.size()) {
            path.resize(got);
            return path;
        }
        // Cut short: try again with room for more.
        if (path.size() >= MOST_PATH_BYTES) return "";
        path.resize(path.size() * 2);
    }
}
