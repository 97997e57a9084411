#include "platform/temp_folder.h"

#include <cstdlib>
#include <cstring>

std::string plat_temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

int plat_create_temporary_folder(char* path) { return mkdtemp(path) != nullptr ? 0 : -1; }
