// Playback end to end: ticks from SDL's audio thread through the dummy driver,
// or from SDL's timer thread with no sound.
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <ostream>
#include "replayer/player.h"

#include "stream/sdl/audio_thread.h"
#include "tests/stream/front_sdl_fixture.h"
#include "tests/stream/test_songs.h"

namespace {

std::atomic<int> ticks_seen{0};
void count_tick() { ++ticks_seen; }

class FrontPlayback : public SdlAudioTest {
protected:
    void SetUp() override {
        SdlAudioTest::SetUp();
        ticks_seen = 0;
        snd_carry = 0;
        snd_tick_observer.store(count_tick);
    }
    void TearDown() override {
        snd_tick_observer.store(nullptr);
        SdlAudioTest::TearDown();
    }
    void load_song() {
        auto& image = test_support::keep_alive(test_songs::looping_song());
        ASSERT_EQ(snd_load_module(image.data(), image.size()), 1);
    }
};

TEST_F(FrontPlayback, NoSoundTicksFromTheTimerAt50PerSecond) {
    feed_stdin("0");
    ASSERT_EQ(snd_select_output(), 1);
    load_song();
    snd_start(50);
    EXPECT_EQ(snd_ms_per_tick, 20);
    // 25 ticks take 500 ms at 20 ms each. A loaded machine makes them later,
    // never sooner, hence the wide upper bound (a timer counting in the wrong
    // unit would miss it all the same); the lower one leaves room for the
    // timer's 1 ms steps.
    const auto started = std::chrono::steady_clock::now();
    const auto give_up = started + std::chrono::seconds(60);
    while (ticks_seen.load() < 25 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto took = std::chrono::steady_clock::now() - started;
    snd_stop();
    const int ticked = ticks_seen.load();
    EXPECT_GE(ticked, 25);
    EXPECT_GE(took, std::chrono::milliseconds(470)) << "ticks came faster than 50 a second";
    EXPECT_LT(took, std::chrono::seconds(20)) << "ticks came far slower than 50 a second";
    EXPECT_GE(snd_position(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(ticks_seen.load(), ticked + 1) << "the timer must stop with snd_stop";
}

struct StreamCase {
    const char* choice;
    int32_t bytes;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.bytes; }

class FrontSdlPlayback : public FrontPlayback, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(FrontSdlPlayback, AudioThreadRunsTicksAndPublishesBuffers) {
    feed_stdin(GetParam().choice);
    ASSERT_EQ(snd_select_output(), 1) << SDL_GetError();
    load_song();
    snd_scope_bytes.store(0);
    snd_start(50);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ticks_seen.load() < 6 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    snd_stop();  // SDL_CloseAudio: no callback runs after this
    EXPECT_GE(ticks_seen.load(), 6);
    EXPECT_EQ(snd_scope_bytes.load(), GetParam().bytes);
    EXPECT_GE(snd_position(), 0);
    const int ticked = ticks_seen.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ticks_seen.load(), ticked);
}

INSTANTIATE_TEST_SUITE_P(Rates, FrontSdlPlayback,
                         ::testing::Values(StreamCase{"1", 2048}, StreamCase{"2", 4096}),
                         [](const auto& test) { return test.param.bytes == 2048 ? "at22050" : "at44100"; });

// Whether this process may make a thread real-time, tried on a thread of its own.
bool real_time_allowed() {
    bool allowed = false;
    std::thread([&allowed] {
        sched_param param{};
        param.sched_priority = SDL_AUDIO_THREAD_PRIORITY;
        allowed = sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
    }).join();
    return allowed;
}

std::atomic<int> tick_policy{-1};
std::atomic<int> tick_priority{-1};
void note_scheduling() {
    sched_param param{};
    sched_getparam(0, &param);
    tick_priority = param.sched_priority;
    tick_policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    ++ticks_seen;
}

// The ticks run on SDL's audio thread, which is real-time wherever the
// system lets the process have it, so that a busy machine does not starve
// the stream.
TEST_F(FrontPlayback, TheAudioThreadRunsRealTimeWhereTheSystemAllows) {
    const bool allowed = real_time_allowed();
    snd_tick_observer.store(note_scheduling);
    feed_stdin("2");
    ASSERT_EQ(snd_select_output(), 1) << SDL_GetError();
    load_song();
    snd_start(50);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ticks_seen.load() < 1 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    snd_stop();
    ASSERT_GE(ticks_seen.load(), 1);
    if (allowed) {
        EXPECT_EQ(tick_policy.load(), SCHED_RR);
        EXPECT_EQ(tick_priority.load(), SDL_AUDIO_THREAD_PRIORITY);
    } else {
        EXPECT_NE(tick_policy.load(), SCHED_RR) << "real-time although this process may not have it";
        std::printf("real-time scheduling is not allowed here: the audio thread runs as SDL set it\n");
    }
}

}  // namespace
