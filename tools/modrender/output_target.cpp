#include "tools/modrender/output_target.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/ending_signals.h"
#include "platform/file_io.h"
#include "platform/file_kind.h"

namespace {

constexpr int MOST_LINKS = 40;  // as the kernel's own limit on a path's links
constexpr const char* TEMP_PREFIX = ".part-";  // then PLAT_TEMP_PATTERN

const OutputTarget* interrupted_target = nullptr;

void remove_temporary() {
    // Only async-signal-safe calls: the process ends right after.
    if (interrupted_target != nullptr && interrupted_target->temp[0] != '\0')
        plat_remove(interrupted_target->temp);
}

// Returns false every time, so a failing caller can report and leave in one statement. Text too
// long for `why` is cut but still terminated.
bool say(char (&why)[OUTPUT_WHY_BYTES], const char* what, const char* reason) {
    std::snprintf(why, sizeof why, "%s: %s", what, reason);
    return false;
}

bool copy_path(char (&to)[OUTPUT_PATH_BYTES], const char* from) {
    const int n = std::snprintf(to, sizeof to, "%s", from);
    // snprintf returns the length it wanted to write, so a result of 4096 or more means the copy
    // was cut.
    return n >= 0 && static_cast<size_t>(n) < sizeof to;
}

// The path a link's `target` names, read from the folder `link` is in.
bool beside(char (&path)[OUTPUT_PATH_BYTES], const char* target) {
    if (target[0] == '/') return copy_path(path, target);
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return copy_path(path, target);
    // Counts the slash too: for path a/b/link and target c.wav, `folder` is 4 and the result is
    // a/b/c.wav.
    const size_t folder = static_cast<size_t>(slash - path) + 1;
    const size_t length = std::strlen(target);
    if (folder + length >= sizeof path) return false;
    std::memcpy(path + folder, target, length + 1);
    return true;
}

// Follows `path` through its symbolic links. `exists` tells whether the last
// of them leads to anything; `info` then describes it.
bool follow_links(char (&path)[OUTPUT_PATH_BYTES], PlatFileInfo& info, bool& exists,
                  char (&why)[OUTPUT_WHY_BYTES]) {
    for (int links = 0;; ++links) {
        if (plat_path_info(path, &info) != 0) {
            exists = false;
            return errno == ENOENT || say(why, "cannot write WAV file", std::strerror(errno));
        }
        if (info.kind != PlatFileKind::LINK) {
            exists = true;
            return true;
        }
        if (links == MOST_LINKS) return say(why, "cannot write WAV file", std::strerror(ELOOP));
        char target[OUTPUT_PATH_BYTES];
        const int64_t got = plat_read_link(path, target, sizeof target - 1);
        if (got < 0) return say(why, "cannot read the link", std::strerror(errno));
        target[got] = '\0';
        if (static_cast<size_t>(got) == sizeof target - 1 || !beside(path, target)) {
            return say(why, "cannot write WAV file", std::strerror(ENAMETOOLONG));
        }
    }
}

// The finished file gets the permissions the file it replaces had, or
// those of a new file.
bool open_temporary(OutputTarget& target, const PlatFileInfo* replaced, char (&why)[OUTPUT_WHY_BYTES]) {
    const int n = std::snprintf(target.temp, sizeof target.temp, "%s%s%s", target.path, TEMP_PREFIX,
                                PLAT_TEMP_PATTERN);
    if (n < 0 || static_cast<size_t>(n) >= sizeof target.temp) {
        return say(why, "cannot create WAV file", std::strerror(ENAMETOOLONG));
    }
    target.fd = plat_create_temporary(target.temp, replaced);
    if (target.fd < 0) {
        target.temp[0] = '\0';
        return say(why, "cannot create WAV file", std::strerror(errno));
    }
    return true;
}

bool open_stream(OutputTarget& target, char (&why)[OUTPUT_WHY_BYTES]) {
    target.fd = plat_open_existing(target.path);
    if (target.fd < 0) return say(why, "cannot open for writing", std::strerror(errno));
    // What was opened is what was looked at, not something put there since.
    PlatFileInfo info;
    if (plat_fd_info(target.fd, &info) != 0 || info.kind != PlatFileKind::STREAM) {
        plat_close(target.fd);
        target.fd = -1;
        return say(why, "cannot write WAV file", "it changed while being opened");
    }
    return true;
}

}  // namespace

bool output_open(const char* asked, const OutputNotThis* not_this, OutputTarget& target,
                 char (&why)[OUTPUT_WHY_BYTES]) {
    target = OutputTarget{};
    if (std::strcmp(asked, "-") == 0) {
        target.kind = OutputKind::STREAM;
        target.name = "standard output";
        if (plat_is_terminal(PLAT_STDOUT)) {
            return say(why, "will not write WAV data to a terminal", "name a file or redirect it");
        }
        plat_binary_stdout();
        target.fd = PLAT_STDOUT;
        return true;
    }
    target.name = asked;
    if (!copy_path(target.path, asked)) return say(why, "cannot write WAV file", std::strerror(ENAMETOOLONG));
    PlatFileInfo info;
    bool exists = false;
    if (!follow_links(target.path, info, exists, why)) return false;
    // mend: a render over its own input would replace the module with a WAV.
    if (exists && not_this != nullptr && not_this->inode != 0 && info.device == not_this->device &&
        info.inode == not_this->inode) {
        std::snprintf(why, sizeof why, "is the same file as the input %s; will not write over it", not_this->name);
        return false;
    }
    if (!exists || info.kind == PlatFileKind::REGULAR) {
        target.kind = OutputKind::REGULAR;
        return open_temporary(target, exists ? &info : nullptr, why);
    }
    if (info.kind == PlatFileKind::STREAM) {
        target.kind = OutputKind::STREAM;
        return open_stream(target, why);
    }
    if (info.kind == PlatFileKind::DIRECTORY) return say(why, "cannot write WAV file", std::strerror(EISDIR));
    return say(why, "cannot write WAV file", "not a file, a named pipe or a character device");
}

bool output_commit(OutputTarget& target, char (&why)[OUTPUT_WHY_BYTES]) {
    if (target.kind != OutputKind::REGULAR) return true;
    if (plat_replace(target.temp, target.path) != 0) {
        say(why, "cannot write WAV file", std::strerror(errno));
        output_abandon(target);
        return false;
    }
    target.temp[0] = '\0';
    return true;
}

void output_abandon(OutputTarget& target) {
    if (target.kind == OutputKind::REGULAR && target.temp[0] != '\0') {
        plat_remove(target.temp);
        target.temp[0] = '\0';
    }
}

void output_abandon_on_signals(const OutputTarget& target) {
    interrupted_target = &target;
    plat_clean_up_when_ended(remove_temporary);
}
