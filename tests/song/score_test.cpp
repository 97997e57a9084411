// The score language: how bars, transposition and sample swaps become cells,
// and that each kind of mistake is reported with its line.
#include <gtest/gtest.h>

#include <string>

#include "replayer/module_format.h"
#include "tools/modwriter/mod_writer.h"
#include "tools/songgen/score.h"

namespace {

// Builds the rows of a bar: `first`, then empty rows. A bar takes 16, so the default of 15
// completes one when `first` is a single row.
std::string rows(const std::string& first, int empty_after = 15) {
    std::string s = first + "\n";
    for (int i = 0; i < empty_after; ++i) s += ".\n";
    return s;
}

const std::string HEADER =
    "channels a b c d\n"
    "sample 01 kick 50 fixed\n"
    "sample 02 lead 30\n"
    "sample 03 padmajor 20\n";

TEST(Score, BarsBecomeCells) {
    // Bar x is assembled from 2 + 1 + 1 + 12 rows to reach 16. They cover a full cell with a
    // comment, a note alone, an effect alone and a sample alone.
    const std::string text = HEADER + "bar x\n" + rows("C-3 02 447  ; comment", 1) + "C#2\n" +
                             "... .. A0F\n" + rows("--- 01", 11) + "bar k\n" + rows("C-3 01 F06") +
                             "pattern 3\n"
                             "  a k _ _ _\n"
                             "  b x x+2 x-12@03 _\n"
                             "  c _ _ _ x@03+1\n"
                             "  d _ _ _ _\n"
                             "orders 3 3\n"
                             "restart 1\n";
    ModWriter w(4);
    const std::vector<ScoreSample> samples = score_compile(text, "t", w);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].instrument, "kick");
    EXPECT_TRUE(samples[0].fixed);
    EXPECT_EQ(samples[1].volume, 30);

    // Cells are addressed as pattern, row, channel. Bar n of a channel line, counted from 0,
    // starts at row 16n, so on channel b x+2 begins at row 16 and x-12@03 at row 32.
    const ModCell c0 = w.cell(3, 0, 1);
    EXPECT_EQ(c0.period, modw_note_period(modw_parse_note("C-3")));
    EXPECT_EQ(c0.sample, 2);
    EXPECT_EQ(c0.effect, 4);
    EXPECT_EQ(c0.param, 0x47);
    EXPECT_EQ(w.cell(3, 1, 1).period, 0);  // "." row
    EXPECT_EQ(w.cell(3, 2, 1).period, modw_note_period(modw_parse_note("C#2")));
    EXPECT_EQ(w.cell(3, 3, 1).effect, 0xA);
    EXPECT_EQ(w.cell(3, 4, 1).sample, 1);
    EXPECT_EQ(w.cell(3, 16, 1).period, modw_note_period(modw_parse_note("D-3")));  // x+2
    EXPECT_EQ(w.cell(3, 32, 1).period, modw_note_period(modw_parse_note("C-2")));  // x-12@03
    EXPECT_EQ(w.cell(3, 32, 1).sample, 3);
    EXPECT_EQ(w.cell(3, 36, 1).sample, 1);  // a fixed sample is not swapped
    EXPECT_EQ(w.cell(3, 48, 2).period, modw_note_period(modw_parse_note("C#3")));  // @03+1
    EXPECT_EQ(w.cell(3, 0, 0).effect, 0xF);

    const std::vector<uint8_t> b = w.bytes();
    EXPECT_EQ(b[PT_SONG_LENGTH_AT], 2);
    EXPECT_EQ(b[PT_RESTART_AT], 1);
    EXPECT_EQ(b[PT_ORDERS_AT], 3);
}

TEST(Score, FixedSamplesKeepTheirNotes) {
    // Both modifiers meet a fixed sample: k+5 lands at row 0 and k-7@02 at row 16, yet each keeps
    // A-3, and the second keeps sample 1.
    const std::string text =
        HEADER + "bar k\n" + rows("A-3 01") +
        "pattern 0\n  a k+5 k-7@02 _ _\n  b _ _ _ _\n  c _ _ _ _\n  d _ _ _ _\norders 0\n";
    ModWriter w(4);
    score_compile(text, "t", w);
    EXPECT_EQ(w.cell(0, 0, 0).period, modw_note_period(modw_parse_note("A-3")));
    EXPECT_EQ(w.cell(0, 16, 0).period, modw_note_period(modw_parse_note("A-3")));
    EXPECT_EQ(w.cell(0, 16, 0).sample, 1);
}

TEST(Score, ReportsMistakesWithTheirLine) {
    const std::string pattern_tail = "  b _ _ _ _\n  c _ _ _ _\n  d _ _ _ _\n";
    const struct {
        std::string text;
        std::string expect;
    } cases[] = {
        {HEADER + "bar x\n" + rows("H-3 02") + "orders 0\n", "t line 6: 'H-3' is not a note"},
        {HEADER + "bar x\n" + rows("C-3 05") + "orders 0\n", "t line 6: '05' is not a declared sample"},
        {HEADER + "bar x\n" + rows("C-3 02 4G7") + "orders 0\n", "line 6: '4G7' is not an effect"},
        {HEADER + "bar x\n" + rows("C-3 02 447 9") + "orders 0\n", "line 6: a row holds one cell"},
        {HEADER + "bar x\n" + rows("C-3", 14), "bar 'x' has fewer than 16 rows"},
        {HEADER + "bar x\n" + rows("C-3") + "bar x\n" + rows("C-3"), "line 22: bar 'x' defined twice"},
        {HEADER + "pattern 0\n  a y _ _ _\n" + pattern_tail + "orders 0\n", "line 6: unknown bar 'y'"},
        {HEADER + "bar x\n" + rows("B-5 02") + "pattern 0\n  a x+1 _ _ _\n" + pattern_tail + "orders 0\n",
         "line 23: 'x+1' row 0: note out of range"},
        {HEADER + "bar x\n" + rows("C-3 02") + "pattern 0\n  a x@07 _ _ _\n" + pattern_tail + "orders 0\n",
         "'x@07': @ needs a declared sample"},
        {HEADER + "pattern 0\n  b _ _ _ _\n", "line 6: expected channel 'a'"},
        {HEADER + "pattern 0\n  a _ _ _\n", "line 6: a channel line names 4 bars"},
        {HEADER + "pattern 0\n  a _ _ _ _\n" + pattern_tail + "orders 0 1\n",
         "order entry '1' is not a defined pattern"},
        {HEADER, "no orders line"},
        {HEADER + "sample 02 lead 30\n", "line 5: sample 02 declared twice"},
        {HEADER + "sample 04 lead 65\n", "line 5: volume must be 0..64"},
        {HEADER + "tempo 125\n", "line 5: unknown directive 'tempo'"},
        {"channels a b c\n", "line 1: expected 4 channel labels"},
    };
    for (const auto& c : cases) {
        // A new writer for each case keeps cells or samples stored before an error out of the next
        // one.
        ModWriter w(4);
        try {
            score_compile(c.text, "t", w);
            // Reached only when nothing was thrown. It records a failure without leaving the loop,
            // so the remaining cases still run; an exception of another type is not caught here
            // and ends the test.
            ADD_FAILURE() << "accepted; expected: " << c.expect;
        } catch (const ScoreError& e) {
            // A substring match, so an expectation may leave out the leading name `t` or the line
            // number.
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
}

}  // namespace
