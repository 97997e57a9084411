// The parts of glimmerfall-capture that need no display: the command line,
// the frame clock against the sound, cutting the recorded sound out of the
// song's, PNG files, thumbnails and the contact sheet, and the report texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "stream/frame_schedule.h"
#include "tests/support/files.h"
#include "tests/support/scratch.h"
#include "tools/capture/contact_sheet.h"
#include "tools/capture/frame_timing.h"
#include "tools/capture/options.h"
#include "tools/capture/picture.h"
#include "tools/capture/piece_record.h"
#include "tools/capture/progress.h"
#include "tools/capture/wav_segment.h"

// For the failure messages, and found by gtest where a rate is compared.
std::ostream& operator<<(std::ostream& out, FrameRate rate) { return out << rate.num << "/" << rate.den; }

namespace {

using test_support::read_file;

// Each case's files, in a folder of its own.
class ScratchDir : public test_support::ScratchDir {
public:
    ScratchDir() : test_support::ScratchDir("capture-parts") {}
};

// Puts the program's name in front, since the parser expects the argument list of main. args is a
// copy, so the tables of cases below are not changed.
bool parse(std::vector<const char*> args, CaptureOptions* options, std::string* error) {
    args.insert(args.begin(), "glimmerfall-capture");
    return capture_parse_options(static_cast<int>(args.size()), args.data(), options, error);
}

// --- command line ---

TEST(CaptureOptionsTest, ReadsEveryOption) {
    CaptureOptions o;
    std::string error;
    // The values differ from the defaults checked in the next case, so an option that is read but
    // not stored shows up. The positions for --at lie between --from and --to, as others would be
    // refused.
    ASSERT_TRUE(parse({"--fps",
                       "30",
                       "--scale",
                       "3",
                       "--video-size",
                       "1920x1080",
                       "--png",
                       "shots",
                       "--at",
                       "799,600,600,1234",
                       "--every-frame",
                       "all",
                       "--wav",
                       "a.wav",
                       "--video",
                       "v.mp4",
                       "--contact-sheet",
                       "s.png",
                       "--from",
                       "500",
                       "--to",
                       "1500",
                       "--song",
                       "x.mod",
                       "--timing"},
                      &o, &error))
        << error;
    // A plain number compares as a rate over 1, so 30 here means 30/1.
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.video_width, 1920);
    EXPECT_EQ(o.video_height, 1080);
    EXPECT_EQ(o.png_dir, "shots");
    EXPECT_EQ(o.at, (std::vector<int32_t>{600, 799, 1234}));  // sorted, repeats dropped
    EXPECT_EQ(o.every_frame_dir, "all");
    EXPECT_EQ(o.wav_path, "a.wav");
    EXPECT_EQ(o.video_path, "v.mp4");
    EXPECT_EQ(o.contact_sheet_path, "s.png");
    EXPECT_EQ(o.from, 500);
    EXPECT_EQ(o.to, 1500);
    EXPECT_EQ(o.song, "x.mod");
    EXPECT_TRUE(o.timing);
    // Sound and video are asked for as well, so this is not a run for pictures alone.
    EXPECT_FALSE(capture_pictures_only(o));
}

TEST(CaptureOptionsTest, SegmentTakesOneOrARun) {
    const struct {
        const char* text;
        int32_t first, last, count;
    } cases[] = {{"4/8", 4, 4, 8}, {"3-5/8", 3, 5, 8}, {"1-8/8", 1, 8, 8}, {"7-7/7", 7, 7, 7}};
    for (const auto& c : cases) {
        CaptureOptions o;
        std::string error;
        ASSERT_TRUE(parse({"--video", "v.mp4", "--segment", c.text}, &o, &error)) << c.text << ": " << error;
        EXPECT_EQ(o.segment, c.first) << c.text;
        EXPECT_EQ(o.segment_last, c.last) << c.text;
        EXPECT_EQ(o.segments, c.count) << c.text;
    }
}

TEST(CaptureOptionsTest, DefaultsPlayTheWholeDemoAtSixtyFrames) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--wav", "a.wav"}, &o, &error)) << error;
    EXPECT_EQ(o.fps, 60);
    EXPECT_EQ(o.scale, 1);
    EXPECT_EQ(o.video_width, 0);  // the video takes the drawn frame's size
    EXPECT_EQ(o.from, 0);
    // Positions are order x 100 + row, so 1847 is row 47 of order 18.
    EXPECT_EQ(o.to, 1847);
    EXPECT_EQ(o.song, "tavrel2.mod");

    ASSERT_TRUE(parse({"--help"}, &o, &error));  // nothing else is needed with --help
    EXPECT_TRUE(o.help);
    ASSERT_TRUE(parse({"--version"}, &o, &error));  // nor with --version
    EXPECT_TRUE(o.version);

    // The same o has been through three parses by now, the first with --wav; the check below
    // expects it to hold just what this last call asked for.
    ASSERT_TRUE(parse({"--png", "d", "--at", "5"}, &o, &error));
    EXPECT_TRUE(capture_pictures_only(o));
}

TEST(CaptureOptionsTest, FrameRatesAreExactFractionsInLowestTerms) {
    // Besides the NTSC rates, the table holds both ends of the range, 1 and 1000, and a fraction
    // to reduce: 120/2 has the common factor 2 and becomes 60/1.
    const struct {
        const char* text;
        FrameRate rate;
    } cases[] = {
        {"60000/1001", {60000, 1001}},
        {"30000/1001", {30000, 1001}},
        {"24000/1001", {24000, 1001}},
        {"25", {25, 1}},
        {"120/2", {60, 1}},
        {"1000/1", {1000, 1}},
        {"1", {1, 1}},
    };
    for (const auto& c : cases) {
        CaptureOptions o;
        std::string error;
        ASSERT_TRUE(parse({"--fps", c.text, "--wav", "a"}, &o, &error)) << c.text << ": " << error;
        EXPECT_EQ(o.fps, c.rate) << c.text;
    }
}

TEST(CaptureOptionsTest, RefusesMistakesWithOneReason) {
    const struct {
        std::vector<const char*> args;
        const char* reason;
    } cases[] = {
        {{}, "nothing to record"},
        {{"--fps"}, "--fps: needs a value"},
        {{"--fps", "0", "--wav", "a"}, "--fps 0: not a whole number from 1 to 1000"},
        {{"--fps", "1001", "--wav", "a"}, "--fps 1001"},
        {{"--fps", "6o", "--wav", "a"}, "--fps 6o"},
        {{"--fps", "1/2", "--wav", "a"}, "--fps 1/2: not a whole number from 1 to 1000 or a fraction"},
        {{"--fps", "60000/0", "--wav", "a"}, "--fps 60000/0"},
        {{"--fps", "60000/", "--wav", "a"}, "--fps 60000/"},
        {{"--fps", "2000000/2000", "--wav", "a"}, "--fps 2000000/2000"},  // a term past 10^6
        {{"--scale", "0", "--wav", "a"}, "--scale 0: not a whole number from 1 to 4"},
        {{"--scale", "5", "--wav", "a"}, "--scale 5"},
        {{"--video-size", "1921x1080", "--video", "v"},
         "--video-size 1921x1080: not a size WxH of even numbers"},
        {{"--video-size", "1920", "--video", "v"}, "--video-size 1920:"},
        {{"--video-size", "9000x5000", "--video", "v"}, "--video-size 9000x5000"},
        {{"--video-size", "1920x1080", "--wav", "a"}, "--video-size: needs --video"},
        {{"--png", "d"}, "--png: needs --at"},
        {{"--at", "5"}, "--at: needs --png"},
        {{"--png", "d", "--at", "5,,6"}, "--at 5,,6: not a list"},
        {{"--png", "d", "--at", "-5"}, "--at -5"},
        {{"--png", "d", "--at", "100", "--from", "200"}, "--at 100: lies before --from 200"},
        {{"--png", "d", "--at", "900", "--to", "800"}, "--at 900: lies after --to 800"},
        {{"--png", "d", "--at", "5000"}, "--at 5000: past the end: the demo ends at position 1847"},
        {{"--wav", "a", "--from", "1900"}, "--from 1900: past the end: the demo ends at position 1847"},
        {{"--wav", "a", "--from", "900", "--to", "800"}, "--to 800: lies before --from 900"},
        {{"--wav", "a", "--from", "1:00", "--to", "20s"}, "--to 20s: lies before --from 1:00"},
        {{"--video-size", "10x10", "--video", "v"},
         "--video-size 10x10: not a size WxH of even numbers from 64x48"},
        {{"--video-size", "64x46", "--video", "v"}, "--video-size 64x46"},
        {{"--wav", "a", "--to", "1e3"}, "--to 1e3: not a song position (order x 100 + row) nor a moment"},
        {{"--wav", "a", "--from", "1:5"}, "--from 1:5: not a song position"},
        {{"--wav", ""}, "--wav: empty value"},
        {{"--wav", "a", "--loud"}, "--loud: unknown option"},
        {{"--video", "v", "--preset", "quick"}, "--preset quick: not one of x264's presets"},
        {{"--wav", "a", "--preset", "fast"}, "--preset: needs --video"},
        {{"--video", "v", "--segment", "3-2/8"}, "--segment 3-2/8: not K/N or K-L/N with K to L from 1 to N"},
        {{"--video", "v", "--segment", "3-9/8"}, "--segment 3-9/8"},
        {{"--video", "v", "--segment", "-2/8"}, "--segment -2/8"},
        {{"--video", "v", "--segment", "2-/8"}, "--segment 2-/8"},
    };
    for (const auto& c : cases) {
        CaptureOptions o;
        std::string error;
        EXPECT_FALSE(parse(c.args, &o, &error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << "got: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(CaptureOptionsTest, RangesTakeMomentsOfTheSong) {
    // A moment is either seconds ending in "s" or minutes:seconds with two digits of seconds below
    // 60, each with up to six decimals. 2:26.123456 is 146 s and 123456 us. A bare 20 is refused
    // here because a number alone is a song position.
    const struct {
        const char* text;
        int64_t us;  // -1: refused
    } cases[] = {
        {"20s", 20000000},  {"65.25s", 65250000},
        {"0s", 0},          {"1:05.5", 65500000},
        {"0:20", 20000000}, {"2:26.123456", 146123456},
        {"20", -1},         {"s", -1},
        {".5s", -1},        {"20.s", -1},
        {"1.1234567s", -1}, {"-1s", -1},
        {"1:5", -1},        {"1:65", -1},
        {"1.5:00", -1},     {"1:05.5s", -1},
        {":05", -1},        {"1:05:00", -1},
    };
    for (const auto& c : cases) {
        int64_t us = -1;
        // A refusal counts as -1 whatever the parser may have left in us, so one column of the
        // table serves both outcomes.
        EXPECT_EQ(capture_parse_moment(c.text, &us) ? us : -1, c.us) << c.text;
    }
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--from", "1:05.5", "--to", "80s", "--wav", "a"}, &o, &error)) << error;
    // 1:05.5 is 60 + 5.5 seconds, or 65500000 us.
    EXPECT_EQ(o.from_us, 65500000);
    EXPECT_EQ(o.to_us, 80000000);
    ASSERT_TRUE(parse({"--from", "1:05.5", "--from", "300", "--wav", "a"}, &o, &error)) << error;
    EXPECT_EQ(o.from_us, CAPTURE_NO_TIME);  // the last one given counts
    EXPECT_EQ(o.from, 300);
    // The first frame at or after the moment, exactly, at any rate.
    EXPECT_EQ(capture_first_frame_at(20000000, FrameRate(60)), 1200);
    // Frame 1200 falls on 20 s exactly, so one microsecond later the answer must already be the
    // next frame. Rounding to the nearest would give 1200 and include a frame from before the
    // range.
    EXPECT_EQ(capture_first_frame_at(20000001, FrameRate(60)), 1201);
    EXPECT_EQ(capture_first_frame_at(20000000, FrameRate(60000, 1001)), 1199);  // 1198.8
    EXPECT_EQ(capture_first_frame_at(0, FrameRate(30000, 1001)), 0);
    EXPECT_EQ(capture_moment_text(146123456), "2:26.1");
}

// --at takes moments as --from does, beside positions; each picture of a
// moment is named by its seconds with the decimals it needs.
TEST(CaptureOptionsTest, PicturesAtMomentsAndPositions) {
    CaptureOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--png", "d", "--at", "1:05.5,600,20s,20.000s,100"}, &o, &error)) << error;
    EXPECT_EQ(o.at, (std::vector<int32_t>{100, 600}));
    EXPECT_EQ(o.at_us, (std::vector<int64_t>{20000000, 65500000}));  // sorted, repeats dropped
    ASSERT_TRUE(parse({"--png", "d", "--at", "2s"}, &o, &error)) << error;
    EXPECT_TRUE(o.at.empty());
    EXPECT_TRUE(capture_pictures_only(o));
    const struct {
        int64_t us;
        const char* name;
    } names[] = {
        {0, "0s"}, {20000000, "20s"}, {65500000, "65.5s"}, {146123456, "146.123456s"}, {1000010, "1.00001s"}};
    for (const auto& n : names) EXPECT_EQ(capture_moment_name(n.us), n.name) << n.us;
    const struct {
        std::vector<const char*> args;
        const char* reason;
    } refused[] = {
        {{"--png", "d", "--at", "20s,x"}, "--at 20s,x: not a list of song positions and moments"},
        {{"--png", "d", "--at", "5s", "--from", "10s"}, "--at 5s: lies before --from 10s"},
        {{"--png", "d", "--at", "1:00", "--to", "20s"}, "--at 60s: lies after --to 20s"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(parse(c.args, &o, &error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << "got: " << error;
    }
}

// A piece's record reads back as it was written, and nothing else reads as one.
TEST(PieceRecordTest, ReadsBackWhatItWritesAndRefusesTheRest) {
    CaptureOptions o;
    o.scale = 2;
    o.from_us = 65500000;
    const PieceRecord made = piece_record_of(o, 0x03f61315a2bff820, 2, 3, 5);
    const std::string text = piece_record_text(made);
    EXPECT_EQ(
        text,
        "glimmerfall-capture piece 2-3/5; song 03f61315a2bff820; fps 60/1; scale 2; video-size 1280x960; "
        "preset medium; from 65.5s; to 1847");
    PieceRecord read;
    ASSERT_TRUE(piece_record_parse(text, &read));
    EXPECT_EQ(piece_record_text(read), text);
    EXPECT_EQ(read.k, 2);
    EXPECT_EQ(read.last, 3);
    EXPECT_EQ(read.n, 5);
    EXPECT_EQ(piece_record_mismatch(read, made, "x.mod"), "");
    const PieceRecord other = piece_record_of(CaptureOptions{}, 0x03f61315a2bff820, 1, 1, 5);
    EXPECT_EQ(piece_record_mismatch(read, other, "x.mod"), "made with --scale 2; this join has --scale 1");
    for (const std::string& bad :
         {std::string(""), std::string("Lavf59.27.100"), text.substr(0, text.size() - 10),
          "glimmerfall-capture piece 4/3" + text.substr(text.find(';')),
          "glimmerfall-capture piece 2/3x" + text.substr(text.find(';')), text + "; extra 1"})
        EXPECT_FALSE(piece_record_parse(bad, &read)) << bad;
}

// --- the frame clock against the sound ---

TEST(FrameScheduleTest, FramesMeetClockSamplesAndTicks) {
    const struct {
        int64_t frame;
        FrameRate fps;
        // Whole milliseconds gone by at the frame, rounded down: frame 1 at 60 fps comes at 16.67
        // ms and reads 16.
        uint32_t ms;
        // The first sample at or after the frame at 44100 samples a second, rounded up: 735.735
        // becomes 736.
        int64_t sample;
        // The last tick begun by the frame, rounded down. Ticks last 20 ms, so frame 3 at 60 fps,
        // at 50 ms, is 2.5 ticks in and hears tick 2.
        int64_t tick;
    } cases[] = {
        {0, 60, 0, 0, 0},
        {1, 60, 16, 735, 0},
        {2, 60, 33, 1470, 1},  // 33.3 ms: tick 1 started at 20 ms
        {3, 60, 50, 2205, 2},
        {1, 30, 33, 1470, 1},
        {7, 25, 280, 12348, 14},
        {1, 7, 142, 6300, 7},                                 // 142.857 ms: the first sample at or after it
        {216000, 60, 3600000, 158760000, 180000},             // an hour in, still exact
        {1, {60000, 1001}, 16, 736, 0},                       // 16.683 ms: 735.735 samples
        {3, {60000, 1001}, 50, 2208, 2},                      // 50.05 ms
        {60, {60000, 1001}, 1001, 44145, 50},                 // one second of NTSC frames is 1.001 s
        {215784, {60000, 1001}, 3599996, 158759842, 179999},  // 3599.9964 s: under an hour
        {1, {30000, 1001}, 33, 1472, 1},
        {30000, {30000, 1001}, 1001000, 44144100, 50050},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame_clock_ms(c.frame, c.fps), c.ms) << c.frame << " at " << c.fps;
        EXPECT_EQ(frame_first_sample(c.frame, c.fps), c.sample) << c.frame << " at " << c.fps;
        EXPECT_EQ(frame_heard_tick(c.frame, c.fps), c.tick) << c.frame << " at " << c.fps;
    }
    // This is the reverse of frame_heard_tick: the first frame at or after the start of a tick,
    // which is tick x fps / 50 rounded up. At 50 fps frames and ticks coincide, so tick 5 goes
    // with frame 5.
    EXPECT_EQ(first_frame_hearing(0, 60), 0);
    EXPECT_EQ(first_frame_hearing(1, 60), 2);  // tick 1 at 20 ms; frame 2 at 33 ms
    EXPECT_EQ(first_frame_hearing(5, 50), 5);
    EXPECT_EQ(first_frame_hearing(3, 30), 2);  // 60 ms: frame 2 at 66.7 ms
}

TEST(FrameScheduleTest, ABufferIsMixedOnceTheFrameReachesItsStart) {
    // Buffer 1 starts at sample 2048 (46.4 ms): frame 2 (33 ms) comes before
    // it, frame 3 (50 ms) after.
    EXPECT_TRUE(buffer_due(0, 0, 60));
    // In samples, frame 2 is at 1470 and frame 3 at 2205, on either side of the buffer's start at
    // 2048.
    EXPECT_FALSE(buffer_due(1, 2, 60));
    EXPECT_TRUE(buffer_due(1, 3, 60));
    // Exactly on the boundary counts as reached: buffer 11025 starts at
    // 512 s, the moment of frame 512 at 1 fps.
    EXPECT_TRUE(buffer_due(11025, 512, 1));
    // 11025 x 2048 and 512 x 44100 are both 22579200, so the case above is a true tie. The next
    // buffer starts 2048 samples later and is not due yet.
    EXPECT_FALSE(buffer_due(11026, 512, 1));
    // The tick a frame hears always lies in a buffer already due for it.
    for (const FrameRate fps :
         {FrameRate(1), FrameRate(24), FrameRate(25), FrameRate(30), FrameRate(50), FrameRate(60),
          FrameRate(144), FrameRate(1000), FrameRate(60000, 1001), FrameRate(30000, 1001)}) {
        for (int64_t k = 0; k < 2000; ++k) {
            // Frame 3 at 60 fps hears tick 2, which starts at sample 1764. Dividing by the buffer
            // size drops the remainder and gives the buffer holding that sample, here buffer 0. If
            // it were not due, the frame would need sound not mixed yet.
            const int64_t tick_sample = frame_heard_tick(k, fps) * VIRTUAL_SAMPLES_PER_TICK;
            ASSERT_TRUE(buffer_due(tick_sample / VIRTUAL_BUFFER_SAMPLES, k, fps)) << k << " at " << fps;
            // A frame may not run ahead of the sound: the tick it shows has to have started by the
            // frame's own first sample.
            ASSERT_LE(tick_sample, frame_first_sample(k, fps));
        }
    }
}

TEST(FrameScheduleTest, NtscFramesKeepTheExactRationalClockForHours) {
    // Frame k of 60000/1001 happens at k x 1001 / 60 ms. Over ten hours
    // (2.16 million frames) the clock, the first sample and the tick heard
    // each stay the exact rational value rounded their way, never a
    // millisecond, a sample or a tick off; and every 60000 frames the whole
    // schedule repeats 1001 s later, so nothing accumulates.
    const FrameRate ntsc{60000, 1001};
    // The checks in this loop multiply both sides out and compare whole numbers, so no
    // floating-point error can hide a slip. The largest product, k x 44100 x 1001, is about 9.5 x
    // 10^13 and fits easily in 64 bits.
    for (int64_t k = 0; k < 2160000; ++k) {
        const int64_t ms = frame_clock_ms(k, ntsc);
        // ms <= k x 1001 / 60 < ms + 1, multiplied by 60: the clock is rounded down.
        ASSERT_TRUE(ms * 60 <= k * 1001 && k * 1001 < (ms + 1) * 60)
            << "frame " << k << " at " << ms << " ms";
        const int64_t sample = frame_first_sample(k, ntsc);
        // The sample is rounded up, so the bounds turn round: sample is at or past the exact value
        // and sample - 1 is before it.
        ASSERT_TRUE(sample * 60000 >= k * 44100 * 1001 && (sample - 1) * 60000 < k * 44100 * 1001)
            << "frame " << k;
        const int64_t tick = frame_heard_tick(k, ntsc);
        // Rounded down like the clock, with 50 ticks to the second.
        ASSERT_TRUE(tick * 60000 <= k * 50 * 1001 && k * 50 * 1001 < (tick + 1) * 60000) << "frame " << k;
    }
    // 60000 frames last exactly 1001 s, a whole number of milliseconds, samples and ticks, so k
    // and k + 60000 must round alike. The values take in the last frame of the first period,
    // 59999, and one more than twenty periods in.
    for (const int64_t k : {0, 1, 7, 59999, 1234567}) {
        EXPECT_EQ(frame_clock_ms(k + 60000, ntsc), frame_clock_ms(k, ntsc) + 1001000u) << k;
        EXPECT_EQ(frame_first_sample(k + 60000, ntsc), frame_first_sample(k, ntsc) + 1001 * 44100) << k;
        EXPECT_EQ(frame_heard_tick(k + 60000, ntsc), frame_heard_tick(k, ntsc) + 1001 * 50) << k;
    }
}

// --- the recorded frames' sound ---

uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    // Reads four bytes, lowest first; at + 3 must lie inside b. The top byte is made unsigned
    // before the shift, because a value of 0x80 or more shifted by 24 would not fit in an int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A 16-bit mono WAV as the WAV output writes it, sample i holding i.
void write_song_wav(const std::string& path, uint16_t samples) {
    // The sizes at offsets 4 and 40 depend on samples, so they stand as zero here and are filled
    // in below.
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                              ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x44, 0xAC, 0,   0,   0x88, 0x58,
                              1,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  0,    0,   0,   0};
    // Two bytes a sample, low byte first: 10 samples put 20 at offset 40 and 0 at 41.
    b[40] = static_cast<uint8_t>(samples * 2);
    b[41] = static_cast<uint8_t>(samples * 2 >> 8);
    // The RIFF size leaves out the first 8 bytes of the file, so it is the data plus the other 36
    // of the 44-byte header. For 10 samples that is 20 + 36 = 56, which fits in this one byte.
    b[4] = static_cast<uint8_t>(b[40] + 36);
    for (uint16_t i = 0; i < samples; ++i) {
        // Each sample holds its own index, so a cut shows from its content where in the song it
        // was taken.
        b.push_back(static_cast<uint8_t>(i));
        b.push_back(static_cast<uint8_t>(i >> 8));
    }
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // when the caller reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST(WavSegmentTest, CopiesTheSamplesOfTheRangeWithAFittingHeader) {
    ScratchDir dir;
    write_song_wav(dir.file("song.wav"), 10);
    std::string failed, error;
    // The end is not included: 3 to 7 copies samples 3, 4, 5 and 6, which makes 8 bytes of data.
    ASSERT_TRUE(wav_copy_segment(dir.file("song.wav"), dir.file("cut.wav"), 3, 7, &failed, &error)) << error;
    const std::vector<uint8_t> cut = read_file(dir.file("cut.wav"));
    ASSERT_EQ(cut.size(), 44u + 8u);
    EXPECT_EQ(u32_at(cut, 4), 36u + 8u);
    EXPECT_EQ(u32_at(cut, 40), 8u);
    EXPECT_EQ(u32_at(cut, 24), 44100u);  // the rest of the header is kept
    // The steps of two pick the low byte of each sample, enough for values from 3 to 6.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cut[44 + 2 * i], 3 + i);

    ASSERT_TRUE(wav_copy_segment(dir.file("song.wav"), dir.file("all.wav"), 0, 10, &failed, &error));
    // Cutting the full range must give back the song byte for byte, sizes in the header included.
    EXPECT_EQ(read_file(dir.file("all.wav")), read_file(dir.file("song.wav")));
}

TEST(WavSegmentTest, NamesTheFileThatFailed) {
    ScratchDir dir;
    write_song_wav(dir.file("song.wav"), 10);
    std::string failed, error;
    // The end of 11 is one past the 10 samples there are, so the source is named as the file that
    // failed, not the target.
    EXPECT_FALSE(wav_copy_segment(dir.file("song.wav"), dir.file("x.wav"), 5, 11, &failed, &error));
    EXPECT_EQ(failed, dir.file("song.wav"));
    EXPECT_NE(error.find("holds 10 samples"), std::string::npos) << error;

    // The folder "no" does not exist, so here the fault lies with the target. The caller needs
    // failed to tell the two apart in its message.
    EXPECT_FALSE(wav_copy_segment(dir.file("song.wav"), dir.file("no/x.wav"), 0, 1, &failed, &error));
    EXPECT_EQ(failed, dir.file("no/x.wav"));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;

    EXPECT_FALSE(wav_copy_segment(dir.file("none.wav"), dir.file("x.wav"), 0, 1, &failed, &error));
    EXPECT_EQ(failed, dir.file("none.wav"));
}

// --- pictures ---

Picture filled(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
    Picture p(w, h);
    // rgb holds three bytes a pixel, so i steps from one pixel's red to the next.
    for (size_t i = 0; i < p.rgb.size(); i += 3) {
        p.rgb[i] = r;
        p.rgb[i + 1] = g;
        p.rgb[i + 2] = b;
    }
    return p;
}

TEST(PictureTest, PngKeepsEveryPixelAndTheRowOrder) {
    ScratchDir dir;
    Picture p(3, 2);
    // The 18 bytes run from 0 to 221 without wrapping and are all different, so swapped rows,
    // pixels or colour channels would show in the comparison.
    for (size_t i = 0; i < p.rgb.size(); ++i) p.rgb[i] = static_cast<uint8_t>(i * 13);
    std::string error;
    ASSERT_TRUE(picture_write_png(p, dir.file("p.png"), &error)) << error;
    Picture back;
    ASSERT_TRUE(picture_read_png(dir.file("p.png"), &back, &error)) << error;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgb, p.rgb);

    EXPECT_FALSE(picture_write_png(p, dir.file("missing/p.png"), &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST(PictureTest, ShrinkingAveragesEachBlockRounded) {
    Picture p = filled(8, 4, 125, 0, 255);
    // Only the red byte changes, so the block's green and blue keep their averages of 0 and 255,
    // and the second block stays at 125. That shows each block and each channel is averaged by
    // itself.
    p.row(0)[0] = 0;  // one dark pixel in the first 4 x 4 block: (125 x 15) / 16 = 117.2
    const Picture small = picture_shrink(p, 4);
    ASSERT_EQ(small.width, 2);
    ASSERT_EQ(small.height, 1);
    EXPECT_EQ(small.rgb, (std::vector<uint8_t>{117, 0, 255, 125, 0, 255}));
}

TEST(ContactSheetTest, LaysOutNineteenThumbnailsFiveToARowInSongOrder) {
    // The red value marks the thumbnail: i x 10 goes up to 180 for the last one and still fits in
    // a byte.
    std::vector<Picture> thumbs;
    for (int i = 0; i < CONTACT_ORDERS; ++i)
        thumbs.push_back(filled(160, 120, static_cast<uint8_t>(i * 10), 1, 2));
    const Picture sheet = contact_sheet(thumbs);
    // Each column takes 160 pixels and a gap of 4, and one more gap closes the right edge, giving
    // 824. The height follows the same way from four rows of 120 + 4, giving 500.
    EXPECT_EQ(sheet.width, 5 * 164 + 4);
    EXPECT_EQ(sheet.height, 4 * 124 + 4);
    for (int i = 0; i < CONTACT_ORDERS; ++i) {
        // Thumbnail 7 is in column 2 of row 1, so its corner lies at x = 4 + 2 x 164 = 332 and y =
        // 4 + 124 = 128.
        const int x = 4 + (i % 5) * 164;
        const int y = 4 + (i / 5) * 124;
        EXPECT_EQ(sheet.row(y)[x * 3], i * 10) << "thumbnail " << i;
        // With the top left pixel above, this bottom right one shows that the thumbnail is placed
        // whole and not cut off or shifted.
        EXPECT_EQ(sheet.row(y + 119)[(x + 159) * 3], i * 10) << "thumbnail " << i;
    }
    EXPECT_EQ(sheet.row(0)[0], CONTACT_GAP_GREY);
    EXPECT_EQ(sheet.row(sheet.height - 1)[(sheet.width - 1) * 3], CONTACT_GAP_GREY);  // the empty 20th place
    // The picture for an order is taken at its row 34. For order 18 that is 1834, which still
    // comes before the demo's end at 1847.
    EXPECT_EQ(contact_position(0), 34);
    EXPECT_EQ(contact_position(18), 1834);
}

// --- report texts ---

TEST(ReportTest, ProgressBarShowsFramesElapsedAndTimeLeft) {
    EXPECT_EQ(Progress::bar_text(50, 200, 10.0),
              "[#######.......................] 50/200 frames, 0:10 elapsed, 0:30 left");
    EXPECT_EQ(Progress::bar_text(0, 200, 0.0),
              "[..............................] 0/200 frames, 0:00 elapsed, ? left");
    EXPECT_EQ(Progress::summary_text(1500, 60.0), "1500 frames in 1:00 (25.0 frames a second)");
    EXPECT_EQ(Progress::summary_text(1, 2.0), "1 frame in 0:02 (0.5 frames a second)");
}

TEST(ReportTest, MedianOfOddAndEvenCounts) {
    EXPECT_EQ(FrameTiming::median({5.0, 1.0, 3.0}), 3.0);
    // An even count has two middle values once sorted, here 2 and 3, and the median is their mean.
    // The input comes unsorted on purpose of the check.
    EXPECT_EQ(FrameTiming::median({4.0, 1.0, 3.0, 2.0}), 2.5);
    // An empty list gives 0 and must not read a middle element that does not exist.
    EXPECT_EQ(FrameTiming::median({}), 0.0);
}

}  // namespace
