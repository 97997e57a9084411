// Where the demo's data files are opened from. A bare name is looked for in
// the working directory first, so a file of the user's own there wins, and
// then in the installed data folder, found from the running program's own
// path: <program's folder>/GLIM_DATA_FROM_BIN (../share/glimmerfall for an
// install to any prefix), so an installed tree still works when moved; in a
// build tree, the program's own folder, where the build writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The meshes the demo reads, by bare name, in the order of demo_meshes.
inline constexpr const char* DEMO_MESH_FILES[] = {"kuutio.dump", "pallo.dump", "piikit.dump", "ratas.dump"};

// The path to open for `name`: `name` itself when it holds a slash or exists
// in the working directory, else the data folder's copy when that exists,
// else `name` again, so that opening it fails as a missing file does.
std::string demo_data_path(const char* name);

// The installed data folder (the build folder for a program run from its
// build tree), or "" when the program's own path is unknown.
std::string demo_data_folder();

// Reads up to `most` bytes of the data file at `path` (a path demo_data_path
// gave) into `bytes`, without waiting on it: anything but a regular file (a
// named pipe would hold open() until a writer came, a device could be read
// for ever) is refused. False with the reason in `why` and errno kept: EINVAL
// and "not a regular file", or the system's text (EISDIR for a folder).
bool demo_data_read(const std::string& path, size_t most, std::vector<uint8_t>* bytes, std::string* why);

// For the error line of a bare name found nowhere: where it was looked for,
// as " (looked in the working directory and FOLDER)"; "" for a name with a
// slash, or when the data folder is unknown.
std::string demo_data_places(const char* name);
