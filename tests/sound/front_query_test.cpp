// The sound front's answers to the pictures: song position, trigger ages, the
// sync query, snd_in_range, master volume and elapsed ticks.
#include <gtest/gtest.h>

#include <ostream>

#include <SDL.h>

#include <array>
#include <vector>

#include "replayer/effects.h"
#include "replayer/player.h"
#include "sound/device.h"
#include "sound/front.h"
#include "tests/sound/test_songs.h"

namespace {

using test_songs::keep_alive;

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

TEST(FrontPosition, BeforeAndAfterTheFirstTick) {
    device_install();
    auto& image = keep_alive(test_songs::looping_song());
    ASSERT_EQ(snd_load_module(image.data(), image.size()), 1);
    EXPECT_EQ(snd_position(), SND_POSITION_BEFORE_START);
    snd_tick();
    EXPECT_EQ(snd_position(), 0);
}

TEST(FrontLoad, RefusedModuleLeavesPositionZero) {
    device_install();
    auto& image = keep_alive(test_songs::song_tagged("XXXX"));
    EXPECT_EQ(snd_load_module(image.data(), image.size()), 0);
    EXPECT_EQ(pt_position.load(), 0);
    EXPECT_EQ(pt_row.load(), 0);
    snd_tick();  // the front may go on ticking after a refused load
}

TEST(FrontTriggerAges, NeverBeforeTheFirstTick) {
    for (int32_t age : ages_at_program_start) EXPECT_EQ(age, SND_TRIGGER_AGE_NEVER);
}

// Row 0 of a six-channel song names samples in every way the age rule tells
// apart: a note, a bare sample number, tone portamento (3 and 5), note index 0
// and an empty cell (which resets entry 0).
TEST(FrontTriggerAges, FirstRowNamesResetTheirSamples) {
    device_install();
    using test_songs::PERIOD_C2;
    ModWriter w = test_songs::song(6);
    w.set_sample(1, {.data = test_songs::square_wave(32)});
    w.set_cell(0, 0, 0, {.sample = 1, .period = PERIOD_C2});                          // note: triggers 1
    // A tone portamento and its volume-slide form start no note: 2 and 6 do not trigger.
    w.set_cell(0, 0, 2, {.sample = 2, .period = PERIOD_C2, .effect = PT_EFFECT_PORTAMENTO, .param = 4});
    w.set_cell(0, 0, 3, {.sample = 4, .period = 0});                // no note (84): triggers 4
    w.set_cell(0, 0, 4, {.sample = 5, .period = 3424});             // note index 0: not 5
    w.set_cell(0, 0, 5,
               {.sample = 6, .period = PERIOD_C2, .effect = PT_EFFECT_PORTAMENTO_SLIDE, .param = 1});
    auto& image = keep_alive(test_songs::image(w));
    ASSERT_EQ(snd_load_module(image.data(), image.size()), 1);
    reset_ages();
    snd_tick();
    for (size_t s = 0; s < kAges; ++s) {
        const bool is_named = s == 0 || s == 1 || s == 4;
        EXPECT_EQ(snd_trigger_age[s].load(), is_named ? 0 : SND_TRIGGER_AGE_NEVER + 1)
            << "sample " << s;
    }
    snd_tick();  // tick 1 of row 0 starts no row: every age grows
    EXPECT_EQ(snd_trigger_age[1].load(), 1);
    EXPECT_EQ(snd_trigger_age[2].load(), SND_TRIGGER_AGE_NEVER + 2);
}

// Replayer state set by hand, as the tick engine would leave it.
struct FakeRow {
    static inline std::array<PatternCell, 3> cells{};
    FakeRow(std::array<PatternCell, 3> row, int32_t position, int32_t row_number, int32_t tick) {
        cells = row;
        pt_row_cells.store(cells.data());
        pt_channel_count.store(static_cast<int32_t>(cells.size()));
        pt_position.store(position);
        pt_row.store(row_number);
        pt_tick.store(tick);
    }
    ~FakeRow() {
        pt_channel_count.store(0);
        pt_row_cells.store(nullptr);
        for (auto& c : pt_channels) c.sample.store(0);
    }
};

TEST(FrontTriggerAges, SampleAboveTheTableIsIgnored) {
    FakeRow row({PatternCell{200, 10, 0, 0}, PatternCell{32, 10, 0, 0}, PatternCell{7, 10, 0, 0}}, 0, 0, 0);
    reset_ages();
    snd_update_trigger_ages();
    for (size_t s = 0; s < kAges; ++s) {
        EXPECT_EQ(snd_trigger_age[s].load(), s == 7 ? 0 : SND_TRIGGER_AGE_NEVER + 1)
            << "sample " << s;
    }
}

TEST(FrontTriggerAges, LaterTicksOnlyAge) {
    FakeRow row({PatternCell{7, 10, 0, 0}, PatternCell{}, PatternCell{}}, 0, 0, 3);
    reset_ages();
    snd_update_trigger_ages();
    for (auto& age : snd_trigger_age) EXPECT_EQ(age.load(), SND_TRIGGER_AGE_NEVER + 1);
}

SyncQuery any_row() {
    return SyncQuery{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1, -1, -1, -1};
}

struct SyncCase {
    const char* name;
    void (*narrow)(SyncQuery&);
    int32_t expected;
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

// Channel 0 plays sample 1 with effect C 40; channel 1 sample 2 with effect
// 0xA 0x0F; channel 2 sample 3, no effect. Order 3, row 17, tick 2.
class FrontSync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(FrontSync, Matches) {
    FakeRow row({PatternCell{1, 30, 12, 40}, PatternCell{2, 30, 10, 15}, PatternCell{0, 84, 0, 0}}, 3, 17, 2);
    for (int c = 0; c < 3; ++c) pt_channels[static_cast<size_t>(c)].sample.store(c + 1);
    SyncQuery q = any_row();
    GetParam().narrow(q);
    EXPECT_EQ(snd_sync_match(&q), GetParam().expected);
}

// One case a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Ranges, FrontSync,
    ::testing::Values(
        SyncCase{"AllWildcards", [](SyncQuery&) {}, 1},
        SyncCase{"ChannelAndItsSample", [](SyncQuery& q) { q.channel_low = q.channel_high = 1; q.sample_low = q.sample_high = 2; }, 1},
        SyncCase{"ChannelWithAnotherSample", [](SyncQuery& q) { q.channel_low = q.channel_high = 0; q.sample_low = q.sample_high = 2; }, 0},
        // Each range alone is met by some channel, but no one channel meets both.
        SyncCase{"RangesMustMeetOnOneChannel", [](SyncQuery& q) { q.sample_low = q.sample_high = 1; q.effect_low = q.effect_high = 10; }, 0},
        SyncCase{"EffectAndParam", [](SyncQuery& q) { q.effect_low = 10; q.effect_high = 12; q.param_low = 30; q.param_high = 50; }, 1},
        SyncCase{"ParamOutside", [](SyncQuery& q) { q.param_low = 41; q.param_high = 255; }, 0},
        SyncCase{"Position", [](SyncQuery& q) { q.position_low = q.position_high = 3; }, 1},
        SyncCase{"PositionOutside", [](SyncQuery& q) { q.position_low = 4; q.position_high = 18; }, 0},
        SyncCase{"RowModuloDivisor", [](SyncQuery& q) { q.row_divisor = 8; q.row_low = q.row_high = 1; }, 1},
        SyncCase{"RowModuloDivisorOutside", [](SyncQuery& q) { q.row_divisor = 8; q.row_low = 0; q.row_high = 0; }, 0},
        SyncCase{"Tick", [](SyncQuery& q) { q.tick_low = 2; q.tick_high = 5; }, 1},
        SyncCase{"TickOutside", [](SyncQuery& q) { q.tick_low = q.tick_high = 0; }, 0}),
    [](const auto& test) { return std::string(test.param.name); });
// clang-format on

TEST(FrontSync, NoChannelsNeverMatch) {
    FakeRow row({}, 0, 0, 0);
    pt_channel_count.store(0);
    const SyncQuery q = any_row();
    EXPECT_EQ(snd_sync_match(&q), 0);
}

TEST(FrontInRange, Cases) {
    struct Case { int32_t value, low, high, expected; };
    for (const Case& c : std::vector<Case>{{5, 10, -1, 1}, {5, 5, 5, 1}, {4, 5, 9, 0}, {10, 5, 9, 0},
                                           {-3, -5, 0, 1}, {-6, -5, 0, 0}, {9, 5, 9, 1}}) {
        EXPECT_EQ(snd_in_range(c.value, c.low, c.high), c.expected)
            << c.value << " in " << c.low << ".." << c.high;
    }
}

TEST(FrontVolume, ScalesBy63AndTheDeviceLimits) {
    device_install();
    struct Case { double volume; int32_t stored; };
    for (const Case& c : std::vector<Case>{{1.0, 63}, {5.0, 252}, {0.5, 31}, {0.0, 0}}) {
        EXPECT_EQ(snd_set_volume(c.volume), c.stored) << c.volume;
        EXPECT_EQ(device.master_volume, c.stored) << c.volume;
    }
}

TEST(FrontElapsedTicks, WholeTicksSinceStart) {
    snd_ms_per_tick = 20;
    const uint32_t now = SDL_GetTicks();
    snd_start_ms = now - 1000;
    EXPECT_EQ(snd_elapsed_ticks(), 50u);
    snd_start_ms = now - 1019;
    EXPECT_GE(snd_elapsed_ticks(), 50u);
    EXPECT_LE(snd_elapsed_ticks(), 51u);
}

}  // namespace
