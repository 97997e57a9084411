// A capture stopped by a signal, or by a child that dies, cleans up after
// itself: real signals to the real program with a real ffmpeg, under the
// tests' private X server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/capture/capture_run.h"
#include "tools/capture/interrupt.h"

// Starts the capture program as a child process, polls the file system and /proc until it is
// plainly at work, then signals it or kills its ffmpeg, and checks the wait status, the single
// line on standard error and the files that remain. Running owns the child, and wait_until does
// the polling. Each case has its own TMPDIR inside a scratch folder, and that path is what picks
// its ffmpeg out from others on the machine. The scratch folder is declared before the child, so
// the child is gone before the folder object is destroyed.
extern char** environ;

namespace {

using namespace capture_test;
namespace fs = std::filesystem;

// Counts direct entries only, so a subfolder is one whatever it holds. A folder that does not
// exist yet gives 0 instead of throwing, which lets the tests poll for one the capture has still
// to make.
size_t count_files(const std::string& dir) {
    std::error_code ignored;
    size_t n = 0;
    for (fs::directory_iterator it(dir, ignored), end; it != end; it.increment(ignored)) ++n;
    return n;
}

// The processes whose command line mentions `text` (ffmpeg's names the
// capture's working folder).
std::vector<pid_t> processes_naming(const std::string& text, const std::string& also = "") {
    std::vector<pid_t> found;
    std::error_code ignored;
    for (fs::directory_iterator it("/proc", ignored), end; it != end; it.increment(ignored)) {
        const std::string name = it->path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line = read_text(it->path() / "cmdline");
        for (char& c : line)
            if (c == '\0') c = ' ';
        if (line.find(text) != std::string::npos && line.find(also) != std::string::npos &&
            line.rfind("ffmpeg", 0) == 0)
            found.push_back(std::stoi(name));
    }
    return found;
}

// The capture started from the build folder with its own TMPDIR and its
// standard error in a file.
class Running {
public:
    Running(const std::vector<std::string>& args, const ScratchDir& dir, const std::string& tmp) {
        std::vector<std::string> words = {CAPTURE_BINARY, "--song", FAST_SONG};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the strings of words, so words must not grow or change from here until
        // the spawn; env and envp below are tied in the same way.
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"TMPDIR=" + tmp};
        // The inherited TMPDIR is left out, so the child sees just the one set above.
        for (char** e = environ; *e != nullptr; ++e)
            if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // File actions run in the child in the order added: it changes folder first, then opens
        // its standard error. The test's own working folder stays as it is.
        posix_spawn_file_actions_addchdir_np(&actions, GLIM_BUILD_DIR);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, dir.file("err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn(&pid_, CAPTURE_BINARY, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
    }
    // A failed ASSERT leaves the test early with the capture still running; this kills and reaps
    // it. After wait() the pid is -1 and nothing is sent.
    ~Running() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait();
        }
    }
    pid_t pid() const { return pid_; }
    // Returns the raw status for the W... macros. Call it once: it clears pid_, so the destructor
    // cannot signal a number the system may have given to another process.
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
};

// Waits (at most a minute) until `ready` holds.
template <typename Test>
bool wait_until(Test ready) {
    // 600 tries with 100 ms between them make the minute; the time spent in ready() comes on top.
    for (int i = 0; i < 600; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Text after the last newline is dropped: "a\nb" gives only "a".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// The frame numbers of the pictures in `dir`, ascending.
std::vector<long> frames_in(const std::string& dir) {
    std::vector<long> frames;
    std::error_code ignored;
    for (fs::directory_iterator it(dir, ignored), end; it != end; it.increment(ignored))
        frames.push_back(std::stol(it->path().filename().string()));
    std::sort(frames.begin(), frames.end());
    return frames;
}

// The frames the stop line names: "(frames 0 to 40, 62 to 80 and 95)".
std::vector<long> frames_named(const std::string& line) {
    std::vector<long> frames;
    const size_t open = line.find(" (frame");
    const size_t close = line.find(')', open);
    if (open == std::string::npos || close == std::string::npos) return frames;
    std::string runs = line.substr(open, close - open);
    for (const char* word : {" (frames ", " (frame ", " and ", ","})
        for (size_t at; (at = runs.find(word)) != std::string::npos;)
            runs.replace(at, std::strlen(word), " ; ");
    std::istringstream in(runs);
    bool closing = false;  // the number after "to" closes the run the one before began
    for (std::string token; in >> token;) {
        if (token == ";") continue;
        if (token == "to") {
            closing = true;
            continue;
        }
        const long k = std::stol(token);
        for (long f = closing ? frames.back() + 1 : k; f <= k; ++f) frames.push_back(f);
        closing = false;
    }
    return frames;
}

class CaptureStopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_fast_song()) GTEST_SKIP() << "no " << FAST_SONG;
        // The shell's command -v exits nonzero when ffmpeg is not on the PATH.
        if (std::system("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "no ffmpeg";
    }
};

// One process, and segments side by side (whose processes the signal must
// stop too).
const char* const JOBS[] = {"1", "3"};

TEST_F(CaptureStopTest, ASignalStopsFfmpegAndLeavesOnlyTheFinishedPictures) {
    const struct {
        int signal;
        const char* name;
        bool wav_was_there;  // a file the user had under that name stays as it was
        const char* jobs;
    } cases[] = {{SIGINT, "SIGINT", false, "1"},
                 {SIGTERM, "SIGTERM", true, "1"},
                 {SIGHUP, "SIGHUP", false, "1"},
                 {SIGINT, "SIGINT", true, "3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with --jobs " + c.jobs);
        ScratchDir dir("capture-stop");
        const std::string tmp = dir.file("tmp");
        const std::string out = dir.file("out");
        fs::create_directories(tmp);
        fs::create_directories(out);
        if (c.wav_was_there) std::ofstream(out + "/a.wav") << "old";
        Running capture({"--jobs", c.jobs, "--scale", "2", "--every-frame", out + "/frames", "--video",
                         out + "/a.mp4", "--wav", out + "/a.wav", "--frame-hashes", out + "/a.txt"},
                        dir, tmp);
        ASSERT_TRUE(wait_until([&] { return count_files(out + "/frames") >= 5; }))
            << read_text(dir.file("err"));
        ASSERT_TRUE(wait_until([&] { return !processes_naming(tmp).empty(); })) << "ffmpeg is not running";
        kill(capture.pid(), c.signal);
        const int status = capture.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name << ": status " << status;
        const std::vector<std::string> err = lines_of(read_text(dir.file("err")));
        ASSERT_EQ(err.size(), 1u) << read_text(dir.file("err"));
        const size_t frames = count_files(out + "/frames");
        EXPECT_NE(err[0].find(std::string("stopped by ") + c.name), std::string::npos) << err[0];
        EXPECT_NE(
            err[0].find("kept the " + std::to_string(frames) + " pictures written in " + out + "/frames"),
            std::string::npos)
            << err[0];
        EXPECT_NE(err[0].find("removed the unfinished " + out + "/a.mp4"), std::string::npos) << err[0];
        // The frames it names are those kept, holes and all, as many as it
        // says were recorded.
        EXPECT_EQ(frames_named(err[0]), frames_in(out + "/frames")) << err[0];
        EXPECT_NE(err[0].find("after " + std::to_string(frames) + " of "), std::string::npos) << err[0];
        // Only the pictures, and a file that was there before, unchanged.
        EXPECT_EQ(count_files(out), c.wav_was_there ? 2u : 1u) << c.name;
        if (c.wav_was_there) {
            EXPECT_EQ(read_text(out + "/a.wav"), "old");
        }
        EXPECT_EQ(count_files(tmp), 0u) << "the working folder is left";
        EXPECT_TRUE(processes_naming(tmp).empty()) << "ffmpeg is still running";
    }
}

// At any moment too: waiting to open a FIFO named as an output that no one
// reads, and while it starts up (the working folder made, the demo's
// window and song not yet; by the time the signal comes, the one picture may
// be drawn).
TEST_F(CaptureStopTest, ASignalStopsItEarlyAndWhileItWaitsOnAFifo) {
    const struct {
        const char* moment;
        int signal;
        bool fifo;
    } cases[] = {{"opening a FIFO", SIGTERM, true}, {"starting up", SIGINT, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        ScratchDir dir("capture-early-stop");
        const std::string tmp = dir.file("tmp");
        fs::create_directories(tmp);
        const std::string fifo = dir.file("fifo.wav");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        Running capture(c.fifo ? std::vector<std::string>{"--wav", fifo}
                               : std::vector<std::string>{"--png", dir.file("shots"), "--at", "1800"},
                        dir, tmp);
        if (c.fifo) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
        } else {
            ASSERT_TRUE(wait_until([&] { return count_files(tmp) > 0; })) << "no working folder";
        }
        kill(capture.pid(), c.signal);
        const int status = capture.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
        const std::vector<std::string> err = lines_of(read_text(dir.file("err")));
        ASSERT_FALSE(err.empty());
        EXPECT_EQ(
            err.back().rfind(std::string("glimmerfall-capture: stopped by ") + interrupt_name(c.signal), 0),
            0u)
            << err.back();
        EXPECT_EQ(count_files(tmp), 0u) << "the working folder is left";
        // A folder it made stays only with the picture it says it kept.
        EXPECT_EQ(fs::exists(dir.file("shots")), err.back().find("kept the 1 picture") != std::string::npos)
            << err.back();
    }
}

TEST_F(CaptureStopTest, AKilledFfmpegIsOneLineAndNothingHalfWritten) {
    for (const char* jobs : JOBS) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        ScratchDir dir("capture-killed");
        const std::string tmp = dir.file("tmp");
        fs::create_directories(tmp);
        Running capture(
            {"--jobs", jobs, "--scale", "2", "--video", dir.file("a.mp4"), "--wav", dir.file("a.wav")}, dir,
            tmp);
        std::vector<pid_t> ffmpeg;
        ASSERT_TRUE(wait_until([&] {
            ffmpeg = processes_naming(tmp, "rawvideo");  // an encoder of frames, not of the sound
            return !ffmpeg.empty() && fs::exists(tmp) && count_files(tmp) > 0;
        }));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        kill(ffmpeg.front(), SIGKILL);
        const int status = capture.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        const std::vector<std::string> err = lines_of(read_text(dir.file("err")));
        ASSERT_EQ(err.size(), 1u) << read_text(dir.file("err"));
        EXPECT_EQ(err[0].find("glimmerfall-capture: " + dir.file("a.mp4") + ": "), 0u) << err[0];
        EXPECT_NE(err[0].find("ffmpeg stopped taking frames: killed by signal 9"), std::string::npos)
            << err[0];
        EXPECT_TRUE(wait_until([&] { return count_files(tmp) == 0; })) << "the working folder is left";
        EXPECT_EQ(count_files(dir.path()), 2u) << "only tmp and err: nothing of the capture's";
        EXPECT_TRUE(processes_naming(tmp).empty()) << "an ffmpeg is still running";
    }
}

}  // namespace
