// Effect keys: each case lays rows into channel 0 of pattern 0 (the earlier
// rows set up the state), plays them at speed 6 and compares what voice 0 got
// during the last row, as "tick:call" with ticks counted from that row's start.
//
// Sample 1: volume 48, finetune 0. Sample 2: volume 20, finetune -3 (row 13).
// Sample 3: volume 30. Channel 0's default pan is 7 x 16 = 112.
#include <gtest/gtest.h>

#include "replayer/tables.h"
#include "song_fixture.h"

namespace {

// No case in the table sets a speed, so a row takes six ticks: tick 0 takes up the new cell, and
// ticks 1 to 5 carry on its effect.
constexpr int kSpeed = 6;
constexpr Cell B{1, 36};  // sample 1, note 36 (period 428)
// Effect digits above 9, so that a cell such as {0, -1, E, 0x93} reads like E93.
constexpr int E = 0xE, A = 0xA, C = 0xC;

// A Cell lists sample, note, effect and parameter. Sample 0 and note -1 leave that part of the row
// out, so {0, -1, 1, 0x10} is a bare effect.
struct EffectCase {
    const char* name;
    std::vector<Cell> rows;
    // Calls in the order the voice got them, each with its own tick, so two calls on one tick
    // repeat the number. Example: period 428 slid up by 0x10 = 16 sends nothing on tick 0, then
    // 412, 396, 380, 364 and 348 on ticks 1 to 5.
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the struct's raw bytes.
void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.name; }

// SongTest is already a fixture, so only the parameter interface is added; deriving from
// TestWithParam as well would bring in a second ::testing::Test base.
class EffectKeyTest : public SongTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(EffectKeyTest, SendsTheExpectedCalls) {
    const EffectCase& c = GetParam();
    // The list index is the row number, so the earlier entries play first and leave their period,
    // volume and effect memory for the last one.
    for (size_t r = 0; r < c.rows.size(); ++r) put(0, static_cast<int>(r), 0, c.rows[r]);
    start();
    const int rows = static_cast<int>(c.rows.size());
    // Plays the last row to its end but not the first tick of the row after it, whose calls would
    // show up as tick 6. Three rows make 18 ticks, and the trace then starts at tick 12, printed
    // as 0.
    play(rows * kSpeed);
    EXPECT_EQ(rec::trace(0, (rows - 1) * kSpeed), c.expected) << rec::listing();
}

// The # operator quotes the argument as written, and adjacent literals join into one trace. The
// argument must be a plain number: the name of a constant would be quoted as that name.
#define P(n) "set_period(" #n ")"
#define V(n) "set_volume(" #n ")"

// One case a line or two: name, cells, then the trace.
// clang-format off
const EffectCase kCases[] = {
    {"Key0_Param0_DoesNothing", {B, {0, -1, 0, 0x00}}, ""},
    {"Key0_47_Arpeggio", {B, {0, -1, 0, 0x47}},
     "0:" P(428) " 1:" P(339) " 2:" P(285) " 3:" P(428) " 4:" P(339) " 5:" P(285)},
    {"Key0_PlaysAroundTheNoteAfterASlide", {B, {0, -1, 1, 0x10}, {0, -1, 0, 0x10}},
     "0:" P(428) " 1:" P(404) " 2:" P(428) " 3:" P(428) " 4:" P(404) " 5:" P(428)},
    {"Key0_FF_ClampsToEntry84", {{1, 80}, {0, -1, 0, 0xFF}},
     "0:" P(33) " 1:" P(28) " 2:" P(28) " 3:" P(33) " 4:" P(28) " 5:" P(28)},
    {"Key1_10_SlideUp", {B, {0, -1, 1, 0x10}},
     "1:" P(412) " 2:" P(396) " 3:" P(380) " 4:" P(364) " 5:" P(348)},
    {"Key1_FF_StopsAt27", {{1, 59}, {0, -1, 1, 0xFF}},
     "1:" P(27) " 2:" P(27) " 3:" P(27) " 4:" P(27) " 5:" P(27)},
    {"Key2_FF_StopsAt3628", {{2, 0}, {0, -1, 2, 0xFF}},
     "1:" P(3628) " 2:" P(3628) " 3:" P(3628) " 4:" P(3628) " 5:" P(3628)},
    {"Key3_05_SlidesTowardTheNote", {B, {0, 48, 3, 0x05}},
     "1:" P(423) " 2:" P(418) " 3:" P(413) " 4:" P(408) " 5:" P(403)},
    {"Key3_05_AfterGlissandoSendsSemitones", {{1, 36, E, 0x31}, {0, 48, 3, 0x05}},
     "1:" P(428) " 2:" P(428) " 3:" P(428) " 4:" P(428) " 5:" P(404)},
    {"Key3_00_KeepsTheSpeed", {B, {0, 48, 3, 0x05}, {0, -1, 3, 0x00}},
     "1:" P(398) " 2:" P(393) " 3:" P(388) " 4:" P(383) " 5:" P(378)},
    {"Key3_FF_StopsAtTheTarget", {B, {0, 37, 3, 0xFF}},
     "1:" P(404) " 2:" P(404) " 3:" P(404) " 4:" P(404) " 5:" P(404)},
    {"Key4_18_VibratoOnSine", {B, {0, -1, 4, 0x18}},
     "1:" P(428) " 2:" P(429) " 3:" P(431) " 4:" P(432) " 5:" P(434)},
    {"Key5_02_PortamentoAndSlide", {B, {0, 48, 3, 0x10}, {0, -1, 5, 0x02}},
     "1:" P(332) " 1:" V(46) " 2:" P(316) " 2:" V(44) " 3:" P(300) " 3:" V(42)
     " 4:" P(284) " 4:" V(40) " 5:" P(268) " 5:" V(38)},
    {"Key5_IgnoresGlissando", {{1, 36, E, 0x31}, {0, 48, 3, 0x05}, {0, -1, 5, 0x00}},
     "1:" P(398) " 1:" V(48) " 2:" P(393) " 2:" V(48) " 3:" P(388) " 3:" V(48)
     " 4:" P(383) " 4:" V(48) " 5:" P(378) " 5:" V(48)},
    {"Key6_10_VibratoGoesOnAndSlides", {B, {0, -1, 4, 0x18}, {0, -1, 6, 0x10}},
     "1:" P(435) " 1:" V(49) " 2:" P(436) " 2:" V(50) " 3:" P(438) " 3:" V(51)
     " 4:" P(439) " 4:" V(52) " 5:" P(440) " 5:" V(53)},
    {"Key7_14_Tremolo", {B, {0, -1, 7, 0x14}},
     "1:" V(48) " 2:" V(49) " 3:" V(51) " 4:" V(52) " 5:" V(54)},
    {"Key8_80_Pan", {B, {0, -1, 8, 0x80}}, "0:set_panning(128)"},
    {"Key8_WithASampleSkipsTheDefaultPan", {B, {1, -1, 8, 0x40}},
     "0:" V(48) " 0:set_sample(1) 0:set_panning(64)"},
    {"Key9_02_MovesThePlayingVoice", {B, {0, -1, 9, 0x02}}, "0:set_position(512)"},
    {"Key9_02_StartsTheNoteThere", {B, {0, 48, 9, 0x02}}, "0:" P(214) " 0:set_position(512)"},
    {"KeyA_3F_HighDigitWins", {{1, 36, C, 60}, {0, -1, A, 0x3F}},
     "1:" V(63) " 2:" V(64) " 3:" V(64) " 4:" V(64) " 5:" V(64)},
    {"KeyA_0F_SlidesDown", {B, {0, -1, A, 0x0F}},
     "1:" V(33) " 2:" V(18) " 3:" V(3) " 4:" V(0) " 5:" V(0)},
    {"KeyA_ClampsAVolumeAbove64", {{1, 36, C, 0x80}, {0, -1, A, 0x01}},
     "1:" V(64) " 2:" V(63) " 3:" V(62) " 4:" V(61) " 5:" V(60)},
    {"KeyC_80_ReplacesTheSampleVolume", {B, {1, 36, C, 0x80}},
     "0:set_panning(112) 0:set_sample(1) 0:" P(428) " 0:set_position(0) 0:" V(128)},
    {"KeyE1_FineSlideUpByOne", {B, {0, -1, E, 0x1F}}, "0:" P(427)},
    {"KeyE1_StopsAt27", {{1, 83}, {0, -1, E, 0x11}, {0, -1, E, 0x11}}, ""},
    {"KeyE2_FineSlideDownByOne", {B, {0, -1, E, 0x25}}, "0:" P(429)},
    {"KeyE4_2_SquareFromPosition0",
     {B, {0, -1, 4, 0xF8}, {0, -1, E, 0x42}, {0, -1, 4, 0x00}},
     "1:" P(428) " 2:" P(428) " 3:" P(444) " 4:" P(428) " 5:" P(412)},
    {"KeyE5_F_FinetuneForTheArpeggio", {B, {0, -1, E, 0x5F}, {0, -1, 0, 0x10}},
     "0:" P(431) " 1:" P(407) " 2:" P(431) " 3:" P(431) " 4:" P(407) " 5:" P(431)},
    {"KeyE8_3_Pan", {B, {0, -1, E, 0x83}}, "0:set_panning(48)"},
    {"KeyE8_AfterTheDefaultPan", {B, {1, -1, E, 0x83}},
     "0:" V(48) " 0:set_panning(112) 0:set_sample(1) 0:set_panning(48)"},
    {"KeyE8_BecomesTheDefaultPan", {{1, 36, E, 0x83}, {1, -1, 0, 0}},
     "0:" V(48) " 0:set_panning(48) 0:set_sample(1)"},
    {"KeyE9_3_RetriggersTheNote", {B, {0, 36, E, 0x93}},
     "0:" P(428) " 0:set_position(0) 3:" V(48) " 3:" P(428) " 3:set_position(0)"},
    {"KeyE9_3_WithoutANote", {B, {0, -1, E, 0x93}}, ""},
    {"KeyEA_FineVolumeUpByOne", {B, {0, -1, E, 0xA7}}, "0:" V(49)},
    {"KeyEA_Above63DoesNothing", {{1, 36, C, 0x80}, {0, -1, E, 0xA1}}, ""},
    {"KeyEB_FineVolumeDownByOne", {B, {0, -1, E, 0xB1}}, "0:" V(47)},
    {"KeyEB_At0DoesNothing", {{1, 36, C, 0}, {0, -1, E, 0xB1}}, ""},
    {"KeyEC_2_Cuts", {B, {0, -1, E, 0xC2}}, "2:" V(0)},
    {"KeyEC_9_CutsOnTheLastTick", {B, {0, -1, E, 0xC9}}, "5:" V(0)},
    {"KeyEC_0_NeverCuts", {B, {0, -1, E, 0xC0}}, ""},
    {"KeyEC_KeepsTheStoredVolume", {B, {0, -1, E, 0xC1}, {0, -1, E, 0xA1}}, "0:" V(49)},
    {"KeyED_2_DelaysTheNoteNotTheSample", {B, {1, 48, E, 0xD2}},
     "0:" V(48) " 0:set_panning(112) 0:set_sample(1) 2:" V(48) " 2:" P(214)
     " 2:set_position(0)"},
    {"KeyED_9_StartsOnTheLastTick", {B, {0, 48, E, 0xD9}},
     "5:" V(48) " 5:" P(214) " 5:set_position(0)"},
    {"KeyED_0_NeverStarts", {B, {0, 48, E, 0xD0}}, ""},
    {"KeyED_WithoutANote", {B, {0, -1, E, 0xD2}}, ""},
    // The row's first tick without effects: sample and note steps alone.
    {"SampleWithoutANote", {B, {3, -1, 0, 0}}, "0:" V(30) " 0:set_panning(112) 0:set_sample(3)"},
    {"NoteWithoutASampleUsesItsFinetune", {{2, 0}, {0, 24, 0, 0}}, "0:" P(875) " 0:set_position(0)"},
};
// clang-format on

#undef P
#undef V

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, EffectKeyTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Waveform selection is global and shared by all channels.
TEST_F(SongTest, WaveformSelectionKeepsOrResetsThePosition) {
    put(0, 0, 0, B);
    put(0, 1, 0, {0, -1, 4, 0x18});  // vibrato: position 5 after the row
    put(0, 1, 1, {0, -1, 7, 0x14});  // tremolo: position 5 too
    put(0, 2, 0, {0, -1, E, 0x47});  // random, position kept
    put(0, 2, 1, {0, -1, E, 0x72});  // square, position reset
    start();
    // Twelve ticks end just before row 2 is read, so the sine table must still be in use; the
    // single tick that follows runs both selections.
    play(2 * kSpeed);
    EXPECT_EQ(pt_vibrato_wave, pt_sine_table.data());
    play(1);
    EXPECT_EQ(pt_vibrato_wave, pt_random_table.data());
    // Tick 0 of row 1 does not move the position and ticks 1 to 5 add the speed digit 1 each,
    // hence 5. The tremolo position got as far, so its 0 below comes from the reset.
    EXPECT_EQ(pt_channels[0].vibrato_pos, 5);
    EXPECT_EQ(pt_tremolo_wave, pt_square_table.data());
    EXPECT_EQ(pt_channels[1].tremolo_pos, 0);
}

// A note given with 3 only becomes the target: period, note and the voice stay.
TEST_F(SongTest, PortamentoNoteOnlySetsTheTarget) {
    put(0, 0, 0, B);
    put(0, 1, 0, {1, 48, 3, 0x00});
    start();
    // Row 0 in full plus the first tick of row 1, which stops before the ticks on which a slide
    // moves the period.
    play(kSpeed + 1);
    const ChannelState& ch = pt_channels[0];
    EXPECT_EQ(ch.target_period, 214);
    EXPECT_EQ(ch.period, 428);
    EXPECT_EQ(ch.note, 36);
    // The row's sample number still takes effect, but no set_period or set_position follows, so
    // the voice goes on with the old note.
    EXPECT_EQ(rec::trace(0, kSpeed), "0:set_volume(48) 0:set_panning(112) 0:set_sample(1)");
}

TEST_F(SongTest, SpeedTakesValuesBelow32Only) {
    put(0, 0, 0, {0, -1, 0xF, 0x1F});
    put(0, 1, 0, {0, -1, 0xF, 0x7D});
    start();
    play(1);
    EXPECT_EQ(pt_speed, 31);
    // Row 0 lasts 31 ticks and one has been played, so 30 more finish it and the 31st is the first
    // tick of row 1, where F7D is handled.
    play(31);
    EXPECT_EQ(pt_row.load(), 1);
    EXPECT_EQ(pt_speed, 31) << "F7D is a tempo, which this replayer ignores";
}

// F00 freezes the song on the row's first tick, which then runs again and
// again, restarting its note.
TEST_F(SongTest, SpeedZeroFreezesOnTheFirstTick) {
    put(0, 0, 0, {1, 36, 0xF, 0x00});
    start();
    play(3);
    EXPECT_EQ(pt_tick.load(), 0);
    EXPECT_EQ(pt_row.load(), 0);
    // The trace counts the ticks played (0, 1, 2) and not pt_tick, which stays 0. The same five
    // calls on each show that the row was taken up anew every time.
    EXPECT_EQ(rec::trace(0),
              "0:set_volume(48) 0:set_panning(112) 0:set_sample(1) 0:set_period(428) 0:set_position(0) "
              "1:set_volume(48) 1:set_panning(112) 1:set_sample(1) 1:set_period(428) 1:set_position(0) "
              "2:set_volume(48) 2:set_panning(112) 2:set_sample(1) 2:set_period(428) 2:set_position(0)");
}

}  // namespace
