#include "tools/capture/song_course.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "demo/data_files.h"
#include "platform/file_io.h"
#include "platform/process_copy.h"
#include "stream/front.h"
#include "stream/output.h"
#include "stream/query.h"
#include "stream/schedule.h"

namespace {

// Runs in the copy: the ticks alone. A tick observer, if set, only writes
// the copy's own memory.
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

bool write_all(int fd, const void* data, size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        const int64_t wrote = plat_write(fd, at, size);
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
        const int64_t got = plat_read(fd, at, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// The request: "LAST_POSITION TICKS_AFTER SONG_PATH".
std::string request_of(int32_t last_position, int64_t ticks_after, const std::string& song_path) {
    return std::to_string(last_position) + " " + std::to_string(ticks_after) + " " + song_path;
}

// The copy's work. A forked copy has the song loaded already; a program
// started afresh loads it itself, with nothing to mix it into.
int course_work(int fd, const std::string& request, bool fresh) {
    int32_t last_position = 0;
    int64_t ticks_after = 0;
    int taken = 0;
    if (std::sscanf(request.c_str(), "%" SCNd32 " %" SCNd64 " %n", &last_position, &ticks_after, &taken) != 2 ||
        taken == 0)
        return 1;
    std::vector<uint8_t> image;
    if (fresh) {
        std::string why;
        if (!demo_data_read(request.substr(static_cast<size_t>(taken)), SIZE_MAX, &image, &why)) return 1;
        nosound_install();
        if (snd_load_module(image.data(), image.size()) == 0) return 1;
    }
    const std::vector<int32_t> positions = play_ticks(last_position, ticks_after);
    const uint64_t count = positions.size();
    const bool sent = write_all(fd, &count, sizeof count) &&
                      write_all(fd, positions.data(), positions.size() * sizeof(int32_t));
    return sent ? 0 : 1;
}

constexpr PlatCopyWork COURSE_WORK = {course_work, "GLIMMERFALL_CAPTURE_COURSE"};

bool fail(std::string* error, const char* why) {
    *error = std::string("cannot follow the song ahead: ") + why;
    return false;
}

}  // namespace

int song_course_serve() { return plat_copy_serve(COURSE_WORK); }

size_t song_course_end(const std::vector<int32_t>& positions, int32_t last_position) {
    size_t i = 0;
    while (i < positions.size() && positions[i] <= last_position) ++i;
    return i;
}

bool song_course(int32_t last_position, int64_t ticks_after, const std::string& song_path,
                 std::vector<int32_t>* positions, std::string* error) {
    PlatChild child;
    int fd = -1;
    const int started = plat_copy_start(COURSE_WORK, request_of(last_position, ticks_after, song_path), &child, &fd);
    if (started != 0) return fail(error, std::strerror(started));
    uint64_t count = 0;
    bool got = read_all(fd, &count, sizeof count) &&
               count <= static_cast<uint64_t>(SONG_COURSE_MAX_TICKS + ticks_after);
    if (got) {
        positions->resize(count);
        got = read_all(fd, positions->data(), count * sizeof(int32_t));
    }
    plat_close(fd);
    PlatChildEnd end;
    while (plat_child_wait(child, true, &end) < 0 && errno == EINTR) {
    }
    if (!got || !end.exited || end.status != 0) return fail(error, "the copy playing it failed");
    if (song_course_end(*positions, last_position) == positions->size()) {
        *error = "does not pass position " + std::to_string(last_position) +
                 " within 30 minutes; it seems to loop forever";
        return false;
    }
    return true;
}
