// modrender as a program: what it renders, how long, and how it fails.
#include <gtest/gtest.h>

#include <ostream>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/stream/test_songs.h"
#include "tests/stream/wav_test_files.h"

namespace {

using test_songs::PERIOD_C2;

// Runs the built modrender binary through the shell and judges it by exit code, stderr and the
// files it leaves. Songs are built in memory, written to a temporary folder and rendered, and the
// WAV is then checked by header fields, size or whole bytes. The parameterised suites cover songs
// that loop back and inputs that are refused. The ModrenderOutput fixture first makes two
// reference renders, and its tests compare what reaches links, pipes and other targets with them.
struct RunResult {
    int exit_code;
    std::string err;
};

// Runs modrender with `args` (already quoted), collecting its stderr.
RunResult modrender(const std::string& args) {
    const std::string err_path = wav_test::temp_path("modrender.err");
    // stderr goes to a file so it can be read back, and stdout is dropped. The arguments are
    // pasted in as they are, so the shell splits them at spaces.
    const std::string command =
        std::string(GLIM_BUILD_DIR) + "/modrender " + args + " 2>" + err_path + " >/dev/null";
    const int status = std::system(command.c_str());
    const auto err = wav_test::read_file(err_path);
    std::remove(err_path.c_str());
    // WEXITSTATUS means something only after a normal exit; any other ending becomes -1, which no
    // test expects.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(err.begin(), err.end())};
}

std::string write_module(const std::string& name, const std::vector<uint8_t>& image) {
    const std::string path = wav_test::temp_path(name);
    test_support::write_file(path, image);
    return path;
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Files in the folder of `path` whose names begin with its own and are not
// it: the temporary files a render writes before renaming.
std::vector<std::string> leftovers(const std::string& path) {
    // The path must contain a slash: what precedes the last one is the folder to list, what
    // follows is the name to match.
    const size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    std::vector<std::string> found;
    // A folder that cannot be opened gives an empty list, the same answer as a folder with nothing
    // left over.
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string entry = e->d_name;
            // rfind with position 0 tests only the start of the entry, so for out.wav the name
            // out.wav.part-1 is collected, while out.wav itself is not.
            if (entry != name && entry.rfind(name, 0) == 0) found.push_back(entry);
        }
        closedir(d);
    }
    return found;
}

// The wording changes with the count: 1 gives "1 order entry played", 2 gives "2 order entries
// played".
std::string entries_played(int entries) {
    return std::to_string(entries) + (entries == 1 ? " order entry played" : " order entries played");
}

// A song playing `orders`, each of its patterns starting sample 1 (looping) on
// row 0 of channel 0; `add` puts in the case's own cells.
std::vector<uint8_t> with_sound(const std::vector<uint8_t>& orders = {0},
                                const std::function<void(ModWriter&)>& add = {}) {
    ModWriter w = test_support::test_module();
    w.set_orders(orders);
    w.set_sample(1,
                 {.data = test_support::square_wave(64), .volume = 50, .loop_start = 0, .loop_length = 64});
    // Patterns count from 0, so orders {0, 1, 2} need 3 of them. The list must not be empty,
    // because the result of max_element is dereferenced.
    const int patterns = 1 + *std::max_element(orders.begin(), orders.end());
    for (int p = 0; p < patterns; ++p) w.set_cell(p, 0, 0, {.sample = 1, .period = PERIOD_C2});
    // Runs after the notes are set, so a case can also overwrite them. The cases here put their
    // effects on channels 1 and 2, leaving the note on channel 0 in place.
    if (add) add(w);
    return test_support::module_image(w);
}

struct SongCase {
    const char* name;
    std::vector<uint8_t> image;
    int rows;  // row times played once through, at speed 6 unless said
    // Ticks per row; it multiplies rows when the expected length is worked out.
    int speed;
    int entries;  // order entries played
};

// googletest finds this through the argument's namespace and prints the case name in messages, not
// the raw bytes of the struct.
void PrintTo(const SongCase& c, std::ostream* os) { *os << c.name; }

class ModrenderOnce : public ::testing::TestWithParam<SongCase> {};

// Once through ends exactly at the tick that returns to an entry already played.
TEST_P(ModrenderOnce, StopsWhereTheSongLoopsBack) {
    const SongCase& c = GetParam();
    const std::string in = write_module(std::string(c.name) + ".mod", c.image);
    const std::string out = wav_test::temp_path(std::string(c.name) + ".wav");
    const RunResult r = modrender(in + " " + out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // A successful render also writes exactly one line to stderr, a summary with the entry count
    // and the reason it stopped.
    EXPECT_EQ(lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(entries_played(c.entries)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("looped back"), std::string::npos) << r.err;
    const auto file = wav_test::read_file(out);
    // A tick is 44100 / 50 = 882 samples. OnePattern gives 64 rows * 6 ticks * 882 = 338688
    // samples, or 7.68 seconds.
    const uint32_t samples = static_cast<uint32_t>(c.rows * c.speed * 882);
    // Stops the test here if the header is incomplete, since the next check reads four bytes at
    // offset 40.
    ASSERT_GE(file.size(), 44u);
    // Offset 40 holds the size of the sample data in bytes; at the default rate each sample takes
    // two.
    EXPECT_EQ(wav_test::le32(file, 40), 2 * samples);
    EXPECT_EQ(file.size(), 44 + 2 * samples);
    EXPECT_TRUE(leftovers(out).empty());
    std::remove(in.c_str());
    std::remove(out.c_str());
}

// The case names become both test names and file names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Songs, ModrenderOnce,
    ::testing::Values(
        SongCase{"OnePattern", with_sound(), 64, 6, 1},
        SongCase{"TwoEntriesBackToRestart", with_sound({0, 1}), 128, 6, 2},
        SongCase{"RestartEntryOne", with_sound({0, 1}, [](ModWriter& w) { w.set_restart(1); }), 128, 6, 2},
        // D on row 3 of entry 0, then B01 on row 0 of entry 2 jumps back to entry 1.
        SongCase{"BreakAndJumpBack",
                 with_sound({0, 1, 2},
                            [](ModWriter& w) {
                                // Rows 0 to 3 play before the break, which is the 4 in the
                                // expected 4 + 64 + 1. Parameter 0 enters the next pattern at its
                                // row 0, so all 64 of its rows count.
                                w.set_cell(0, 3, 1, {.effect = 0xD, .param = 0});
                                // The row holding the jump still plays its six ticks before the
                                // song moves, hence the final 1: 69 rows in all, or 414 ticks.
                                w.set_cell(2, 0, 1, {.effect = 0xB, .param = 1});
                            }),
                 4 + 64 + 1, 6, 3},
        // A jump to the entry playing is a loop too.
        SongCase{"JumpToItself",
                 with_sound({0}, [](ModWriter& w) { w.set_cell(0, 5, 1, {.effect = 0xB, .param = 0}); }), 6,
                 6, 1},
        SongCase{"SpeedOne",
                 with_sound({0}, [](ModWriter& w) { w.set_cell(0, 0, 2, {.effect = 0xF, .param = 1}); }), 64,
                 1, 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Modrender, SecondsGivesExactLengthAndRate22050Is8Bit) {
    const std::string in = write_module("seconds.mod", with_sound());
    const std::string out = wav_test::temp_path("seconds.wav");
    const RunResult r = modrender(in + " " + out + " --rate 22050 --seconds 10.5");  // the song lasts 7.68 s
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto file = wav_test::read_file(out);
    ASSERT_GE(file.size(), 44u);
    // Offset 24 of the header is the sample rate and offset 34 the bits per sample.
    EXPECT_EQ(wav_test::le32(file, 24), 22050u);
    EXPECT_EQ(wav_test::le16(file, 34), 8);
    // 10.5 * 22050 = 231525 samples of one byte each.
    EXPECT_EQ(wav_test::le32(file, 40), 231525u);
    EXPECT_NE(r.err.find("2 order entries played"), std::string::npos) << r.err;
    std::remove(in.c_str());
    std::remove(out.c_str());
}

// A song frozen by speed 0 never loops back: the render stops at 20 minutes.
TEST(Modrender, SongThatNeverLoopsStopsAt20Minutes) {
    const std::string in =
        write_module("frozen.mod",
                     with_sound({0}, [](ModWriter& w) { w.set_cell(0, 1, 2, {.effect = 0xF, .param = 0}); }));
    const std::string out = wav_test::temp_path("frozen.wav");
    // At this rate the 20 minutes take 26460000 bytes; at 44100 Hz and 16 bits they would take
    // four times as much.
    const RunResult r = modrender(in + " " + out + " --rate 22050");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("20-minute limit"), std::string::npos) << r.err;
    const auto file = wav_test::read_file(out);
    ASSERT_GE(file.size(), 44u);
    EXPECT_EQ(wav_test::le32(file, 40), 20u * 60u * 22050u);
    std::remove(in.c_str());
    std::remove(out.c_str());
}

struct FailCase {
    const char* name;
    std::vector<uint8_t> image;  // empty: the input file does not exist
    // Text that must appear somewhere in the error line, next to the input path.
    std::string must_say;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class ModrenderFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(ModrenderFails, OneLineNamingTheFileExit1AndNoOutput) {
    const FailCase& c = GetParam();
    const std::string in = c.image.empty() ? wav_test::temp_path("missing.mod")
                                           : write_module(std::string(c.name) + ".mod", c.image);
    const std::string out = wav_test::temp_path(std::string(c.name) + ".wav");
    const RunResult r = modrender(in + " " + out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(in), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.must_say), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("pt_takemod"), std::string::npos) << r.err;  // no function's name
    EXPECT_FALSE(wav_test::exists(out));
    EXPECT_TRUE(leftovers(out).empty());
    std::remove(in.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ModrenderFails,
    ::testing::Values(FailCase{"Missing", {}, "No such file"},
                      FailCase{"UnknownTag", test_songs::song_tagged("ABCD"),
                               ": not a module it can play: unknown module type!"},
                      FailCase{"TooShort", std::vector<uint8_t>(100, 1),
                               ": not a module it can play: module is shorter than its header!"}),
    [](const auto& test) { return std::string(test.param.name); });

// The output may be replaced only once there is a good render to put there, so a failed load must
// leave the old bytes unchanged.
TEST(Modrender, RefusedModuleLeavesAnExistingOutputAlone) {
    const std::string in = write_module("refused.mod", test_songs::song_tagged("ABCD"));
    const std::string out = wav_test::temp_path("existing.wav");
    std::FILE* f = std::fopen(out.c_str(), "wb");
    std::fputs("keep me", f);
    std::fclose(f);
    EXPECT_EQ(modrender(in + " " + out).exit_code, 1);
    const auto kept = wav_test::read_file(out);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
    std::remove(in.c_str());
    std::remove(out.c_str());
}

TEST(Modrender, UncreatableOutputAndBadUsage) {
    const std::string in = write_module("usage.mod", with_sound());
    const RunResult no_dir = modrender(in + " /nonexistent-glimmer-dir/out.wav");
    EXPECT_EQ(no_dir.exit_code, 1);
    EXPECT_EQ(lines(no_dir.err), 1) << no_dir.err;
    EXPECT_NE(no_dir.err.find("/nonexistent-glimmer-dir/out.wav"), std::string::npos) << no_dir.err;

    // A mistake on the command line is one line pointing at --help, not the whole help.
    for (const std::string& args : {std::string(""), in, in + " x.wav --rate 48000",
                                    in + " x.wav --seconds 0", in + " x.wav --bogus", in + " x.wav --rate"}) {
        const RunResult r = modrender(args);
        EXPECT_EQ(r.exit_code, 2) << args;
        EXPECT_EQ(lines(r.err), 1) << args << ": " << r.err;
        EXPECT_EQ(r.err.rfind("modrender: ", 0), 0u) << args << ": " << r.err;
        EXPECT_NE(r.err.find("(try --help)\n"), std::string::npos) << args << ": " << r.err;
    }
    EXPECT_EQ(modrender("--help").exit_code, 0);
    std::remove(in.c_str());
}

// The output path taken as a Unix tool takes it: files replaced whole, links
// followed, pipes, devices and standard output written straight through.
class ModrenderOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // Every path below is built from this folder; with an empty one they would land in the
        // root directory.
        ASSERT_FALSE(scratch.path().empty());
        dir = scratch.path();
        in = dir + "/song.mod";
        ASSERT_TRUE(test_support::write_file(in, with_sound({0, 1})));
        // The two reference renders go to plain new files. They must succeed before any test runs,
        // since the other kinds of output are compared with their bytes.
        ASSERT_EQ(modrender(in + " " + dir + "/second.wav --seconds 1").exit_code, 0);
        ASSERT_EQ(modrender(in + " " + dir + "/whole.wav").exit_code, 0);
        second = wav_test::read_file(dir + "/second.wav");
        whole = wav_test::read_file(dir + "/whole.wav");
        // One second at 44100 Hz is 88200 bytes of samples after the 44-byte header.
        ASSERT_EQ(second.size(), 44u + 2 * 44100);
    }

    // Runs a bash pipeline in the folder, modrender's stderr collected.
    RunResult pipeline(const std::string& command) {
        std::FILE* script = std::fopen((dir + "/script.sh").c_str(), "w");
        // The cd lets commands use bare file names. With pipefail a failing modrender shows even
        // when the last command of the pipe succeeds, and the braces gather the stderr of the
        // whole command in err.txt.
        std::fprintf(script, "cd '%s' && set -o pipefail && { %s; } 2>err.txt\n", dir.c_str(),
                     command.c_str());
        // Closing flushes the script to disk, which must happen before bash reads it.
        std::fclose(script);
        // std::system uses sh, which need not know pipefail, so bash is named. Keeping the command
        // in a file spares it a second round of quoting.
        const int status = std::system(("bash '" + dir + "/script.sh'").c_str());
        const auto err = wav_test::read_file(dir + "/err.txt");
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(err.begin(), err.end())};
    }

    // googletest builds a new fixture object for each test, so tests do not share this member or
    // the references below.
    test_support::ScratchDir scratch{"glim-outputs"};
    std::string dir, in;
    // Contents of second.wav (one second) and whole.wav (once through), header included.
    std::vector<uint8_t> second, whole;
};

// Used after pipeline has changed folder, so the build folder must be an absolute path.
const std::string MODRENDER = std::string(GLIM_BUILD_DIR) + "/modrender";

// lstat does not follow links, so a link is reported as a link and not as its target. A missing
// path gives 0, which equals none of the kinds tested.
mode_t kind_of(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

TEST_F(ModrenderOutput, AFileIsReplacedWholeKeepingItsPermissions) {
    const std::string out = dir + "/kept.wav";
    std::FILE* f = std::fopen(out.c_str(), "wb");
    std::fputs("old", f);
    std::fclose(f);
    // 0604 is not what a new file gets under a common umask such as 022 (0644), so finding it
    // afterwards shows the mode was carried over.
    chmod(out.c_str(), 0604);
    ASSERT_EQ(modrender(in + " " + out + " --seconds 1").exit_code, 0);
    EXPECT_EQ(wav_test::read_file(out), second);
    struct stat info {};
    ASSERT_EQ(stat(out.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_TRUE(leftovers(out).empty());
}

// A link to a link in another folder: the file at the end is written,
// through a temporary file in its own folder, and both links stay.
TEST_F(ModrenderOutput, LinksAreFollowedAndStayLinks) {
    ASSERT_EQ(mkdir((dir + "/far").c_str(), 0755), 0);
    ASSERT_EQ(symlink("far/middle", (dir + "/link.wav").c_str()), 0);
    // A relative target counts from the folder holding the link, so this one means far/target.wav.
    // Resolving it from the folder of link.wav would miss the file.
    ASSERT_EQ(symlink("target.wav", (dir + "/far/middle").c_str()), 0);
    std::FILE* f = std::fopen((dir + "/far/target.wav").c_str(), "wb");
    std::fputs("old", f);
    std::fclose(f);
    const RunResult r = modrender(in + " " + dir + "/link.wav --seconds 1");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(kind_of(dir + "/link.wav"), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(kind_of(dir + "/far/middle"), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(wav_test::read_file(dir + "/far/target.wav"), second);
    EXPECT_TRUE(leftovers(dir + "/far/target.wav").empty());
    EXPECT_TRUE(leftovers(dir + "/link.wav").empty());
}

// A link that leads to no file yet: the file is made where it points.
TEST_F(ModrenderOutput, LinkToANewNameCreatesIt) {
    ASSERT_EQ(symlink("made.wav", (dir + "/to-new.wav").c_str()), 0);
    ASSERT_EQ(modrender(in + " " + dir + "/to-new.wav --seconds 1").exit_code, 0);
    EXPECT_EQ(kind_of(dir + "/to-new.wav"), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(wav_test::read_file(dir + "/made.wav"), second);
}

// The same bytes as the file, header and all: the length is in the header
// from the start (the song's own found before mixing, or the one asked for).
TEST_F(ModrenderOutput, PipesAndStandardOutputGetTheFileBytesInOrder) {
    // cmp fails on a differing byte and on a shorter or longer stream, and pipefail adds
    // modrender's own failure.
    EXPECT_EQ(pipeline(MODRENDER + " song.mod - --seconds 1 | cmp - second.wav").exit_code, 0);
    EXPECT_EQ(pipeline(MODRENDER + " song.mod - | cmp - whole.wav").exit_code, 0);
    // sox reads the stream by its header: every sample, and no more.
    const RunResult sox = pipeline(MODRENDER + " song.mod - | sox -t wav - -t raw sox.raw");
    ASSERT_EQ(sox.exit_code, 0) << sox.err;
    const auto raw = wav_test::read_file(dir + "/sox.raw");
    // The size is compared first because std::equal reads as many bytes from whole as raw holds.
    // The 44 skipped bytes are the header, which raw output lacks.
    EXPECT_TRUE(raw.size() == whole.size() - 44 && std::equal(raw.begin(), raw.end(), whole.begin() + 44));

    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    // Opening a FIFO for writing waits for a reader, so cat starts first in the background. The
    // final wait lets cat finish, so from-fifo.wav is complete when it is read.
    const RunResult fifo =
        pipeline("{ cat fifo >from-fifo.wav & } && " + MODRENDER + " song.mod fifo && wait $!");
    EXPECT_EQ(fifo.exit_code, 0) << fifo.err;
    EXPECT_EQ(wav_test::read_file(dir + "/from-fifo.wav"), whole);
    EXPECT_EQ(kind_of(dir + "/fifo"), static_cast<mode_t>(S_IFIFO));
}

TEST_F(ModrenderOutput, WriteErrorsAreOneLineNamingThePath) {
    struct Case {
        const char* name;
        std::string command;
        std::string must_say;
    };
    ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
    // Sixty seconds make about 5.3 MB, far more than a pipe normally buffers, so modrender is
    // still writing when head leaves after 100 bytes. It must report the error and exit with 1,
    // not die of SIGPIPE.
    for (const Case& c : std::vector<Case>{
             {"closed pipe", MODRENDER + " song.mod - --seconds 60 | head -c 100 >/dev/null",
              "modrender: standard output: cannot write WAV file: Broken pipe"},
             {"folder", MODRENDER + " song.mod folder",
              "modrender: folder: cannot write WAV file: Is a directory"},
             {"missing folder", MODRENDER + " song.mod nowhere/x.wav",
              "modrender: nowhere/x.wav: cannot create WAV file: No such file or directory"},
         }) {
        const RunResult r = pipeline(c.command);
        EXPECT_EQ(r.exit_code, 1) << c.name;
        // An exact comparison: the line must be the only thing the whole pipeline puts on stderr.
        EXPECT_EQ(r.err, c.must_say + "\n") << c.name;
    }
    EXPECT_EQ(kind_of(dir + "/folder"), static_cast<mode_t>(S_IFDIR));
}

// An output that is the input under another name is refused before anything
// is written: the module stays byte for byte, and no temporary file is left.
TEST_F(ModrenderOutput, TheInputIsNeverTheOutput) {
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("song.mod", (dir + "/link.wav").c_str()), 0);
    ASSERT_EQ(symlink("link.wav", (dir + "/link-to-link.wav").c_str()), 0);
    ASSERT_EQ(link(in.c_str(), (dir + "/hard.wav").c_str()), 0);
    ASSERT_EQ(symlink("../song.mod", (dir + "/sub/up.wav").c_str()), 0);
    const auto module = wav_test::read_file(in);
    for (const char* out : {"song.mod", "./song.mod", "link.wav", "link-to-link.wav", "hard.wav", "sub/up.wav"}) {
        const RunResult r = pipeline(MODRENDER + " song.mod " + out + " --seconds 1");
        EXPECT_EQ(r.exit_code, 1) << out;
        EXPECT_EQ(r.err, std::string("modrender: ") + out +
                             ": is the same file as the input song.mod; will not write over it\n")
            << out;
        EXPECT_TRUE(leftovers(dir + "/song.mod").empty()) << out;
    }
    // The link given as the input, the file itself as the output: the same.
    EXPECT_EQ(pipeline(MODRENDER + " link.wav song.mod --seconds 1").exit_code, 1);
    EXPECT_EQ(wav_test::read_file(in), module);
    EXPECT_EQ(kind_of(dir + "/link.wav"), static_cast<mode_t>(S_IFLNK));
    // A copy is another file, and is written.
    ASSERT_EQ(pipeline("cp song.mod copy.mod && " + MODRENDER + " song.mod copy.mod --seconds 1").exit_code, 0);
    EXPECT_EQ(wav_test::read_file(dir + "/copy.mod"), second);
}

// Ended by a signal mid-render: the temporary file goes with the process.
TEST_F(ModrenderOutput, AnInterruptedRenderLeavesNoFile) {
    // The ten-hour render is about 3.2 GB, which leaves time to catch it. The loop waits up to
    // 1200 * 0.05 = 60 seconds for the temporary file, and the second ls blocks the kill if none
    // appeared. 143 is 128 + 15, the shell's status for a process ended by SIGTERM.
    const RunResult r = pipeline(
        "{ " + MODRENDER + " song.mod long.wav --seconds 36000 & } && " +
        "for i in $(seq 1200); do ls long.wav.part-* >/dev/null 2>&1 && break; sleep 0.05; done && " +
        "ls long.wav.part-* >/dev/null && kill -TERM $! ; wait $!; test $? -eq 143");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(wav_test::exists(dir + "/long.wav"));
    EXPECT_TRUE(leftovers(dir + "/long.wav").empty());
}

// Device nodes of the test's own, with the numbers of the null device (1, 3)
// and of the always-full one (1, 7); never the system's.
TEST_F(ModrenderOutput, CharacterDevicesAreWrittenStraightThrough) {
    if (geteuid() != 0) GTEST_SKIP() << "making device nodes needs root";
    ASSERT_EQ(mknod((dir + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mknod((dir + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    const RunResult null = pipeline(MODRENDER + " song.mod null");
    EXPECT_EQ(null.exit_code, 0) << null.err;
    const RunResult full = pipeline(MODRENDER + " song.mod full");
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(full.err, "modrender: full: cannot write WAV file: No space left on device\n");
    // A render that put a finished file in place by renaming would turn the node into a regular
    // file, so its kind is checked after both the success and the failure.
    for (const char* node : {"null", "full"}) {
        EXPECT_EQ(kind_of(dir + "/" + node), static_cast<mode_t>(S_IFCHR)) << node;
        EXPECT_TRUE(leftovers(dir + "/" + node).empty()) << node;
    }
}

}  // namespace
