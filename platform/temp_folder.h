// Where temporary files go, and a folder of a new name there.
#pragma once

#include <string>

#include "platform/file_kind.h"

// The folder for temporary files: TMPDIR or /tmp on Linux, Windows' own
// (TEMP) there; without a separator at its end.
std::string plat_temp_folder();

// Creates a new folder: `path` ends in PLAT_TEMP_PATTERN, which is replaced
// by the name's own letters; only this user may enter it (Linux).
int plat_create_temporary_folder(char* path);
