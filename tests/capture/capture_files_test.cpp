// The files of captures of the fast test song: the video as ffprobe sees it,
// the sound against the recorded frames, a range of every frame, the --timing
// report (of the shared whole capture, tests/capture/capture_fixture.sh), and
// the one-line failures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "stream/frame_schedule.h"
#include "tests/capture/capture_run.h"
#include "tools/capture/picture.h"

namespace {

using namespace capture_test;

// `ffprobe` on `path`: one map of fields per stream, keyed by codec_type.
std::map<std::string, std::map<std::string, std::string>> probe(const std::string& path) {
    const std::string command =
        "timeout 60 ffprobe -v error -show_entries "
        "stream=codec_type,codec_name,profile,pix_fmt,color_space,width,height,r_frame_rate,"
        "nb_frames,duration,bit_rate "
        "-of compact=p=0 " +
        quoted(path);
    std::map<std::string, std::map<std::string, std::string>> streams;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return streams;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::map<std::string, std::string> fields;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, '|')) {
            while (!field.empty() && (field.back() == '\n' || field.back() == '\r')) field.pop_back();
            const size_t eq = field.find('=');
            if (eq != std::string::npos) fields[field.substr(0, eq)] = field.substr(eq + 1);
        }
        streams[fields["codec_type"]] = fields;
    }
    pclose(pipe);
    return streams;
}

int64_t wav_samples(const std::string& path) {
    const std::string bytes = read_text(path);
    return bytes.size() < 44 ? -1 : static_cast<int64_t>(bytes.size() - 44) / 2;
}

class CaptureFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(have_fast_song()) << FAST_SONG << " is missing: build song_files"; }
};

TEST_F(CaptureFilesTest, VideoHasTheFrameRateSizeAndASoundAsLongAsThePictures) {
    ScratchDir dir("capture-video");
    const RunResult r = run_capture({"--song", FAST_SONG, "--to", "163", "--fps", "30", "--video",
                                     dir.file("demo.mp4"), "--wav", dir.file("demo.wav")},
                                    dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Not a terminal: one summary line instead of a bar.
    const std::vector<std::string> err = lines(r.err);
    ASSERT_EQ(err.size(), 1u) << r.err;
    long long frames = 0;
    ASSERT_EQ(std::sscanf(err[0].c_str(), "glimmerfall-capture: %lld frames in", &frames), 1) << err[0];
    // Orders 0 and 1 last 128 rows of 20 ms: 2.56 s, and the first frame past them.
    EXPECT_EQ(frames, 78);

    auto streams = probe(dir.file("demo.mp4"));
    ASSERT_EQ(streams.count("video"), 1u);
    ASSERT_EQ(streams.count("audio"), 1u);
    auto& video = streams["video"];
    auto& audio = streams["audio"];
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], "640");
    EXPECT_EQ(video["height"], "480");
    EXPECT_EQ(video["r_frame_rate"], "30/1");
    EXPECT_EQ(video["nb_frames"], std::to_string(frames));
    EXPECT_EQ(audio["codec_name"], "aac");
    const double picture_seconds = std::stod(video["duration"]);
    EXPECT_NEAR(picture_seconds, static_cast<double>(frames) / 30.0, 0.001);
    // AAC works in blocks of 1024 samples (23 ms).
    EXPECT_NEAR(std::stod(audio["duration"]), picture_seconds, 0.05);
    // The WAV holds exactly the samples of the frames' time on screen.
    EXPECT_EQ(wav_samples(dir.file("demo.wav")), frame_first_sample(frames, 30));
}

// The shared whole capture, run with --timing and --wav and no terminal.
TEST_F(CaptureFilesTest, AWholeCaptureReportsOneLineTheSoundOfItsFramesAndTheTimingOfEachOrder) {
    ASSERT_TRUE(have_fixture()) << FIXTURE << NO_FIXTURE;
    const std::vector<std::string> err = lines(read_text(fixture_file("capture.err")));
    ASSERT_EQ(err.size(), 1u) << read_text(fixture_file("capture.err"));
    long long frames = 0;
    ASSERT_EQ(std::sscanf(err[0].c_str(), "glimmerfall-capture: %lld frames in", &frames), 1) << err[0];
    EXPECT_GT(frames, 20 * 60);  // about 25 s of song
    EXPECT_EQ(wav_samples(fixture_file("song.wav")), frame_first_sample(frames, 60));

    // --timing: a header, one row per order, the empty-frame row.
    const std::vector<std::string> table = lines(read_text(fixture_file("timing.txt")));
    ASSERT_EQ(table.size(), 1u + 19u + 1u) << read_text(fixture_file("timing.txt"));
    for (int order = 0; order < 19; ++order) {
        int o = -1;
        long n = 0;
        double median = 0, worst = 0;
        ASSERT_EQ(std::sscanf(table[1 + order].c_str(), "%d %ld %lf %lf", &o, &n, &median, &worst), 4)
            << table[1 + order];
        EXPECT_EQ(o, order);
        EXPECT_GT(n, 0);
        EXPECT_LE(median, worst);
    }
    EXPECT_EQ(table.back().rfind("empty", 0), 0u) << table.back();
}

// Frame `index` of a video decoded to RGB, or empty.
Picture decoded_frame(const std::string& video, int32_t index, int32_t width, int32_t height,
                      const ScratchDir& dir) {
    const std::string raw = dir.file("frame.rgb");
    const std::string command = "timeout 60 ffmpeg -v error -y -i " + quoted(video) + " -vf 'select=eq(n\\," +
                                std::to_string(index) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 " +
                                quoted(raw);
    Picture picture;
    if (std::system(command.c_str()) != 0) return picture;
    const std::string bytes = read_text(raw);
    if (bytes.size() != static_cast<size_t>(width) * height * 3) return picture;
    picture = Picture(width, height);
    std::copy(bytes.begin(), bytes.end(), picture.rgb.begin());
    return picture;
}

// The first and last columns holding a bright pixel, or -1.
std::pair<int32_t, int32_t> bright_columns(const Picture& picture) {
    int32_t first = -1, last = -1;
    for (int32_t x = 0; x < picture.width; ++x) {
        for (int32_t y = 0; y < picture.height; ++y) {
            const uint8_t* p = picture.row(y) + x * 3;
            if (p[0] > 128 && p[1] > 128 && p[2] > 128) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(CaptureFilesTest, VideoSizeFitsThePictureBetweenBlackBarsAtAnExactNtscRate) {
    ScratchDir dir("capture-video-size");
    const std::string out = dir.file("hd.mp4");
    const RunResult r = run_capture({"--song", FAST_SONG, "--to", "63", "--fps", "30000/1001", "--video-size",
                                     "1920x1080", "--video", out},
                                    dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The summary line ends with the video's size.
    long long frames = 0;
    ASSERT_EQ(std::sscanf(r.err.c_str(), "glimmerfall-capture: %lld frames in", &frames), 1) << r.err;
    const std::string size_text = "hd.mp4: ";
    const size_t at = r.err.find(size_text);
    ASSERT_NE(at, std::string::npos) << r.err;
    const size_t bytes_at = r.err.find('(', at);
    ASSERT_NE(bytes_at, std::string::npos) << r.err;
    EXPECT_EQ(std::stoll(r.err.substr(bytes_at + 1)), static_cast<long long>(std::filesystem::file_size(out)))
        << r.err;
    // Order 0 lasts 64 rows of 20 ms: 1.28 s, and the first frame past it.
    EXPECT_EQ(frames, 40);

    auto streams = probe(out);
    ASSERT_EQ(streams.count("video"), 1u);
    ASSERT_EQ(streams.count("audio"), 1u);
    auto& video = streams["video"];
    auto& audio = streams["audio"];
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["profile"], "High");
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
    EXPECT_EQ(video["color_space"], "bt709");
    EXPECT_EQ(video["width"], "1920");
    EXPECT_EQ(video["height"], "1080");
    EXPECT_EQ(video["r_frame_rate"], "30000/1001");
    EXPECT_EQ(video["nb_frames"], std::to_string(frames));
    EXPECT_NEAR(std::stod(video["duration"]), static_cast<double>(frames) * 1001.0 / 30000.0, 0.001);
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_NEAR(std::stod(audio["duration"]), std::stod(video["duration"]), 0.05);

    // The 4:3 picture is 1440 wide in the middle: the scope line spans it
    // from x = 240, between bars of 240 black columns.
    const Picture frame = decoded_frame(out, 20, 1920, 1080, dir);
    ASSERT_EQ(frame.width, 1920) << "cannot decode frame 20 of " << out;
    const auto [first, last] = bright_columns(frame);
    EXPECT_NEAR(first, 240, 4);
    EXPECT_GT(last, 1600);
    EXPECT_LT(last, 1680);
    for (const int32_t x : {0, 120, 236, 1684, 1800, 1919}) {
        for (const int32_t y : {0, 540, 1079}) {
            const uint8_t* p = frame.row(y) + x * 3;
            EXPECT_LE(p[0] + p[1] + p[2], 3 * 4) << "bar pixel " << x << "," << y;
        }
    }
}

// The WAV data (past the 44-byte header) of `a` from sample `at` on holds
// all of the WAV data of `b`.
bool holds_sound_at(const std::string& a, int64_t at, const std::string& b) {
    const size_t from = 44 + 2 * static_cast<size_t>(at);
    return a.size() >= 44 && b.size() >= 44 && a.size() >= from + (b.size() - 44) &&
           a.compare(from, b.size() - 44, b, 44, b.size() - 44) == 0;
}

TEST_F(CaptureFilesTest, ARangeRecordsItsFramesAndTheirSoundOnly) {
    ScratchDir dir("capture-range");
    const RunResult r =
        run_capture({"--song", FAST_SONG, "--from", "600", "--to", "700", "--every-frame", dir.file("frames"),
                     "--png", dir.file("shots"), "--at", "600", "--wav", dir.file("range.wav")},
                    dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("frames")))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());
    const long first = std::stol(names.front());
    const long last = std::stol(names.back());
    EXPECT_EQ(last - first + 1, static_cast<long>(names.size())) << "frames missing in the range";
    // Order 6 lasts 64 rows of 20 ms: about 77 frames at 60 a second, and the
    // first one past position 700.
    EXPECT_NEAR(static_cast<double>(names.size()), 64 * 0.02 * 60 + 1, 2.0);
    // The first frame of the range is the frame --at 600 picks.
    EXPECT_TRUE(read_text(dir.file("frames/" + names.front())) == read_text(dir.file("shots/600.png")));
    // The sound starts with the first recorded frame and ends with the last one's time.
    EXPECT_EQ(wav_samples(dir.file("range.wav")),
              frame_first_sample(last + 1, 60) - frame_first_sample(first, 60));
    // And it is the whole song's sound at those frames, the picture the whole
    // song's frame there.
    ASSERT_TRUE(have_fixture()) << FIXTURE << NO_FIXTURE;
    EXPECT_TRUE(holds_sound_at(read_text(fixture_file("song.wav")), frame_first_sample(first, 60),
                               read_text(dir.file("range.wav"))))
        << "the range's sound differs from the whole capture's";
    EXPECT_TRUE(read_text(dir.file("shots/600.png")) == read_text(fixture_file("shots/600.png")));
}

// A picture at a moment is the first frame at or after it, byte for byte the
// frame drawn among all the others; the frames before each picture are
// stepped through, as those before --from are.
TEST_F(CaptureFilesTest, PicturesAtMomentsAreTheFramesThereDrawnAmongTheOthers) {
    ScratchDir dir("capture-moments");
    const RunResult alone =
        run_capture({"--song", FAST_SONG, "--png", dir.file("alone"), "--at", "20.01s,1234"}, dir);
    ASSERT_EQ(alone.status, 0) << alone.err;
    const RunResult all = run_capture(
        {"--song", FAST_SONG, "--every-frame", dir.file("all"), "--from", "19.9s", "--to", "20.1s"}, dir);
    ASSERT_EQ(all.status, 0) << all.err;
    // 20.01 s at 60 frames a second: frame 1200.6, so 1201.
    const std::string moment = read_text(dir.file("alone/20.01s.png"));
    EXPECT_FALSE(moment.empty());
    EXPECT_TRUE(moment == read_text(dir.file("all/001201.png"))) << "the picture at 20.01s is not frame 1201";
    ASSERT_TRUE(have_fixture()) << FIXTURE << NO_FIXTURE;
    EXPECT_TRUE(read_text(dir.file("alone/1234.png")) == read_text(fixture_file("shots/1234.png")));
}

// An output that is a file the capture reads (its song, a mesh, a piece to
// join), by another name or through a link, is refused before anything is
// written; a data file that is not a regular file is not waited on.
TEST_F(CaptureFilesTest, NoOutputReplacesAnInputAndNoDataFileBlocks) {
    namespace fs = std::filesystem;
    ScratchDir dir("capture-inputs");
    // A folder to run in: the song and the meshes, one of them a FIFO.
    const std::string data = dir.file("data");
    fs::create_directories(data);
    fs::copy_file(FAST_SONG, data + "/tavrel2.mod");
    for (const char* mesh : {"kuutio", "pallo", "piikit", "ratas"})
        fs::copy_file(std::string(GLIM_BUILD_DIR) + "/" + mesh + ".dump", data + "/" + mesh + ".dump");
    fs::create_symlink(data + "/tavrel2.mod", dir.file("song-link.wav"));
    fs::create_hard_link(data + "/pallo.dump", data + "/pallo-too.txt");
    std::ofstream(dir.file("piece.mp4")) << "a piece";
    const std::string fifo = dir.file("fifo.mod");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string song_before = read_text(data + "/tavrel2.mod");
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--wav", "tavrel2.mod"}, "--wav tavrel2.mod: is the song (tavrel2.mod), which the capture reads"},
        {{"--wav", dir.file("song-link.wav")}, "--wav " + dir.file("song-link.wav") + ": is the song"},
        {{"--frame-hashes", "pallo-too.txt"}, "--frame-hashes pallo-too.txt: is a mesh (pallo.dump)"},
        {{"--song", FAST_SONG, "--video", FAST_SONG}, "--video " + FAST_SONG + ": is the song"},
        {{"--join", dir.file("piece.mp4"), "--video", dir.file("piece.mp4")},
         "--video " + dir.file("piece.mp4") + ": is a piece of --join"},
        {{"--song", fifo, "--png", "shots", "--at", "100"}, "--song " + fifo + ": not a regular file"},
    };
    for (const auto& c : cases) {
        const RunResult r = run_capture(c.args, dir, data);
        EXPECT_EQ(r.status, 1) << c.says;
        const std::vector<std::string> err = lines(r.err);
        ASSERT_EQ(err.size(), 1u) << r.err;
        EXPECT_EQ(err[0].rfind("glimmerfall-capture: " + c.says, 0), 0u) << err[0];
        EXPECT_EQ(read_text(data + "/tavrel2.mod"), song_before) << c.says;
        EXPECT_FALSE(fs::exists(data + "/shots")) << c.says;
    }
    // The song and a mesh that are FIFOs: the song is refused, the mesh left
    // out, as the demo does.
    fs::rename(data + "/kuutio.dump", data + "/kuutio.real");
    ASSERT_EQ(mkfifo((data + "/kuutio.dump").c_str(), 0644), 0);
    RunResult r = run_capture({"--png", "shots", "--at", "100"}, dir, data);
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(lines(r.err).size(), 2u) << r.err;
    EXPECT_EQ(lines(r.err)[0], "glimmerfall-capture: kuutio.dump: not a regular file; going on without it");
    EXPECT_TRUE(fs::exists(data + "/shots/100.png"));
    fs::remove(data + "/kuutio.dump");
    fs::rename(data + "/kuutio.real", data + "/kuutio.dump");
    fs::rename(data + "/tavrel2.mod", data + "/tavrel2.real");
    ASSERT_EQ(mkfifo((data + "/tavrel2.mod").c_str(), 0644), 0);
    r = run_capture({"--png", "more", "--at", "100"}, dir, data);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines(r.err),
              std::vector<std::string>{"glimmerfall-capture: cannot open tavrel2.mod: not a regular file"});
    EXPECT_FALSE(fs::exists(data + "/more"));
}

// A FIFO as the output is written straight through, once: what its reader
// gets is the WAV file a plain output holds.
TEST_F(CaptureFilesTest, AFifoOutputsReaderGetsTheWholeFile) {
    ScratchDir dir("capture-fifo-out");
    const std::string fifo = dir.file("out.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string copy = dir.file("copy.wav");
    ASSERT_EQ(std::system(("timeout 300 cat " + quoted(fifo) + " >" + quoted(copy) + " &").c_str()), 0);
    const RunResult piped = run_capture({"--song", FAST_SONG, "--to", "163", "--wav", fifo}, dir);
    ASSERT_EQ(piped.status, 0) << piped.err;
    const RunResult plain =
        run_capture({"--song", FAST_SONG, "--to", "163", "--wav", dir.file("plain.wav")}, dir);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::string want = read_text(dir.file("plain.wav"));
    for (int i = 0; i < 300 && read_text(copy).size() < want.size(); ++i) usleep(100000);
    EXPECT_GT(want.size(), 44u);
    EXPECT_TRUE(read_text(copy) == want)
        << "the reader got " << read_text(copy).size() << " bytes of " << want.size();
}

// Run from a folder without the data files, the build's capture finds those
// of its build tree.
TEST_F(CaptureFilesTest, RunFromAnotherFolderTheBuildsCaptureFindsItsData) {
    ScratchDir dir("capture-elsewhere");
    const RunResult r = run_capture({"--png", "shots", "--at", "1:00"}, dir, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("shots/60s.png"))) << r.err;
}

// At 1 frame a second a frame hears every 50th tick, and no frame may hear
// the first tick past the range: the demo's song passes position 1847 on
// tick 7296 (frame 146 hears 7300), the fast song passes 1830 on tick 1183
// (frame 24 hears 1200). The first frame after that tick is the last, and
// the capture ends cleanly there; the ASan build runs these too.
TEST_F(CaptureFilesTest, ALowFrameRateEndsOnTheFirstFramePastTheRange) {
    const struct {
        std::string name;
        std::vector<std::string> args;
        std::string at;  // the last row of the range
        long long frames;
        bool compare_with_fixture;  // the fast song's sound against the shared capture's
    } cases[] = {
        {"the demo's song to its end", {"--fps", "1"}, "1847", 147, false},
        {"the fast song to 1830", {"--song", FAST_SONG, "--fps", "1", "--to", "1830"}, "1830", 25, true},
    };
    for (const auto& c : cases) {
        ScratchDir dir("capture-end");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--at", c.at, "--png", dir.file("shots"), "--wav", dir.file("end.wav")});
        const RunResult r = run_capture(args, dir);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        const std::vector<std::string> err = lines(r.err);
        ASSERT_EQ(err.size(), 1u) << c.name << ": " << r.err;
        long long frames = 0;
        ASSERT_EQ(std::sscanf(err[0].c_str(), "glimmerfall-capture: %lld frames in", &frames), 1) << err[0];
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(wav_samples(dir.file("end.wav")), frame_first_sample(frames, 1)) << c.name;
        EXPECT_TRUE(std::filesystem::exists(dir.file("shots/" + c.at + ".png"))) << c.name;
        if (c.compare_with_fixture && have_fixture()) {
            // The sound does not hang on the frame rate: all of the shared
            // capture's sound (60 frames a second) is this run's start.
            EXPECT_TRUE(
                holds_sound_at(read_text(dir.file("end.wav")), 0, read_text(fixture_file("song.wav"))))
                << c.name << ": the sound differs from the shared capture's";
        }
    }
}

// Signed 16-bit samples of a WAV file as the capture writes it.
std::vector<int16_t> wav_values(const std::string& path) {
    const std::string bytes = read_text(path);
    std::vector<int16_t> values;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        values.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    return values;
}

// Of the line scope's vertices (every 16th sample of a buffer, at column
// 5 i / 16 and row 240 - s / 60000 x 240), the share that lie on a white
// part of their column of `picture`, give or take the line's width.
double trace_match(const Picture& picture, const std::vector<int16_t>& sound, int64_t first) {
    int32_t hits = 0, tried = 0;
    for (int32_t i = 16; i < 2048 - 16; i += 16) {
        const int32_t x = i * 5 / 16;
        const double row = 240.0 - sound[static_cast<size_t>(first + i)] / 60000.0 * 240.0;
        int32_t top = 480, bottom = -1;
        for (int32_t y = 0; y < 480; ++y) {
            const uint8_t* p = picture.row(y) + x * 3;
            if (p[0] >= 200 && p[1] >= 200 && p[2] >= 200) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        ++tried;
        if (row >= top - 3 && row <= bottom + 3) ++hits;
    }
    return static_cast<double>(hits) / tried;
}

TEST_F(CaptureFilesTest, EachFrameTracesTheBufferPlayingAtItsMoment) {
    // Order 0: the line scope alone (and a faint trail), so the trace can be
    // read back and held against the recorded sound.
    ScratchDir dir("capture-sync");
    const RunResult r = run_capture({"--song", FAST_SONG, "--to", "63", "--every-frame", dir.file("frames"),
                                     "--wav", dir.file("sound.wav")},
                                    dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int16_t> sound = wav_values(dir.file("sound.wav"));
    int32_t checked = 0;
    for (int64_t k = 0;; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/%06lld.png", static_cast<long long>(k));
        Picture picture;
        std::string error;
        if (!picture_read_png(dir.file(name), &picture, &error)) break;
        // The last buffer mixed is the one holding the frame's moment.
        const int64_t buffer = k * VIRTUAL_RATE / (60 * VIRTUAL_BUFFER_SAMPLES);
        const int64_t first = buffer * VIRTUAL_BUFFER_SAMPLES;
        if (first + VIRTUAL_BUFFER_SAMPLES > static_cast<int64_t>(sound.size())) break;
        ++checked;
        const double match = trace_match(picture, sound, first);
        EXPECT_GE(match, 0.95) << name << " against buffer " << buffer;
        // The buffer before would not do (it matches a quarter to a half of
        // the vertices by chance): the trace really is this one.
        if (buffer > 0) {
            EXPECT_LT(trace_match(picture, sound, first - VIRTUAL_BUFFER_SAMPLES), 0.7) << name;
        }
    }
    EXPECT_GE(checked, 60);
}

TEST_F(CaptureFilesTest, FailuresAreOneLineNamingTheFileOrPart) {
    ScratchDir dir("capture-failures");
    const std::string wav = dir.file("x.wav");
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--fps", "0", "--wav", wav}, "--fps 0: not a whole number"},
        {{"--song", dir.file("nope.mod"), "--wav", wav}, dir.file("nope.mod") + ": No such file"},
        {{"--song", std::string(GLIM_BUILD_DIR) + "/CMakeCache.txt", "--wav", wav},
         "CMakeCache.txt: not a module it can play: "},
        {{"--song", FAST_SONG, "--wav", dir.file("no/x.wav")}, dir.file("no/x.wav") + ": cannot create"},
        {{"--song", FAST_SONG, "--png", "/dev/null/shots", "--at", "5"},
         "/dev/null/shots: cannot create folder"},
        {{"--song", FAST_SONG, "--png", dir.file("shots"), "--at", "1840", "--to", "2s"},
         "--at 1840: not reached: the range ends at position"},
        {{"--song", "nope.mod", "--wav", wav},
         "--song nope.mod: No such file or directory (looked in the working directory and " +
             std::string(GLIM_BUILD_DIR) + ")"},
        {{"--song", FAST_SONG, "--wav", wav, "--from", "30s"},
         "--from 0:30.0: past the end: the demo ends at position 1847"},
        {{"--song", FAST_SONG, "--contact-sheet", dir.file("s.png"), "--from", "200"},
         "--contact-sheet: needs --from 34"},
        {{"--song", FAST_SONG, "--to", "10", "--video", "/dev/full"},
         "/dev/full: ffmpeg failed while adding the sound"},
    };
    for (const auto& c : cases) {
        const RunResult r = run_capture(c.args, dir);
        EXPECT_EQ(r.status, 1) << c.says;
        const std::vector<std::string> err = lines(r.err);
        ASSERT_EQ(err.size(), 1u) << r.err;
        EXPECT_NE(err[0].find(c.says), std::string::npos) << err[0];
        EXPECT_EQ(err[0].rfind("glimmerfall", 0), 0u) << err[0];
        EXPECT_FALSE(std::filesystem::exists(wav)) << "a failed run left " << wav << " behind: " << c.says;
        EXPECT_FALSE(std::filesystem::exists(dir.file("shots")))
            << "a failed run left its folder: " << c.says;
    }
    const RunResult help = run_capture({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: glimmerfall-capture", 0), 0u) << help.out;
}

}  // namespace
