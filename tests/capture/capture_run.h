// Runs the real glimmerfall-capture from the build folder (where the meshes
// are) on the fast test song, bounded by a timeout, with its standard error
// kept for the test to read; and finds the whole capture the tests share
// (tests/capture/capture_fixture.sh, which ctest runs first).
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch.h"

namespace capture_test {

inline constexpr int RUN_SECONDS = 900;  // a whole fast song takes under 30 s alone: room for a busy machine

inline const std::string FAST_SONG = std::string(GLIM_BUILD_DIR) + "/tests/fast-song.mod";

using test_support::read_text;
using test_support::ScratchDir;

inline std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `text` split at its line ends, without them.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) result.push_back(line);
    return result;
}

struct RunResult {
    int status = -1;  // exit status; 124 when the timeout struck
    std::string out;
    std::string err;
};

// Runs the capture with `args` from the build folder, or from `where`.
inline RunResult run_capture(const std::vector<std::string>& args, const ScratchDir& dir,
                             const std::string& where = GLIM_BUILD_DIR) {
    std::string command = "cd " + quoted(where) + " && timeout -k 5 " + std::to_string(RUN_SECONDS) + " " +
                          quoted(CAPTURE_BINARY);
    for (const std::string& a : args) command += " " + quoted(a);
    command += " >" + quoted(dir.file("run.out")) + " 2>" + quoted(dir.file("run.err"));
    const int raw = std::system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_text(dir.file("run.out"));
    r.err = read_text(dir.file("run.err"));
    return r;
}

inline bool have_fast_song() { return std::filesystem::exists(FAST_SONG); }

// The shared capture: shots/P.png, song.wav, timing.txt, capture.err, and the
// file done (its positions, by commas) once it is whole.
inline const std::string FIXTURE = CAPTURE_FIXTURE;
inline std::string fixture_file(const std::string& name) { return FIXTURE + "/" + name; }
inline bool have_fixture() { return std::filesystem::exists(fixture_file("done")); }
inline const char* const NO_FIXTURE = " is missing: ctest makes it (ctest -R capture_fixture)";

// The positions the shared capture holds pictures of.
inline std::vector<int32_t> fixture_positions() {
    std::vector<int32_t> positions;
    std::stringstream list(read_text(fixture_file("done")));
    for (std::string p; std::getline(list, p, ',');) positions.push_back(std::stoi(p));
    return positions;
}

}  // namespace capture_test
