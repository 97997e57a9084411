// modrender's output, byte for byte, against the renders it gave before its
// speed work (tests/stream/modrender_renders.txt): every tecnoballz module, the
// demo's song and the fast song, at both rates, whole song and --seconds 7.
// Each module is rendered whole, to a file and as a stream to a pipe; its
// first 7 s are the bytes a --seconds 7 render writes (checked on the demo's
// song, to a file and streamed), so the 7 s rows are held against the whole
// render's start. The tecnoballz modules come from
// scripts/fetch-real-modules.sh; their cases are skipped when the package
// cannot be fetched.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/stream/wav_test_files.h"

namespace {

constexpr int FETCH_SKIPPED = 77;  // scripts/fetch-real-modules.sh: could not fetch
constexpr int SHORT_SECONDS = 7;   // the table's short renders: --seconds 7
constexpr size_t WAV_HEADER_BYTES = 44;

const std::string BUILD = GLIM_BUILD_DIR;
const std::string REAL_MODULES = BUILD + "/real-modules";

// One row of the table: a file's sha256 and size, or an empty sha256 where
// modrender refuses the module.
struct Expected {
    std::string sha256;
    std::string bytes;
};

// A module at one rate: its whole render and its --seconds 7 render.
struct Render {
    std::string module;
    std::string rate;
    Expected whole;
    Expected seven;
};

void PrintTo(const Render& r, std::ostream* os) { *os << r.module << " " << r.rate; }

std::vector<Render> expected_renders() {
    std::vector<Render> renders;
    std::map<std::pair<std::string, std::string>, size_t> index;
    std::ifstream table(GLIM_SOURCE_DIR "/tests/stream/modrender_renders.txt");
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string module, rate, kind;
        Expected e;
        fields >> module >> rate >> kind >> e.sha256 >> e.bytes;
        if (e.sha256 == "refused") e.sha256.clear();
        const auto key = std::make_pair(module, rate);
        if (index.count(key) == 0) {
            index[key] = renders.size();
            renders.push_back(Render{module, rate, {}, {}});
        }
        (kind == "whole" ? renders[index[key]].whole : renders[index[key]].seven) = e;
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

std::string options(const std::string& rate, int seconds) {
    return " --rate " + rate + (seconds > 0 ? " --seconds " + std::to_string(seconds) : "") + " 2>/dev/null";
}

// Runs modrender on `module` into `out`, whole or for `seconds`; its exit status.
int render(const std::string& module, const std::string& rate, const std::string& out, int seconds = 0) {
    const std::string command =
        BUILD + "/modrender '" + module_path(module) + "' '" + out + "'" + options(rate, seconds);
    return exit_code(std::system(command.c_str()));
}

// The start of a shell command that renders as a stream, to standard output
// (what a pipe gets): the command it feeds and a closing quote follow.
std::string streamed(const std::string& module, const std::string& rate, int seconds = 0) {
    return "bash -c \"set -o pipefail; " + BUILD + "/modrender '" + module_path(module) + "' -" +
           options(rate, seconds) + " | ";
}

// The file a render of the first `seconds` of `whole` would be: its header with
// the two lengths for that many samples, and those samples. Empty when the
// render is shorter.
std::vector<uint8_t> first_seconds(const std::vector<uint8_t>& whole, int seconds) {
    if (whole.size() < WAV_HEADER_BYTES) return {};
    const uint32_t data =
        wav_test::le32(whole, 24) * wav_test::le16(whole, 32) * static_cast<uint32_t>(seconds);
    if (whole.size() < WAV_HEADER_BYTES + data) return {};
    std::vector<uint8_t> file(whole.begin(), whole.begin() + WAV_HEADER_BYTES + data);
    for (const auto& [at, value] : {std::pair{4u, 36 + data}, std::pair{40u, data}})
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return file;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void expect_file(const std::string& path, const Expected& e, const std::string& what) {
    EXPECT_EQ(first_word("stat -c %s '" + path + "'"), e.bytes) << what;
    EXPECT_EQ(first_word("sha256sum '" + path + "'"), e.sha256) << what;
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
    const std::string seven = wav_test::temp_path(r.module + "_" + r.rate + "_7s.wav");
    if (r.whole.sha256.empty()) {
        for (const int seconds : {0, SHORT_SECONDS}) {
            EXPECT_EQ(render(r.module, r.rate, out, seconds), 1) << seconds << " s";
            EXPECT_FALSE(wav_test::exists(out)) << seconds << " s";
            EXPECT_EQ(first_word(streamed(r.module, r.rate, seconds) + "wc -c\""), "0")
                << "nothing for a refused module, " << seconds << " s";
        }
        return;
    }
    ASSERT_EQ(render(r.module, r.rate, out), 0) << r.module;
    expect_file(out, r.whole, "whole");
    EXPECT_EQ(first_word(streamed(r.module, r.rate) + "sha256sum\""), r.whole.sha256) << "streamed";
    write_file(seven, first_seconds(wav_test::read_file(out), SHORT_SECONDS));
    expect_file(seven, r.seven, "the first 7 s");
    std::remove(out.c_str());
    std::remove(seven.c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, ModrenderRenders, ::testing::ValuesIn(expected_renders()),
                         [](const auto& test) {
                             std::string name = test.param.module + "_" + test.param.rate;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// An unreadable table would leave nothing to check.
TEST(ModrenderRendersTable, IsRead) { EXPECT_FALSE(expected_renders().empty()); }

// The table's 7 s rows are taken from whole renders: a --seconds 7 render
// must be exactly those bytes.
class ModrenderSeconds : public ::testing::TestWithParam<const char*> {};

TEST_P(ModrenderSeconds, ASevenSecondRenderIsTheWholeRendersStart) {
    const std::string rate = GetParam();
    const std::string whole = wav_test::temp_path("tavrel2_whole_" + rate + ".wav");
    const std::string seven = wav_test::temp_path("tavrel2_7s_" + rate + ".wav");
    ASSERT_EQ(render("tavrel2", rate, whole), 0);
    ASSERT_EQ(render("tavrel2", rate, seven, SHORT_SECONDS), 0);
    const std::vector<uint8_t> start = first_seconds(wav_test::read_file(whole), SHORT_SECONDS);
    ASSERT_FALSE(start.empty());
    EXPECT_TRUE(wav_test::read_file(seven) == start)
        << "--seconds 7 differs from the whole render's first 7 s";
    std::remove(whole.c_str());
    std::remove(seven.c_str());
}

INSTANTIATE_TEST_SUITE_P(Rates, ModrenderSeconds, ::testing::Values("44100", "22050"),
                         [](const auto& test) { return std::string("at") + test.param; });

}  // namespace
