// The tick engine: where the song starts, how ticks, rows and order entries
// advance, jumps, breaks, loops and delays, and the order of voice calls.
#include <gtest/gtest.h>

#include <cstdlib>

#include "replayer/tables.h"
#include "song_fixture.h"

namespace {

constexpr int E = 0xE;
constexpr Cell kSpeed1{0, -1, 0xF, 0x01};

TEST_F(SongTest, InitPreparesTheFirstRowOfTheFirstEntry) {
    mod.set_orders({3, 1});
    start();
    EXPECT_EQ(pt_position.load(), -1);
    EXPECT_EQ(pt_row.load(), 63);
    EXPECT_EQ(pt_tick.load(), 5);
    EXPECT_EQ(pt_speed, 6);
    EXPECT_EQ(pt_row_cells.load(), pt_module.patterns[3]) << "readers never see null after a load";
    play(1);
    EXPECT_EQ(pt_position.load(), 0);
    EXPECT_EQ(pt_row.load(), 0);
    EXPECT_EQ(pt_tick.load(), 0);
    EXPECT_EQ(pt_row_cells.load(), pt_module.patterns[3]);
}

TEST_F(SongTest, SongLengthZeroPlaysTheRestartEntry) {
    mod.set_orders({0, 0, 1});
    mod.set_song_length(0);
    mod.set_restart(2);
    start();
    EXPECT_EQ(pt_row_cells.load(), pt_module.patterns[1]);
    std::string expected;
    for (int row = 0; row < 64; ++row) expected += "1:" + std::to_string(row) + ' ';
    EXPECT_EQ(rows_played(6 * 65), expected + "1:0");
    EXPECT_EQ(pt_position.load(), 2);
}

TEST_F(SongTest, RowsStartEverySpeedTicks) {
    start();
    std::string ticks;
    for (int i = 0; i < 13; ++i) {
        play(1);
        ticks += std::to_string(pt_tick.load()) + std::to_string(pt_row.load()) + ' ';
    }
    EXPECT_EQ(ticks, "00 10 20 30 40 50 01 11 21 31 41 51 02 ");
}

// Every call starts a row, so later-tick actions (the slide on channel 1) never run.
TEST_F(SongTest, SpeedOneSkipsLaterTicks) {
    put(0, 0, 0, kSpeed1);
    put(0, 0, 1, {1, 36, 1, 0x10});
    put(0, 1, 1, {0, -1, 1, 0x10});
    start();
    EXPECT_EQ(rows_played(3), "0:0 0:1 0:2");
    EXPECT_EQ(rec::trace(1),
              "0:set_volume(48) 0:set_panning(144) 0:set_sample(1) "
              "0:set_period(428) 0:set_position(0)");
}

// Per channel: select_voice; the sample's volume, pan and sample; the note's
// period and position; then the effect. Empty cells still select their voice.
TEST_F(SongTest, FirstTickCallsComeInTheirOrder) {
    put(0, 0, 0, {1, 36, 0xC, 0x20});
    put(0, 0, 1, {3, 48});
    put(0, 0, 3, {0, 24, 0, 0x37});
    start();
    play(2);
    EXPECT_EQ(rec::listing(),
              "t0 c0 select_voice(0)\n"
              "t0 c0 set_panning(112)\n"
              "t0 c0 set_sample(1)\n"
              "t0 c0 set_period(428)\n"
              "t0 c0 set_position(0)\n"
              "t0 c0 set_volume(32)\n"
              "t0 c1 select_voice(1)\n"
              "t0 c1 set_volume(30)\n"
              "t0 c1 set_panning(144)\n"
              "t0 c1 set_sample(3)\n"
              "t0 c1 set_period(214)\n"
              "t0 c1 set_position(0)\n"
              "t0 c2 select_voice(2)\n"
              "t0 c3 select_voice(3)\n"
              "t0 c3 set_period(856)\n"
              "t0 c3 set_position(0)\n"
              "t0 c3 set_period(856)\n"
              "t1 c0 select_voice(0)\n"
              "t1 c1 select_voice(1)\n"
              "t1 c2 select_voice(2)\n"
              "t1 c3 select_voice(3)\n"
              "t1 c3 set_period(720)\n");
    EXPECT_EQ(pt_channels[0].sample.load(), 1);
    EXPECT_EQ(pt_channels[1].sample.load(), 3);
    EXPECT_EQ(pt_channels[2].sample.load(), 0);
}

TEST_F(SongTest, SongContinuesAtRestartAfterItsLastEntry) {
    mod.set_orders({0, 1});
    mod.set_restart(1);
    put(0, 0, 0, kSpeed1);
    put(1, 63, 2, {0, -1, 0xD, 0x10});  // a break on the last row of the last entry
    start();
    const std::string rows = rows_played(64 + 64 + 2);
    EXPECT_NE(rows.find(" 0:63 1:0 1:1 "), std::string::npos) << rows;
    EXPECT_EQ(rows.substr(rows.size() - 19), "1:62 1:63 1:10 1:11") << rows;
    EXPECT_EQ(pt_position.load(), 1);
}

struct JumpCase {
    const char* name;
    std::vector<std::pair<int, Cell>> row2;  // (channel, cell) at pattern 0, row 2
    const char* rows;                        // pattern:row of the next row times
};

void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }

class JumpTest : public SongTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, NextRowComesFrom) {
    mod.set_orders({0, 1, 2});
    mod.set_restart(1);
    put(0, 0, 3, kSpeed1);
    put(1, 0, 3, kSpeed1);
    for (const auto& [channel, cell] : GetParam().row2) put(0, 2, channel, cell);
    start();
    EXPECT_EQ(rows_played(5), GetParam().rows);
}

// B and D prepare the jump; until the next row time the words read as prepared.
TEST_F(SongTest, JumpReadsAsPreparedUntilTheNextRow) {
    mod.set_orders({0, 1, 2});
    put(0, 0, 0, {0, -1, 0xB, 0x02});
    start();
    play(1);
    EXPECT_EQ(pt_position.load(), 1);
    EXPECT_EQ(pt_row.load(), 63);
    play(6);
    EXPECT_EQ(pt_position.load(), 2);
    EXPECT_EQ(pt_row.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, JumpTest,
    ::testing::Values(
        JumpCase{"B02_JumpsToEntry2", {{0, {0, -1, 0xB, 0x02}}}, "0:0 0:1 0:2 2:0 2:1"},
        JumpCase{"B07_PastTheEndGoesToRestart", {{0, {0, -1, 0xB, 0x07}}}, "0:0 0:1 0:2 1:0 1:1"},
        JumpCase{
            "B00_D32_Combine", {{0, {0, -1, 0xB, 0x00}}, {1, {0, -1, 0xD, 0x32}}}, "0:0 0:1 0:2 0:32 0:33"},
        JumpCase{"D0F_DigitsAsWritten", {{1, {0, -1, 0xD, 0x0F}}}, "0:0 0:1 0:2 1:15 1:16"},
        JumpCase{"D1F_Row25", {{1, {0, -1, 0xD, 0x1F}}}, "0:0 0:1 0:2 1:25 1:26"},
        JumpCase{"D63_LastRow", {{1, {0, -1, 0xD, 0x63}}}, "0:0 0:1 0:2 1:63 2:0"},
        // mend: a row past the pattern starts the next pattern at row 0.
        JumpCase{"D64_PastThePatternGivesRow0", {{1, {0, -1, 0xD, 0x64}}}, "0:0 0:1 0:2 1:0 1:1"},
        JumpCase{"DFF_PastThePatternGivesRow0", {{1, {0, -1, 0xD, 0xFF}}}, "0:0 0:1 0:2 1:0 1:1"}),
    [](const auto& test) { return std::string(test.param.name); });

// E60 on row 8 and E62 on row 12: rows 8-12 play three times, then row 13.
TEST_F(SongTest, PatternLoopRepeatsItsRows) {
    put(0, 0, 3, kSpeed1);
    put(0, 8, 1, {0, -1, E, 0x60});
    put(0, 12, 1, {0, -1, E, 0x62});
    start();
    std::string rows = rows_played(8 + 3 * 5 + 2);
    EXPECT_EQ(rows,
              "0:0 0:1 0:2 0:3 0:4 0:5 0:6 0:7 "
              "0:8 0:9 0:10 0:11 0:12 0:8 0:9 0:10 0:11 0:12 0:8 0:9 0:10 0:11 0:12 "
              "0:13 0:14");
}

// mend: a loop start taken right after another channel's jump is -1; jumping
// there would leave the pattern. The row is kept at 0 instead.
TEST_F(SongTest, PatternLoopNeverLeavesThePattern) {
    put(0, 0, 3, kSpeed1);
    put(0, 0, 2, {0, -1, E, 0x61});
    put(0, 1, 1, {0, -1, E, 0x61});
    put(0, 1, 2, {0, -1, E, 0x60});
    start();
    EXPECT_EQ(rows_played(8), "0:0 0:0 0:1 0:0 0:0 0:1 0:2 0:3");
}

// EE2 on one channel and EE3 on another: the row plays 1 + 3 row times; the
// held first ticks do nothing, the later ticks run the held row's effects.
TEST_F(SongTest, PatternDelayHoldsTheRowForTheLargestCount) {
    put(0, 0, 0, {0, -1, E, 0xE2});
    put(0, 0, 1, {0, -1, E, 0xE3});
    put(0, 0, 2, {1, 36, 0xA, 0x01});
    start();
    const std::string rows = rows_played(4 * 6 + 1);
    EXPECT_EQ(rows, "0:0 0:0 0:0 0:0 0:1");
    EXPECT_EQ(pt_channels[2].volume, 48 - 4 * 5);
    for (const rec::Call& call : rec::calls) {
        EXPECT_FALSE(call.tick % 6 == 0 && call.tick > 0 && call.tick < 24) << rec::listing();
    }
}

// mend: song lengths above 128 play the 128 entries there are.
TEST_F(SongTest, SongLengthAbove128PlaysAll128Entries) {
    mod.set_song_length(200);
    mod.set_restart(5);
    put(0, 0, 3, kSpeed1);
    put(0, 0, 2, {0, -1, 0xD, 0x00});  // every entry plays one row
    start();
    std::string positions;
    for (int i = 0; i < 130; ++i) {
        play(1);
        positions += std::to_string(pt_position.load()) + ' ';
    }
    EXPECT_EQ(positions.substr(positions.size() - 12), "126 127 5 6 ") << positions;
}

TEST(Waveforms, InitFillsRampAndRandomAndSelectsSine) {
    std::srand(1);
    Waveform random{};
    for (int16_t& v : random) v = static_cast<int16_t>(std::rand() % 511 - 256);
    std::srand(1);
    pt_init();
    EXPECT_EQ(pt_random_table, random);
    for (int i = 0; i < PT_WAVE_LENGTH; ++i) {
        EXPECT_EQ(pt_ramp_table[i], 255 - 8 * i);
        EXPECT_EQ(pt_sine_table[i], -pt_sine_table[(i + 32) % 64]);
    }
    EXPECT_EQ(pt_sine_table[16], 255);
    EXPECT_EQ(pt_waveforms[1], pt_ramp_table.data());
    EXPECT_EQ(pt_vibrato_wave, pt_sine_table.data());
    EXPECT_EQ(pt_tremolo_wave, pt_sine_table.data());
}

}  // namespace
