// The tick schedule inside snd_audio_callback: every tick owns exactly
// rate / 50 samples and an unfinished tick is carried into the next buffer;
// and the trigger ages every tick updates.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "mixer/mixer.h"
#include "mixer/voice_bank.h"
#include "replayer/effects.h"
#include "replayer/player.h"
#include "stream/front.h"
#include "stream/schedule.h"
#include "tests/stream/fake_row.h"
#include "tests/stream/test_songs.h"

namespace {

using test_support::keep_alive;

std::atomic<int> ticks_seen{0};
void count_tick() { ++ticks_seen; }

struct ScheduleCase {
    int32_t mode;
    int bytes_per_sample;
    std::vector<int> ticks;  // per callback
    std::vector<int32_t> carry;
};

void PrintTo(const ScheduleCase& c, std::ostream* os) {
    *os << (c.mode == SND_SDL_44100 ? "44100 Hz" : "22050 Hz");
}

class Schedule : public ::testing::TestWithParam<ScheduleCase> {
protected:
    void SetUp() override {
        voice_bank_install();
        snd_output_mode = GetParam().mode;
        snd_ticks_per_second = 50;
        snd_carry = 0;
        snd_tick_observer.store(count_tick);
    }
    void TearDown() override { snd_tick_observer.store(nullptr); }
};

TEST_P(Schedule, TicksPerCallbackAndCarry) {
    const ScheduleCase& c = GetParam();
    std::vector<uint8_t> stream(2048 * static_cast<size_t>(c.bytes_per_sample));
    for (size_t i = 0; i < c.ticks.size(); ++i) {
        ticks_seen = 0;
        snd_audio_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
        EXPECT_EQ(ticks_seen.load(), c.ticks[i]) << "callback " << i;
        EXPECT_EQ(snd_carry, c.carry[i]) << "callback " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, Schedule,
    ::testing::Values(ScheduleCase{SND_SDL_44100, 2, {3, 2, 2, 3, 2, 2}, {598, 314, 30, 628, 344, 60}},
                      ScheduleCase{SND_SDL_22050, 1, {5, 5, 4, 5}, {157, 314, 30, 187}}),
    [](const auto& test) { return test.param.mode == SND_SDL_44100 ? "at44100" : "at22050"; });

// A tick whose samples span two callbacks sounds exactly like one mixed in a
// single piece: the stream is the same as mixing tick by tick by hand.
TEST(ScheduleMix, StreamEqualsTickByTickMixing) {
    auto& image = test_support::keep_alive(test_songs::looping_song());
    auto& copy = test_support::keep_alive(image);
    voice_bank_install();
    voice_bank_reset(44100);
    snd_output_mode = SND_SDL_44100;
    snd_ticks_per_second = 50;
    snd_carry = 0;
    ASSERT_EQ(snd_load_module(image.data(), image.size()), 1);

    std::vector<uint8_t> by_callbacks(6 * 4096);
    for (int i = 0; i < 6; ++i)
        snd_audio_callback(nullptr, &by_callbacks[static_cast<size_t>(i) * 4096], 4096);

    voice_bank_reset(44100);
    ASSERT_EQ(snd_load_module(copy.data(), copy.size()), 1);
    std::vector<uint8_t> by_ticks(by_callbacks.size() + 2 * 882);
    for (size_t at = 0; at + 2 * 882 <= by_ticks.size(); at += 2 * 882) {
        pt_playtick();
        mix_mono(&by_ticks[at], 882, 1);
    }
    by_ticks.resize(by_callbacks.size());
    EXPECT_EQ(by_callbacks, by_ticks);
    // Something was heard, or the comparison proves nothing.
    EXPECT_NE(std::count(by_callbacks.begin(), by_callbacks.end(), 0),
              static_cast<long>(by_callbacks.size()));
}

constexpr size_t kAges = std::tuple_size_v<decltype(snd_trigger_age)>;

// Taken during static initialisation, before any test can tick.
const std::array<int32_t, kAges> ages_at_program_start = [] {
    std::array<int32_t, kAges> ages{};
    for (size_t i = 0; i < ages.size(); ++i) ages[i] = snd_trigger_age[i].load();
    return ages;
}();

void reset_ages() {
    for (auto& age : snd_trigger_age) age.store(SND_TRIGGER_AGE_NEVER);
}

TEST(TriggerAges, NeverBeforeTheFirstTick) {
    for (int32_t age : ages_at_program_start) EXPECT_EQ(age, SND_TRIGGER_AGE_NEVER);
}

// Row 0 of a six-channel song names samples in every way the age rule tells
// apart: a note, a bare sample number, tone portamento (3 and 5), note index 0
// and an empty cell (which resets entry 0).
TEST(TriggerAges, FirstRowNamesResetTheirSamples) {
    voice_bank_install();
    using test_songs::PERIOD_C2;
    ModWriter w = test_support::test_module(6);
    w.set_sample(1, {.data = test_support::square_wave(32)});
    w.set_cell(0, 0, 0, {.sample = 1, .period = PERIOD_C2});  // note: triggers 1
    // A tone portamento and its volume-slide form start no note: 2 and 6 do not trigger.
    w.set_cell(0, 0, 2, {.sample = 2, .period = PERIOD_C2, .effect = PT_EFFECT_PORTAMENTO, .param = 4});
    w.set_cell(0, 0, 3, {.sample = 4, .period = 0});     // no note (84): triggers 4
    w.set_cell(0, 0, 4, {.sample = 5, .period = 3424});  // note index 0: not 5
    w.set_cell(0, 0, 5, {.sample = 6, .period = PERIOD_C2, .effect = PT_EFFECT_PORTAMENTO_SLIDE, .param = 1});
    auto& image = keep_alive(test_support::module_image(w));
    ASSERT_EQ(snd_load_module(image.data(), image.size()), 1);
    reset_ages();
    snd_tick();
    for (size_t s = 0; s < kAges; ++s) {
        const bool is_named = s == 0 || s == 1 || s == 4;
        EXPECT_EQ(snd_trigger_age[s].load(), is_named ? 0 : SND_TRIGGER_AGE_NEVER + 1) << "sample " << s;
    }
    snd_tick();  // tick 1 of row 0 starts no row: every age grows
    EXPECT_EQ(snd_trigger_age[1].load(), 1);
    EXPECT_EQ(snd_trigger_age[2].load(), SND_TRIGGER_AGE_NEVER + 2);
}

TEST(TriggerAges, SampleAboveTheTableIsIgnored) {
    FakeRow row({PatternCell{200, 10, 0, 0}, PatternCell{32, 10, 0, 0}, PatternCell{7, 10, 0, 0}}, 0, 0, 0);
    reset_ages();
    snd_update_trigger_ages();
    for (size_t s = 0; s < kAges; ++s) {
        EXPECT_EQ(snd_trigger_age[s].load(), s == 7 ? 0 : SND_TRIGGER_AGE_NEVER + 1) << "sample " << s;
    }
}

TEST(TriggerAges, LaterTicksOnlyAge) {
    FakeRow row({PatternCell{7, 10, 0, 0}, PatternCell{}, PatternCell{}}, 0, 0, 3);
    reset_ages();
    snd_update_trigger_ages();
    for (auto& age : snd_trigger_age) EXPECT_EQ(age.load(), SND_TRIGGER_AGE_NEVER + 1);
}

}  // namespace
