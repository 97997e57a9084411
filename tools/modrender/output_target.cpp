/*
 * Opens the place the WAV bytes go to and, for a regular file, moves the finished result into
 * place. output_open resolves the path and then takes one of two ways: open_temporary, whose file
 * gets the real name only through output_commit, or a stream, which has nothing to rename. The
 * shared state is `temp`: commit and abandon clear it, and the signal handler reads it through
 * interrupted_target. Writing to `fd` happens between opening and committing; neither commit nor
 * abandon closes it.
 */
#include "tools/modrender/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MOST_LINKS = 40;  // as the kernel's own limit on a path's links
// The six X's must come last, because mkostemp replaces exactly those. The suffix follows the
// whole path, so the temporary file shares its folder and the later rename stays within one
// directory.
constexpr const char* TEMP_SUFFIX = ".part-XXXXXX";
constexpr mode_t NEW_FILE_MODE = 0666;  // before the umask, as for any new file
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGHUP, SIGTERM};

const OutputTarget* interrupted_target = nullptr;

void remove_temporary_and_end(int signal_number) {
    // Only async-signal-safe calls: unlink, then the signal's own default.
    if (interrupted_target != nullptr && interrupted_target->temp[0] != '\0')
        unlink(interrupted_target->temp);
    // Without the default action back in place, raise would lead into this handler again instead
    // of ending the process.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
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
bool follow_links(char (&path)[OUTPUT_PATH_BYTES], struct stat& info, bool& exists,
                  char (&why)[OUTPUT_WHY_BYTES]) {
    for (int links = 0;; ++links) {
        if (lstat(path, &info) != 0) {
            exists = false;
            // A missing name is no failure: it is a file still to be made, even at the end of a
            // dangling link.
            return errno == ENOENT || say(why, "cannot write WAV file", std::strerror(errno));
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            return true;
        }
        // Forty links are followed and a forty-first is refused, which also ends a circle of
        // links.
        if (links == MOST_LINKS) return say(why, "cannot write WAV file", std::strerror(ELOOP));
        char target[OUTPUT_PATH_BYTES];
        const ssize_t got = readlink(path, target, sizeof target - 1);
        if (got < 0) return say(why, "cannot read the link", std::strerror(errno));
        target[got] = '\0';
        // readlink neither terminates its result nor reports a cut, so a completely filled buffer
        // counts as too long.
        if (static_cast<size_t>(got) == sizeof target - 1 || !beside(path, target)) {
            return say(why, "cannot write WAV file", std::strerror(ENAMETOOLONG));
        }
    }
}

mode_t new_file_mode() {
    // umask gives the old mask only in exchange for a new one, so it is put back at once. A mask
    // of 022 yields 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return NEW_FILE_MODE & ~mask;
}

bool open_temporary(OutputTarget& target, const struct stat* replaced, char (&why)[OUTPUT_WHY_BYTES]) {
    const int n = std::snprintf(target.temp, sizeof target.temp, "%s%s", target.path, TEMP_SUFFIX);
    if (n < 0 || static_cast<size_t>(n) >= sizeof target.temp) {
        return say(why, "cannot create WAV file", std::strerror(ENAMETOOLONG));
    }
    target.fd = mkostemp(target.temp, O_CLOEXEC);
    if (target.fd < 0) {
        // Empty means nothing to remove; otherwise output_abandon would unlink a name that was
        // never created.
        target.temp[0] = '\0';
        return say(why, "cannot create WAV file", std::strerror(errno));
    }
    // mkostemp makes it private to its owner; the finished file gets what
    // the file it replaces had, or what a new file would. Best effort: a
    // file system without permissions refuses, and the render goes on.
    const mode_t mode = replaced != nullptr ? replaced->st_mode & 07777 : new_file_mode();
    (void)fchmod(target.fd, mode);
    return true;
}

bool open_stream(OutputTarget& target, char (&why)[OUTPUT_WHY_BYTES]) {
    // There is no O_CREAT, so a pipe or device that has vanished gives an error, not a new regular
    // file.
    target.fd = open(target.path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (target.fd < 0) return say(why, "cannot open for writing", std::strerror(errno));
    // What was opened is what was looked at, not something put there since.
    struct stat info {};
    if (fstat(target.fd, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
        close(target.fd);
        target.fd = -1;
        return say(why, "cannot write WAV file", "it changed while being opened");
    }
    return true;
}

}  // namespace

bool output_open(const char* asked, OutputTarget& target, char (&why)[OUTPUT_WHY_BYTES]) {
    target = OutputTarget{};
    if (std::strcmp(asked, "-") == 0) {
        target.kind = OutputKind::STREAM;
        target.name = "standard output";
        if (isatty(STDOUT_FILENO) != 0) {
            return say(why, "will not write WAV data to a terminal", "name a file or redirect it");
        }
        target.fd = STDOUT_FILENO;
        return true;
    }
    // Only the pointer is kept, so `asked` must live as long as the target's name is used.
    target.name = asked;
    if (!copy_path(target.path, asked)) return say(why, "cannot write WAV file", std::strerror(ENAMETOOLONG));
    struct stat info {};
    bool exists = false;
    if (!follow_links(target.path, info, exists, why)) return false;
    if (!exists || S_ISREG(info.st_mode)) {
        target.kind = OutputKind::REGULAR;
        return open_temporary(target, exists ? &info : nullptr, why);
    }
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
        target.kind = OutputKind::STREAM;
        return open_stream(target, why);
    }
    if (S_ISDIR(info.st_mode)) return say(why, "cannot write WAV file", std::strerror(EISDIR));
    return say(why, "cannot write WAV file", "not a file, a named pipe or a character device");
}

bool output_commit(OutputTarget& target, char (&why)[OUTPUT_WHY_BYTES]) {
    if (target.kind != OutputKind::REGULAR) return true;
    if (std::rename(target.temp, target.path) != 0) {
        // The reason is taken before output_abandon, whose unlink may change errno.
        say(why, "cannot write WAV file", std::strerror(errno));
        output_abandon(target);
        return false;
    }
    target.temp[0] = '\0';
    return true;
}

void output_abandon(OutputTarget& target) {
    if (target.kind == OutputKind::REGULAR && target.temp[0] != '\0') {
        unlink(target.temp);
        target.temp[0] = '\0';
    }
}

void output_abandon_on_signals(const OutputTarget& target) {
    // Set before the handlers are installed, so a signal arriving at once already finds the
    // target.
    interrupted_target = &target;
    for (const int signal_number : ENDING_SIGNALS) std::signal(signal_number, remove_temporary_and_end);
}
