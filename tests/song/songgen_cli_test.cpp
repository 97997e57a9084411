// songgen's command line: usage, and errors as one line naming the file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <string>

#include "replayer/module_format.h"

namespace {

// A status of -1 means the pipe didn't open or the command didn't exit normally; otherwise it is
// the exit code.
struct CliRun {
    int status;
    std::string output;
};

CliRun run(const std::string& args) {
    // Folding stderr into stdout lets one pipe capture error messages along with normal output.
    const std::string command = std::string(GLIM_BUILD_DIR) + "/songgen " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    CliRun r{-1, {}};
    if (pipe == nullptr) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) r.output += buffer;
    // Waits for the command to end, after its output has been read to the end. The raw wait status
    // must be unpacked before it compares with an exit code.
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(SongGenCli, HelpAndErrors) {
    const CliRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    // A result of 0 from rfind with position 0 means the output starts with this text; later text
    // is free to change.
    EXPECT_EQ(help.output.rfind("usage: songgen", 0), 0u) << help.output;

    const struct {
        const char* args;
        const char* expect;
    } errors[] = {
        {"", "songgen: nothing to write"},
        {"--bogus", "songgen: unknown argument '--bogus'"},
        {"--song", "songgen: --song needs a file name"},
        {"--song /nonexistent-dir/tavrel2.mod",
         "songgen: /nonexistent-dir/tavrel2.mod: No such file or directory"},
    };
    for (const auto& e : errors) {
        const CliRun r = run(e.args);
        EXPECT_EQ(r.status, 1) << e.args;
        EXPECT_EQ(r.output.rfind(e.expect, 0), 0u) << e.args << " -> " << r.output;
        // Exactly one newline rules out extra usage text after the error, which the prefix check
        // alone would let through.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line: " << r.output;
    }
}

TEST(SongGenCli, WritesBothSongs) {
    const std::string dir = std::string(GLIM_BUILD_DIR) + "/tests";
    const CliRun r = run("--song " + dir + "/cli-song.mod --fast " + dir + "/cli-fast.mod");
    EXPECT_EQ(r.status, 0) << r.output;
    // Success must be silent, stderr included.
    EXPECT_TRUE(r.output.empty()) << r.output;
    for (const char* name : {"/cli-song.mod", "/cli-fast.mod"}) {
        FILE* f = std::fopen((dir + name).c_str(), "rb");
        ASSERT_NE(f, nullptr) << name;
        std::fseek(f, 0, SEEK_END);
        // The file must extend past the header, so pattern data has at least begun.
        EXPECT_GT(std::ftell(f), static_cast<long>(PT_PATTERNS_AT)) << name;
        std::fclose(f);
        // Removed so that a later run can't pass on a leftover file.
        std::remove((dir + name).c_str());
    }
}

}  // namespace
