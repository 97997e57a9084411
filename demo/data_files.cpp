#include "demo/data_files.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/program_path.h"

#ifndef GLIM_DATA_FROM_BIN
#error "GLIM_DATA_FROM_BIN: the data folder relative to the program's, set by the build"
#endif

namespace {

bool is_bare(const char* name) { return std::strchr(name, '/') == nullptr; }

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

std::string demo_data_folder() {
    // The program's path is already free of symbolic links, so ".." may be
    // resolved by text.
    const std::filesystem::path program = plat_program_path();
    if (program.empty()) return "";
    return (program.parent_path() / GLIM_DATA_FROM_BIN).lexically_normal().string();
}

std::string demo_data_path(const char* name) {
    // mend: a bare name was only ever opened in the working directory, so the
    // demo ran only from its build folder; installed, it runs from any folder.
    if (!is_bare(name) || exists(name)) return name;
    const std::string folder = demo_data_folder();
    if (folder.empty()) return name;
    std::string installed = folder + "/" + name;
    return exists(installed) ? installed : name;
}

std::string demo_data_places(const char* name) {
    const std::string folder = demo_data_folder();
    if (!is_bare(name) || folder.empty()) return "";
    return " (looked in the working directory and " + folder + ")";
}
