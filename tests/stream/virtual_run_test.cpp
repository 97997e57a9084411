// The virtual run: a run that jumps ahead to a frame (as a capture that
// starts drawing in the middle of the song does) hears and mixes exactly what
// one that steps through every frame does, and a sound file that cannot be
// written stops the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "stream/front.h"
#include "stream/output.h"
#include "stream/schedule.h"
#include "stream/virtual_run.h"
#include "tests/stream/test_songs.h"
#include "tests/stream/wav_test_files.h"
#include "tests/support/files.h"

namespace {

constexpr FrameRate FPS{60000, 1001};

// Prepares a run into `path`, selects its output and starts the looping song.
void start_run(const std::string& path) {
    virtual_run_prepare(FPS, path.c_str());
    snd_carry = 0;  // a fresh process's; the front keeps it from one start to the next
    ASSERT_EQ(virtual_run_select_output(), 1) << device_error;
    auto& image = test_support::keep_alive(test_songs::looping_song());
    ASSERT_EQ(snd_load_module(image.data(), image.size()), 1);
    snd_start(50);
}

TEST(VirtualRun, JumpingToAFrameHearsAndMixesWhatSteppingThroughEveryFrameDoes) {
    constexpr int64_t LAST = 700;  // past the first loop back of the one-pattern song
    const std::string stepped = wav_test::temp_path("virtual_stepped.wav");
    const std::string jumped = wav_test::temp_path("virtual_jumped.wav");

    start_run(stepped);
    VirtualFrame every{};
    std::vector<int32_t> positions;
    for (int64_t k = 0; k <= LAST; ++k) {
        ASSERT_TRUE(virtual_run_frame(k, &every)) << device_error;
        EXPECT_EQ(virtual_run_clock_ms(), frame_clock_ms(k, FPS));
        positions.push_back(every.position);
    }
    ASSERT_TRUE(virtual_run_mix_until(frame_first_sample(LAST + 1, FPS)));
    snd_stop();
    EXPECT_EQ(every.tick, frame_heard_tick(LAST, FPS));
    EXPECT_NE(positions.back(), positions.front()) << "the song moved on";

    start_run(jumped);
    VirtualFrame first{};
    VirtualFrame skip{};
    ASSERT_TRUE(virtual_run_frame(0, &first));
    ASSERT_TRUE(virtual_run_frame(LAST, &skip));
    ASSERT_TRUE(virtual_run_mix_until(frame_first_sample(LAST + 1, FPS)));
    snd_stop();

    EXPECT_EQ(first.position, positions.front());
    EXPECT_EQ(skip.tick, every.tick);
    EXPECT_EQ(skip.position, every.position);
    const std::vector<uint8_t> sound = test_support::read_file(stepped);
    EXPECT_GT(sound.size(), static_cast<size_t>(44 + 2 * frame_first_sample(LAST + 1, FPS)));
    EXPECT_TRUE(sound == test_support::read_file(jumped)) << "the two runs' sound differs";
    std::remove(stepped.c_str());
    std::remove(jumped.c_str());
}

TEST(VirtualRun, ASoundFileThatCannotBeWrittenStopsTheRun) {
    // /dev/full takes the header into stdio's buffer, then fails the first
    // write that reaches it.
    start_run("/dev/full");
    VirtualFrame heard{};
    bool ran = true;
    for (int64_t k = 0; k < 60 * 30 && ran; k += 60) ran = virtual_run_frame(k, &heard);
    EXPECT_FALSE(ran);
    EXPECT_NE(std::string(device_error).find("cannot write WAV file"), std::string::npos) << device_error;
    snd_stop();
}

}  // namespace
