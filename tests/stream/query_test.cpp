// The answers to the pictures from the replayer's state: song position, the
// sync query and snd_in_range.
#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <vector>

#include "mixer/voice_bank.h"
#include "replayer/player.h"
#include "stream/front.h"
#include "stream/query.h"
#include "stream/schedule.h"
#include "tests/stream/fake_row.h"
#include "tests/stream/test_songs.h"

namespace {

using test_support::keep_alive;

// Sets up player state by hand or by loading a song, then checks the answers derived from it. The
// position has a value of its own until the first tick and is the order entry afterwards. Sync
// queries start as all wildcards and each case narrows some ranges, so one result depends on few
// fields. snd_in_range is also checked directly at its edges.
TEST(QueryPosition, BeforeAndAfterTheFirstTick) {
    voice_bank_install();
    auto& image = keep_alive(test_songs::looping_song());
    ASSERT_EQ(snd_load_module(image.data(), image.size()), 1);
    EXPECT_EQ(snd_position(), SND_POSITION_BEFORE_START);
    snd_tick();
    EXPECT_EQ(snd_position(), 0);
}

// A high bound of -1 leaves a range open. The lone 1 is the row divisor, which leaves no remainder
// but 0 and, unlike 0, can be divided by.
SyncQuery any_row() { return SyncQuery{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1, -1, -1, -1}; }

struct SyncCase {
    const char* name;
    // Changes the wildcard query in place; fields it leaves alone stay open.
    void (*narrow)(SyncQuery&);
    int32_t expected;
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

// Channel 0 plays sample 1 with effect C 40; channel 1 sample 2 with effect
// 0xA 0x0F; channel 2 sample 3, no effect. Order 3, row 17, tick 2.
class QuerySync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(QuerySync, Matches) {
    FakeRow row({PatternCell{1, 30, 12, 40}, PatternCell{2, 30, 10, 15}, PatternCell{0, 84, 0, 0}}, 3, 17, 2);
    // The playing sample is kept per channel, apart from the row's cells: the third cell names
    // sample 0 while its channel holds 3.
    for (int c = 0; c < 3; ++c) pt_channels[static_cast<size_t>(c)].sample.store(c + 1);
    SyncQuery q = any_row();
    GetParam().narrow(q);
    // Row 17 with divisor 8 gives 1, so 1..1 matches and 0..0 does not. PositionOutside asks for
    // 4..18, which holds row 17 but not order 3, so confusing the two would show.
    EXPECT_EQ(snd_sync_match(&q), GetParam().expected);
}

// One case a line.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Ranges, QuerySync,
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

TEST(QuerySync, NoChannelsNeverMatch) {
    FakeRow row({}, 0, 0, 0);
    // With no channel to meet the ranges, even a query of wildcards gives 0.
    pt_channel_count.store(0);
    const SyncQuery q = any_row();
    EXPECT_EQ(snd_sync_match(&q), 0);
}

TEST(QueryInRange, Cases) {
    struct Case {
        int32_t value, low, high, expected;
    };
    // High -1 accepts 5 although low is 10. Otherwise both ends belong to the range, as 5 in 5..5
    // and 9 in 5..9 show, and a negative low is an ordinary bound: -3 is inside -5..0, -6 is not.
    for (const Case& c : std::vector<Case>{{5, 10, -1, 1},
                                           {5, 5, 5, 1},
                                           {4, 5, 9, 0},
                                           {10, 5, 9, 0},
                                           {-3, -5, 0, 1},
                                           {-6, -5, 0, 0},
                                           {9, 5, 9, 1}}) {
        EXPECT_EQ(snd_in_range(c.value, c.low, c.high), c.expected)
            << c.value << " in " << c.low << ".." << c.high;
    }
}

}  // namespace
