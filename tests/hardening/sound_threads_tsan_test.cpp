// The real sound front under ThreadSanitizer: SDL's audio thread (dummy
// driver, which plays at real-time pace) or, without sound, SDL's timer
// thread runs the ticks of the real song, while this thread reads what the
// frame loop reads: the song position every frame, the published scope buffer
// and its length, and every byte of that buffer, held as the background pass
// holds it, sometimes for longer than one audio buffer, and what the live frame
// loop asks instead: the position and samples audible now. TSan reports any access
// pair that is not ordered; the test itself checks that the song moved and
// the scope was seen, so it looked at a live system.
//
// Built and run only in the GLIMMER_TSAN build (tests/hardening/tsan.sh).
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "demo/timeline.h"
#include "replayer/module_format.h"
#include "stream/audible.h"
#include "stream/frame_sound.h"
#include "stream/output.h"
#include "stream/query.h"
#include "stream/scope.h"
#include "stream/sdl/select.h"

namespace {

constexpr size_t MODULE_IMAGE_BYTES = 100000;
uint8_t module_image[MODULE_IMAGE_BYTES];  // played in place, as the demo does

size_t read_song() {
    std::FILE* f = std::fopen(GLIM_BUILD_DIR "/tavrel2.mod", "rb");
    if (f == nullptr) return 0;
    const size_t size = std::fread(module_image, 1, sizeof module_image, f);
    std::fclose(f);
    return size;
}

// The output choice is read from standard input; give it the word.
void feed_choice(const char* word) {
    const std::string path = ::testing::TempDir() + "glim_tsan_choice_" + std::to_string(getpid());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(word, f);
    std::fclose(f);
    ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
    std::remove(path.c_str());  // the open stream keeps it readable
}

struct Seen {
    int32_t last_position = SND_POSITION_BEFORE_START;
    long frames = 0;
    long scope_frames = 0;
    long audible_frames = 0;
    unsigned long checksum = 0;  // keeps the byte reads from being dropped
};

// What demo_frame reads, as often as it can: for at least `seconds`, and on until `frames` reads are done and
// the song is past position `past` (a loaded machine runs fewer a second), but never past two minutes.
Seen read_like_the_frame_loop(double seconds, long frames, int32_t past) {
    Seen seen;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    const auto give_up = start + std::chrono::seconds(120);
    for (auto now = start;
         now < give_up && (now < end || seen.frames <= frames || seen.last_position <= past);
         now = std::chrono::steady_clock::now()) {
        const int32_t position = snd_position();
        const FramePlan plan = demo_plan(position);
        seen.checksum += static_cast<unsigned long>(plan.order);
        // A frame holds the samples it draws (stream/frame_sound.h). Every
        // sixteenth frame here is slower than a whole audio buffer (46 ms),
        // so the audio thread laps the reader while it holds the copy.
        const FrameSound live = snd_frame_sound_take(FrameSource::LIVE);
        if (live.scope != nullptr) {
            unsigned long sum = 0;
            for (int32_t i = 0; i < live.scope_bytes; ++i) sum += live.scope[i];
            if (seen.frames % 16 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                unsigned long again = 0;
                for (int32_t i = 0; i < live.scope_bytes; ++i) again += live.scope[i];
                EXPECT_EQ(again, sum) << "the held scope copy changed under the reader";
            }
            seen.checksum += sum;
            ++seen.scope_frames;
        }
        snd_frame_sound_release();
        static SndAudible record;
        if (snd_audible(snd_now_us(), &record) != 0) ++seen.audible_frames;
        const FrameSound heard = snd_frame_sound_take(FrameSource::HEARD);
        seen.checksum += static_cast<unsigned long>(heard.position);
        for (int32_t i = 0; i < heard.scope_bytes; ++i) seen.checksum += heard.scope[i];
        snd_frame_sound_release();
        seen.last_position = position;
        ++seen.frames;
        // A frame takes a few milliseconds to draw. Pacing the reads like
        // frames also keeps TSan's per-thread history short enough to
        // restore the stack of an earlier access, without which a race
        // goes unreported.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return seen;
}

struct Case {
    const char* choice;
    const char* what;
    bool has_scope;
};

class SoundThreads : public ::testing::TestWithParam<Case> {};

TEST_P(SoundThreads, TicksAndFrameReadsRunTogetherWithoutARace) {
    const Case& c = GetParam();
    const size_t size = read_song();
    ASSERT_GT(size, PT_PATTERNS_AT) << "the build writes " GLIM_BUILD_DIR "/tavrel2.mod";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO | SDL_INIT_TIMER), 0) << SDL_GetError();
    feed_choice(c.choice);
    ASSERT_EQ(snd_select_output(), 1) << device_error;
    ASSERT_EQ(snd_load_module(module_image, size), 1);
    snd_start(50);
    const Seen seen = read_like_the_frame_loop(3.0, 300, 10);
    snd_stop();
    SDL_Quit();

    // About 150 ticks in 3 s or more: well past the first rows.
    EXPECT_GT(seen.last_position, 10) << c.what;
    EXPECT_GT(seen.frames, 300) << c.what;
    if (c.has_scope) {
        EXPECT_GT(seen.scope_frames, 0) << c.what;
        EXPECT_GT(seen.audible_frames, 0) << c.what;
    } else {
        EXPECT_EQ(seen.audible_frames, 0) << c.what << ": the timer publishes no audio";
    }
    std::fprintf(stderr, "%s: %ld reads, last position %d, checksum %lu\n", c.what, seen.frames,
                 seen.last_position, seen.checksum);
}

std::string case_name(const ::testing::TestParamInfo<Case>& param) {
    switch (param.param.choice[0]) {
        case '2': return "Audio44100";
        case '1': return "Audio22050";
        default: return "Timer";
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, SoundThreads,
                         ::testing::Values(Case{"2\n", "SDL audio thread, 44100 Hz", true},
                                           Case{"1\n", "SDL audio thread, 22050 Hz", true},
                                           Case{"0\n", "SDL timer thread, no sound", false}),
                         case_name);

}  // namespace
