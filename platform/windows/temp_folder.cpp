#include "platform/temp_folder.h"

#include <windows.h>

#include <optional>

#include "platform/windows/temp_names.h"

std::string plat_temp_folder() {
    char path[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof path, path);
    std::string folder = n > 0 && n < sizeof path ? std::string(path, n) : std::string(".");
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') && folder[folder.size() - 2] != ':')
        folder.pop_back();
    return folder;
}

int plat_create_temporary_folder(char* path) {
    return plat_temp_names::try_names(path, [](const char* name) -> std::optional<int> {
        if (CreateDirectoryA(name, nullptr)) return 0;
        return plat_temp_names::taken_or_failed();
    });
}
