// Segments drawn side by side draw every frame byte for byte as one process
// does, and their pieces join into one video at the exact frame rate: the
// fast test song over a range that crosses order 7, which never clears, and
// several joins, at scales 1 and 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/capture/capture_run.h"

namespace {

using namespace capture_test;

// The range: orders 6 to 9 of the fast song, about 310 frames, cut into five
// segments (order 7 stays whole).
const std::vector<std::string> RANGE = {"--song", FAST_SONG, "--from", "600", "--to", "1000"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The presentation times of the video's frames, in order, from ffprobe.
std::vector<double> frame_times(const std::string& video) {
    const std::string out = video + ".times";
    const std::string command =
        "timeout 60 ffprobe -v error -select_streams v -show_entries packet=pts_time -of "
        "csv=p=0 " +
        quoted(video) + " | sort -n >" + quoted(out);
    std::vector<double> times;
    if (std::system(command.c_str()) != 0) return times;
    std::istringstream in(read_text(out));
    for (double t = 0; in >> t;) times.push_back(t);
    return times;
}

class CaptureJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_fast_song()) GTEST_SKIP() << "no " << FAST_SONG;
        if (std::system("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "no ffmpeg";
    }
};

// At scales 1 and 2, each a ctest of its own.
class CaptureJobsScale : public CaptureJobsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CaptureJobsScale, SegmentsDrawTheSameFramesAndJoinAtTheExactRate) {
    const char* scale = GetParam();
    ScratchDir dir("capture-jobs");
    const auto args = with(RANGE, {"--scale", scale});
    const RunResult serial =
        run_capture(with(args, {"--jobs", "1", "--frame-hashes", dir.file("one.txt")}), dir);
    ASSERT_EQ(serial.status, 0) << serial.err;
    const RunResult parallel = run_capture(
        with(args, {"--jobs", "3", "--frame-hashes", dir.file("many.txt"), "--video", dir.file("many.mp4")}),
        dir);
    ASSERT_EQ(parallel.status, 0) << parallel.err;
    const std::string one = read_text(dir.file("one.txt"));
    EXPECT_GT(std::count(one.begin(), one.end(), '\n'), 300) << "scale " << scale;
    EXPECT_EQ(read_text(dir.file("many.txt")), one) << "scale " << scale;

    const std::vector<double> times = frame_times(dir.file("many.mp4"));
    ASSERT_EQ(static_cast<long>(times.size()), std::count(one.begin(), one.end(), '\n'));
    for (size_t i = 1; i < times.size(); ++i)
        ASSERT_NEAR(times[i] - times[i - 1], 1.0 / 60, 0.0002) << "frame " << i << " at scale " << scale;
}

INSTANTIATE_TEST_SUITE_P(Scales, CaptureJobsScale, ::testing::Values("1", "2"),
                         [](const auto& test) { return std::string("scale") + test.param; });

TEST_F(CaptureJobsTest, PiecesOfSegmentsJoinAndPiecesOfAnotherRangeAreRefused) {
    ScratchDir dir("capture-join");
    std::string pieces;
    for (const char* k : {"1", "2", "3"}) {
        const std::string n = std::string(k) + "/3";
        const RunResult r =
            run_capture(with(RANGE, {"--segment", n, "--video", dir.file(std::string(k) + ".mp4"),
                                     "--frame-hashes", dir.file(std::string(k) + ".txt")}),
                        dir);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const RunResult serial =
        run_capture(with(RANGE, {"--jobs", "1", "--frame-hashes", dir.file("one.txt")}), dir);
    ASSERT_EQ(serial.status, 0) << serial.err;
    EXPECT_EQ(read_text(dir.file("1.txt")) + read_text(dir.file("2.txt")) + read_text(dir.file("3.txt")),
              read_text(dir.file("one.txt")));
    // A run of segments, as --jobs gives its processes, is those segments' frames.
    const RunResult run = run_capture(with(RANGE, {"--segment", "1-2/3", "--video", dir.file("1-2.mp4"),
                                                   "--frame-hashes", dir.file("1-2.txt")}),
                                      dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_text(dir.file("1-2.txt")), read_text(dir.file("1.txt")) + read_text(dir.file("2.txt")));
    const RunResult joined = run_capture(with(RANGE, {"--join", dir.file("1.mp4"), dir.file("2.mp4"),
                                                      dir.file("3.mp4"), "--video", dir.file("all.mp4")}),
                                         dir);
    ASSERT_EQ(joined.status, 0) << joined.err;
    const std::string one = read_text(dir.file("one.txt"));
    EXPECT_EQ(static_cast<long>(frame_times(dir.file("all.mp4")).size()),
              std::count(one.begin(), one.end(), '\n'));

    const RunResult other =
        run_capture({"--song", FAST_SONG, "--from", "500", "--to", "1000", "--join", dir.file("1.mp4"),
                     dir.file("2.mp4"), dir.file("3.mp4"), "--video", dir.file("x.mp4")},
                    dir);
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("the pieces were made with other options"), std::string::npos) << other.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.mp4")));
}

}  // namespace
