// Segments drawn side by side draw every frame byte for byte as one process
// does, and their pieces join into one video at the exact frame rate: the
// fast test song over a range that crosses order 7, which never clears, and
// several joins, at scales 1 and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/capture/capture_run.h"

namespace {

using namespace capture_test;

// The range: orders 6 to 9 of the fast song, about 310 frames, cut into five
// segments (order 7 stays whole).
const std::vector<std::string> RANGE = {"--song", FAST_SONG, "--from", "600", "--to", "1000"};

// Takes args by value, so the shared RANGE stays as it is for the next call; the extra options go
// at the end.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The presentation times of the video's frames, in order, from ffprobe.
std::vector<double> frame_times(const std::string& video) {
    const std::string out = video + ".times";
    // Packets can be listed in decoding order, so sort -n puts the times into presentation order.
    // The status tested below is that of sort, the last command of the pipe: a failing ffprobe
    // shows up as too few times, which the callers catch by comparing counts.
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

// The MD5 of a video's sound track as it is stored (its AAC packets, copied
// out without decoding), or "" when ffmpeg fails.
std::string sound_track_md5(const std::string& video) {
    const std::string out = video + ".md5";
    const std::string command =
        "timeout 60 ffmpeg -v error -i " + quoted(video) + " -map 0:a -c copy -f md5 - >" + quoted(out);
    return std::system(command.c_str()) == 0 ? read_text(out) : "";
}

class CaptureJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, and gtest then leaves out the test body, so a machine
        // without the song or ffmpeg reports a skip and not a failure.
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
    const RunResult serial = run_capture(
        with(args, {"--jobs", "1", "--frame-hashes", dir.file("one.txt"), "--video", dir.file("one.mp4")}),
        dir);
    ASSERT_EQ(serial.status, 0) << serial.err;
    const RunResult parallel = run_capture(
        with(args, {"--jobs", "3", "--frame-hashes", dir.file("many.txt"), "--video", dir.file("many.mp4")}),
        dir);
    ASSERT_EQ(parallel.status, 0) << parallel.err;
    const std::string one = read_text(dir.file("one.txt"));
    EXPECT_GT(std::count(one.begin(), one.end(), '\n'), 300) << "scale " << scale;
    EXPECT_EQ(read_text(dir.file("many.txt")), one) << "scale " << scale;

    EXPECT_EQ(sound_track_md5(dir.file("many.mp4")), sound_track_md5(dir.file("one.mp4")))
        << "scale " << scale;

    const std::vector<double> times = frame_times(dir.file("many.mp4"));
    ASSERT_EQ(static_cast<long>(times.size()), std::count(one.begin(), one.end(), '\n'));
    for (size_t i = 1; i < times.size(); ++i)
        ASSERT_NEAR(times[i] - times[i - 1], 1.0 / 60, 0.0002) << "frame " << i << " at scale " << scale;
}

INSTANTIATE_TEST_SUITE_P(Scales, CaptureJobsScale, ::testing::Values("1", "2"),
                         [](const auto& test) { return std::string("scale") + test.param; });

// Each piece keeps what it was made from; the join puts the pieces in the
// order of their segments and refuses any that does not belong, in one line,
// before writing anything.
TEST_F(CaptureJobsTest, PiecesJoinInTheOrderOfTheirSegmentsAndThoseThatDoNotBelongAreRefused) {
    ScratchDir dir("capture-join");
    const auto piece = [&](const std::string& name, const std::string& segment,
                           const std::vector<std::string>& more) {
        const RunResult r = run_capture(
            with(with(RANGE, {"--segment", segment, "--video", dir.file(name + ".mp4")}), more), dir);
        EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    };
    for (const char* k : {"1", "2", "3"})
        piece(k, std::string(k) + "/3", {"--frame-hashes", dir.file(std::string(k) + ".txt")});
    piece("half", "1/2", {});
    piece("fast", "2/3", {"--preset", "ultrafast"});
    piece("pair", "1-2/3", {});
    const RunResult serial = run_capture(
        with(RANGE, {"--jobs", "1", "--frame-hashes", dir.file("one.txt"), "--video", dir.file("one.mp4")}),
        dir);
    ASSERT_EQ(serial.status, 0) << serial.err;
    EXPECT_EQ(read_text(dir.file("1.txt")) + read_text(dir.file("2.txt")) + read_text(dir.file("3.txt")),
              read_text(dir.file("one.txt")));
    // A run of segments, as --jobs gives its processes, is those segments' frames.
    piece("1-2", "1-2/3", {"--frame-hashes", dir.file("1-2.txt")});
    EXPECT_EQ(read_text(dir.file("1-2.txt")), read_text(dir.file("1.txt")) + read_text(dir.file("2.txt")));
    const auto join = [&](const std::vector<std::string>& names, const std::string& out,
                          const std::vector<std::string>& more) {
        std::vector<std::string> args = {"--join"};
        for (const std::string& n : names) args.push_back(dir.file(n + ".mp4"));
        return run_capture(with(with(RANGE, args), with({"--video", dir.file(out)}, more)), dir);
    };
    const RunResult joined = join({"1", "2", "3"}, "all.mp4", {});
    ASSERT_EQ(joined.status, 0) << joined.err;
    const std::string one = read_text(dir.file("one.txt"));
    EXPECT_EQ(static_cast<long>(frame_times(dir.file("all.mp4")).size()),
              std::count(one.begin(), one.end(), '\n'));
    // The sound, encoded apart from the pictures and copied in, is the very
    // track a video made in one piece carries.
    const std::string sound = sound_track_md5(dir.file("one.mp4"));
    EXPECT_NE(sound, "");
    EXPECT_EQ(sound_track_md5(dir.file("all.mp4")), sound);
    const RunResult shuffled = join({"3", "1", "2"}, "shuffled.mp4", {});
    ASSERT_EQ(shuffled.status, 0) << shuffled.err;
    EXPECT_TRUE(read_text(dir.file("shuffled.mp4")) == read_text(dir.file("all.mp4")))
        << "pieces given out of order join otherwise";

    // The song with one byte more: another file.
    const std::string other_song = dir.file("other.mod");
    std::ofstream(other_song, std::ios::binary) << read_text(FAST_SONG) << '\0';
    const struct {
        std::vector<std::string> pieces;
        std::vector<std::string> options;
        std::string says;  // after "glimmerfall-capture: PIECE: "
    } cases[] = {
        {{"1", "2", "3"}, {"--scale", "2"}, "1.mp4: made with --scale 1; this join has --scale 2"},
        {{"1", "2", "3"},
         {"--video-size", "800x600"},
         "1.mp4: made with --video-size 640x480; this join has --video-size 800x600"},
        {{"1", "2", "3"}, {"--fps", "30"}, "1.mp4: made with --fps 60/1; this join has --fps 30/1"},
        {{"1", "2", "3"}, {"--to", "1100"}, "1.mp4: made with --to 1000; this join has --to 1100"},
        {{"1", "2", "3"}, {"--song", other_song}, "1.mp4: made from another song than " + other_song},
        {{"1", "1", "3"}, {}, "1.mp4: is piece 1/3, as " + dir.file("1.mp4") + " is"},
        {{"1", "half", "3"}, {}, "half.mp4: is piece 1/2, but 3 pieces are given"},
        {{"1", "fast", "3"},
         {},
         "fast.mp4: made with --preset ultrafast; " + dir.file("1.mp4") + " with --preset medium"},
        {{"1", "one", "3"}, {}, "one.mp4: holds no record of what it was made from"},
        {{"pair", "2", "3"}, {}, "pair.mp4: holds segments 1 to 2 of 3: the join takes one piece a segment"},
    };
    for (const auto& c : cases) {
        const RunResult r = join(c.pieces, "x.mp4", c.options);
        EXPECT_EQ(r.status, 1) << c.says;
        const std::vector<std::string> err = lines(r.err);
        ASSERT_EQ(err.size(), 1u) << r.err;
        EXPECT_EQ(err[0].rfind("glimmerfall-capture: " + dir.path() + "/" + c.says, 0), 0u) << err[0];
        EXPECT_FALSE(std::filesystem::exists(dir.file("x.mp4"))) << c.says;
    }
}

}  // namespace
