// modrender's output, byte for byte, against the renders it gave before its
// speed work (tests/stream/modrender_renders.txt): every tecnoballz module, the
// demo's song and the fast song, at both rates, whole song and --seconds 7.
// The tecnoballz modules come from scripts/fetch-real-modules.sh; their cases
// are skipped when the package cannot be fetched.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/stream/wav_test_files.h"

namespace {

constexpr int FETCH_SKIPPED = 77;  // scripts/fetch-real-modules.sh: could not fetch

const std::string BUILD = GLIM_BUILD_DIR;
const std::string REAL_MODULES = BUILD + "/real-modules";

struct Render {
    std::string module;
    std::string rate;
    bool whole;          // else --seconds 7
    std::string sha256;  // empty: modrender refuses the module
    std::string bytes;
};

void PrintTo(const Render& r, std::ostream* os) {
    *os << r.module << " " << r.rate << (r.whole ? " whole" : " 7s");
}

std::vector<Render> expected_renders() {
    std::vector<Render> renders;
    std::ifstream table(GLIM_SOURCE_DIR "/tests/stream/modrender_renders.txt");
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Render r;
        std::string kind;
        fields >> r.module >> r.rate >> kind >> r.sha256 >> r.bytes;
        r.whole = kind == "whole";
        if (r.sha256 == "refused") r.sha256.clear();
        renders.push_back(r);
    }
    return renders;
}

bool real_module(const std::string& name) { return name != "tavrel2" && name != "fast-song"; }

std::string module_path(const std::string& name) {
    if (name == "tavrel2") return BUILD + "/tavrel2.mod";
    if (name == "fast-song") return BUILD + "/tests/fast-song.mod";
    return REAL_MODULES + "/" + name + ".mod";
}

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// The first word `command` prints, or empty.
std::string first_word(const std::string& command) {
    std::string word;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char text[128] = {};
        if (std::fscanf(p, "%127s", text) == 1) word = text;
        pclose(p);
    }
    return word;
}

class ModrenderRenders : public ::testing::TestWithParam<Render> {
protected:
    static void SetUpTestSuite() {
        const std::string command =
            "bash '" GLIM_SOURCE_DIR "/scripts/fetch-real-modules.sh' '" + REAL_MODULES + "'";
        fetch_status_ = exit_code(std::system(command.c_str()));
    }
    static int fetch_status_;
};

int ModrenderRenders::fetch_status_ = -1;

TEST_P(ModrenderRenders, AreTheBytesTheyWereBefore) {
    const Render& r = GetParam();
    if (real_module(r.module)) {
        if (fetch_status_ == FETCH_SKIPPED) GTEST_SKIP() << "the real modules could not be fetched";
        ASSERT_EQ(fetch_status_, 0);
    }
    const std::string out = wav_test::temp_path(r.module + "_" + r.rate + ".wav");
    const std::string render = BUILD + "/modrender '" + module_path(r.module) + "' ";
    const std::string options = " --rate " + r.rate + (r.whole ? "" : " --seconds 7") + " 2>/dev/null";
    const std::string command = render + "'" + out + "'" + options;
    const int code = exit_code(std::system(command.c_str()));
    // The same render as a stream, to standard output: what a pipe gets.
    const std::string stream = "bash -c \"set -o pipefail; " + render + "-" + options + " | ";
    if (r.sha256.empty()) {
        EXPECT_EQ(code, 1);
        EXPECT_FALSE(wav_test::exists(out));
        EXPECT_EQ(first_word(stream + "wc -c\""), "0") << "nothing for a refused module";
        return;
    }
    ASSERT_EQ(code, 0) << command;
    EXPECT_EQ(first_word("stat -c %s '" + out + "'"), r.bytes);
    EXPECT_EQ(first_word("sha256sum '" + out + "'"), r.sha256);
    EXPECT_EQ(first_word(stream + "sha256sum\""), r.sha256) << "streamed";
    std::remove(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, ModrenderRenders, ::testing::ValuesIn(expected_renders()),
                         [](const auto& test) {
                             std::string name = test.param.module + "_" + test.param.rate +
                                                (test.param.whole ? "_whole" : "_7s");
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// An unreadable table would leave nothing to check.
TEST(ModrenderRendersTable, IsRead) { EXPECT_FALSE(expected_renders().empty()); }

}  // namespace
