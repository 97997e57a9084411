/*
 * Learns the song's positions by letting a forked child play the ticks and send them back through
 * a pipe. The child writes a 64-bit count and then that many 32-bit positions, and its exit status
 * tells whether all of it was sent. The parent reads in the same order, reaps the child, and
 * accepts the result only if the song passed the wanted position.
 */
#include "tools/capture/song_course.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "stream/query.h"
#include "stream/schedule.h"

namespace {

// Runs in the child: the ticks alone. A tick observer, if set, only writes
// the child's own memory.
std::vector<int32_t> play_ticks(int32_t last_position, int64_t ticks_after) {
    std::vector<int32_t> positions;
    int64_t end = SONG_COURSE_MAX_TICKS;
    bool passed = false;
    // The loop's end moves once, at the first tick past the position: if that is tick 99 and
    // ticks_after is 2, end becomes 102 and ticks 100 and 101 still run. A later jump back in the
    // song does not move it again.
    for (int64_t tick = 0; tick < end; ++tick) {
        snd_tick();
        positions.push_back(snd_position());
        if (!passed && positions.back() > last_position) {
            passed = true;
            end = tick + 1 + ticks_after;
        }
    }
    return positions;
}

// A pipe may take only part of the data at once, so this goes on from where the last write
// stopped.
bool write_all(int fd, const void* data, size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = write(fd, at, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

bool read_all(int fd, void* data, size_t size) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = read(fd, at, size);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the writer closed early, which is a failure here because bytes are still
        // owed.
        if (got <= 0) return false;
        at += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

[[noreturn]] void child_main(int fd, int32_t last_position, int64_t ticks_after) {
    // The child holds a copy of the window and the GL context too; it touches
    // neither and leaves with _exit, so no exit handler runs on their behalf.
    const std::vector<int32_t> positions = play_ticks(last_position, ticks_after);
    const uint64_t count = positions.size();
    const bool sent = write_all(fd, &count, sizeof count) &&
                      write_all(fd, positions.data(), positions.size() * sizeof(int32_t));
    _exit(sent ? 0 : 1);
}

bool fail(std::string* error, const char* why) {
    *error = std::string("cannot follow the song ahead: ") + why;
    return false;
}

}  // namespace

size_t song_course_end(const std::vector<int32_t>& positions, int32_t last_position) {
    size_t i = 0;
    while (i < positions.size() && positions[i] <= last_position) ++i;
    return i;
}

bool song_course(int32_t last_position, int64_t ticks_after, std::vector<int32_t>* positions,
                 std::string* error) {
    int fds[2];
    if (pipe(fds) != 0) return fail(error, std::strerror(errno));
    const pid_t child = fork();
    if (child < 0) {
        // Saved first, since close may overwrite errno.
        const int number = errno;
        close(fds[0]);
        close(fds[1]);
        return fail(error, std::strerror(number));
    }
    if (child == 0) {
        close(fds[0]);
        child_main(fds[1], last_position, ticks_after);
    }
    // While the parent held a write end, a child that died early would never show as end of file,
    // and read_all would wait forever.
    close(fds[1]);
    uint64_t count = 0;
    // The count is checked before it sizes the vector; the bound is the most play_ticks can
    // return, when the very last allowed tick passes the position.
    bool got = read_all(fds[0], &count, sizeof count) &&
               count <= static_cast<uint64_t>(SONG_COURSE_MAX_TICKS + ticks_after);
    if (got) {
        positions->resize(count);
        got = read_all(fds[0], positions->data(), count * sizeof(int32_t));
    }
    // Closed before the wait, so a child still writing after a failed read gets an error instead
    // of blocking both processes.
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return fail(error, "the copy playing it failed");
    if (song_course_end(*positions, last_position) == positions->size()) {
        *error = "does not pass position " + std::to_string(last_position) +
                 " within 30 minutes; it seems to loop forever";
        return false;
    }
    return true;
}
