#include "tools/capture/output_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/child_process.h"
#include "platform/temp_folder.h"

namespace {

// DIR/.NAME.partial-PID.EXT: hidden, tied to this process, and ending in the
// extension ffmpeg chooses the container by.
std::string temporary_name(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string extension = p.extension().string();
    std::string name = "." + p.stem().string() + ".partial-" + std::to_string(plat_process_id()) + extension;
    return (p.has_parent_path() ? p.parent_path() / name : std::filesystem::path(name)).string();
}

bool plain_or_missing(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

}  // namespace

OutputFiles::~OutputFiles() {
    for (const Entry& e : entries_)
        if (e.writing != e.path) std::remove(e.writing.c_str());
}

bool OutputFiles::add(const std::string& path, std::string* writing, std::string* error) {
    for (const Entry& e : entries_) {
        if (e.path == path) {
            *error = "named for two outputs";
            return false;
        }
    }
    const std::string name = plain_or_missing(path) ? temporary_name(path) : path;
    if (name == path) {
        // Not opened to try it: a FIFO's reader would take the close for the
        // end of what it reads, before the output came.
        if (access(path.c_str(), W_OK) != 0) {
            *error = std::string("cannot write: ") + std::strerror(errno);
            return false;
        }
    } else {
        std::FILE* file = std::fopen(name.c_str(), "wb");
        if (file == nullptr) {
            // The folder is what fails: name it as the user wrote it.
            *error = std::string("cannot create: ") + std::strerror(errno);
            return false;
        }
        std::fclose(file);
    }
    entries_.push_back({path, name});
    *writing = name;
    return true;
}

bool OutputFiles::commit(std::string* failed, std::string* error) {
    for (Entry& e : entries_) {
        if (e.writing == e.path) continue;
        if (std::rename(e.writing.c_str(), e.path.c_str()) != 0) {
            *failed = e.path;
            *error = std::string("cannot replace: ") + std::strerror(errno);
            return false;
        }
        // Marks the entry as done, so the destructor leaves the finished file alone.
        e.writing = e.path;
    }
    return true;
}

PictureFolders::~PictureFolders() {
    std::error_code ignored;
    for (const std::string& dir : made_) std::filesystem::remove(dir, ignored);  // only an empty one goes
}

bool PictureFolders::ensure(const std::string& dir, std::string* error) {
    std::error_code failed;
    if (std::filesystem::create_directory(dir, failed)) {
        made_.push_back(dir);
        return true;
    }
    if (failed && failed.value() != EEXIST) {
        *error = std::string("cannot create folder: ") + std::strerror(failed.value());
        return false;
    }
    struct stat info {};
    if (stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    *error = "exists and is not a folder";
    return false;
}

std::vector<std::string> OutputFiles::unfinished() const {
    std::vector<std::string> names;
    for (const Entry& e : entries_)
        if (e.writing != e.path) names.push_back(e.path);
    return names;
}

WorkDir::~WorkDir() {
    std::error_code ignored;
    // The error code keeps remove_all from throwing out of a destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

bool WorkDir::create(std::string* error) {
    std::string pattern = plat_temp_folder() + "/glimmerfall-capture." + PLAT_TEMP_PATTERN;
    if (plat_create_temporary_folder(pattern.data()) != 0) {
        *error = pattern + ": cannot create: " + std::strerror(errno);
        return false;
    }
    path_ = pattern;
    return true;
}
