// songgen: writes the demo's song and the fast test song. Run by the build.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/songgen/songs.h"

namespace {

constexpr const char* USAGE =
    "usage: songgen --song PATH --fast PATH\n"
    "Writes the demo's song (tavrel2.mod, 4 channels, speed 6) and the fast test\n"
    "song (the same 19-order form at speed 1, about 25 seconds).\n"
    "  --song PATH   file to write the demo's song to\n"
    "  --fast PATH   file to write the fast test song to\n"
    "  --help        print this text\n";

// Returns the exit status, so main can report and leave in one statement.
int fail(const std::string& what) {
    std::fprintf(stderr, "songgen: %s\n", what.c_str());
    return 1;
}

// "" on success, else the reason.
std::string write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Binary mode matters where text mode would expand each byte 0x0A into two and corrupt the
    // module.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return std::strerror(errno);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may reach the disk only on close, so the stream is tested after it; a full
    // disk can show up this late.
    out.close();
    if (!out) return "write failed";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::string song_path, fast_path;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        // The bound is tested before argv[++i] steps onto the value. The next word is taken as the
        // path whatever it looks like, and a repeated option replaces the earlier path.
        if ((arg == "--song" || arg == "--fast") && i + 1 < argc) {
            (arg == "--song" ? song_path : fast_path) = argv[++i];
        } else if (arg == "--song" || arg == "--fast") {
            return fail(std::string(arg) + " needs a file name (try --help)");
        } else {
            return fail("unknown argument '" + std::string(arg) + "' (try --help)");
        }
    }
    // One path is enough; an empty one counts as not given and its job is skipped below.
    if (song_path.empty() && fast_path.empty())
        return fail("nothing to write: give --song and/or --fast (try --help)");

    const struct {
        // Refers to main's own strings, which outlive the array.
        const std::string& path;
        const char* score;
        const char* name;
    } jobs[] = {{song_path, TAVREL2_SCORE, "tavrel2 score"}, {fast_path, FAST_SONG_SCORE, "fast-song score"}};
    for (const auto& job : jobs) {
        if (job.path.empty()) continue;
        std::vector<uint8_t> bytes;
        try {
            // The module is complete in memory before the file is opened, so a score error leaves
            // an existing file untouched. The song comes first, and stays written if the fast song
            // then fails.
            bytes = song_build(job.score, job.name);
        } catch (const std::exception& e) {
            return fail(job.path + ": " + e.what());
        }
        if (const std::string why = write_file(job.path, bytes); !why.empty())
            return fail(job.path + ": " + why);
    }
    return 0;
}
