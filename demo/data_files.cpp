#include "demo/data_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_io.h"
#include "platform/file_kind.h"
#include "platform/program_path.h"

#ifndef GLIM_DATA_FROM_BIN
#error "GLIM_DATA_FROM_BIN: the data folder relative to the program's, set by the build"
#endif

namespace {

// What CMake leaves in every build folder, and an install never has.
constexpr const char* BUILD_TREE_MARK = "CMakeCache.txt";

bool is_bare(const char* name) { return std::strchr(name, '/') == nullptr; }

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool refuse(int error, const char* why_text, std::string* why) {
    *why = why_text != nullptr ? why_text : std::strerror(error);
    errno = error;
    return false;
}

}  // namespace

std::string demo_data_folder() {
    // The program's path is already free of symbolic links, so ".." may be
    // resolved by text.
    const std::filesystem::path program = plat_program_path();
    if (program.empty()) return "";
    // A build tree keeps the data files it generates beside its programs.
    if (exists((program.parent_path() / BUILD_TREE_MARK).string())) return program.parent_path().string();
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

bool demo_data_read(const std::string& path, size_t most, std::vector<uint8_t>* bytes, std::string* why) {
    bytes->clear();
    // mend: opened without waiting and looked at before any read, so a
    // named pipe in a data file's place is refused instead of hanging start-up.
    const int fd = plat_open_read_now(path.c_str());
    if (fd < 0) return refuse(errno, nullptr, why);
    PlatFileInfo info;
    const bool looked = plat_fd_info(fd, &info) == 0;
    if (!looked || info.kind != PlatFileKind::REGULAR) {
        const int error = !looked ? errno : info.kind == PlatFileKind::DIRECTORY ? EISDIR : EINVAL;
        plat_close(fd);
        return refuse(error, error == EINVAL ? "not a regular file" : nullptr, why);
    }
    const auto size = static_cast<size_t>(info.size > 0 ? info.size : 0);
    bytes->resize(size < most ? size : most);
    size_t got = 0;
    while (got < bytes->size()) {
        const int64_t n = plat_read(fd, bytes->data() + got, bytes->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            plat_close(fd);
            return refuse(error, nullptr, why);
        }
        if (n == 0) break;  // cut short since it was looked at
        got += static_cast<size_t>(n);
    }
    bytes->resize(got);
    plat_close(fd);
    return true;
}

std::string demo_data_places(const char* name) {
    const std::string folder = demo_data_folder();
    if (!is_bare(name) || folder.empty()) return "";
    return " (looked in the working directory and " + folder + ")";
}
