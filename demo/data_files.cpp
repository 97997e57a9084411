#include "demo/data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef GLIM_DATA_FROM_BIN
#error "GLIM_DATA_FROM_BIN: the data folder relative to the program's, set by the build"
#endif

namespace {

bool is_bare(const char* name) { return std::strchr(name, '/') == nullptr; }

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

std::string demo_data_folder() {
    // The kernel's link is already free of symbolic links, so ".." may be
    // resolved by text.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return "";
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

namespace {

bool refuse(int error, const char* why_text, std::string* why) {
    *why = why_text != nullptr ? why_text : std::strerror(error);
    errno = error;
    return false;
}

}  // namespace

bool demo_data_read(const std::string& path, size_t most, std::vector<uint8_t>* bytes, std::string* why) {
    bytes->clear();
    // mend: opened without blocking and looked at before any read, so a
    // named pipe in a data file's place is refused instead of hanging start-up.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(errno, nullptr, why);
    struct stat info {};
    const bool looked = fstat(fd, &info) == 0;
    if (!looked || !S_ISREG(info.st_mode)) {
        const int error = !looked ? errno : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        close(fd);
        return refuse(error, error == EINVAL ? "not a regular file" : nullptr, why);
    }
    const auto size = static_cast<size_t>(info.st_size > 0 ? info.st_size : 0);
    bytes->resize(size < most ? size : most);
    size_t got = 0;
    while (got < bytes->size()) {
        const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            return refuse(error, nullptr, why);
        }
        if (n == 0) break;  // cut short since it was looked at
        got += static_cast<size_t>(n);
    }
    bytes->resize(got);
    close(fd);
    return true;
}

std::string demo_data_places(const char* name) {
    const std::string folder = demo_data_folder();
    if (!is_bare(name) || folder.empty()) return "";
    return " (looked in the working directory and " + folder + ")";
}
