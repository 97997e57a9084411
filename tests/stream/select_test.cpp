// snd_select_output: the choice word read from stdin, the output it installs,
// and the steps every successful choice shares; and SDL's elapsed ticks.
#include <cstdio>
#include <cstring>

#include <ostream>

#include "tests/stream/front_sdl_fixture.h"
#include "tests/stream/test_songs.h"

namespace {

// One word fed to stdin and what the choice must leave behind. A refused word has result 0, mode
// 77 and an empty installed name.
struct ChoiceCase {
    const char* name;
    std::string input;
    int32_t result;
    int32_t mode;           // after the call; 77 = unchanged
    const char* installed;  // device_name, "" for nothing
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ChoiceCase;
// without it a failure prints the struct's raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to SdlAudioTest, which stays a plain fixture that the TEST_F cases below use
// directly.
class FrontSelect : public SdlAudioTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(FrontSelect, ReadsTheChoice) {
    const ChoiceCase& c = GetParam();
    feed_stdin(c.input);
    snd_output_mode = 77;
    EXPECT_EQ(snd_select_output(), c.result);
    EXPECT_EQ(snd_output_mode, c.mode);
    EXPECT_STREQ(device_name, c.installed);
    if (c.result == 0) {
        EXPECT_TRUE(nothing_installed());
    }
}

// 100001 characters of which only the leading 1 counts, so the choice is SND_SDL_22050.
const std::string long_word = "1" + std::string(100000, 'z');

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Words, FrontSelect,
    ::testing::Values(ChoiceCase{"None", "0\n", 1, SND_NONE, "Super Vorn NoSound Device 2.0c"},
                      ChoiceCase{"Sdl22050", "1\n", 1, SND_SDL_22050, "SDL audio"},
                      ChoiceCase{"Sdl44100", "2", 1, SND_SDL_44100, "SDL audio"},
                      ChoiceCase{"OnlyTheFirstCharacterCounts", "2x7", 1, SND_SDL_44100, "SDL audio"},
                      ChoiceCase{"LeadingWhitespace", " \t\n 0", 1, SND_NONE,
                                 "Super Vorn NoSound Device 2.0c"},
                      ChoiceCase{"VeryLongWord", long_word, 1, SND_SDL_22050, "SDL audio"},
                      ChoiceCase{"OtherCharacter", "x\n", 0, 77, ""}, ChoiceCase{"Three", "3", 0, 77, ""},
                      ChoiceCase{"Empty", "", 0, 77, ""}, ChoiceCase{"OnlyWhitespace", "  \n", 0, 77, ""}),
    [](const auto& test) { return std::string(test.param.name); });

// The demo pushes "2" and a newline back onto stdin before it asks.
TEST_F(SdlAudioTest, ReadsWhatWasPushedBackOntoStdin) {
    feed_stdin("");
    // Pushed-back characters come out last in, first out: the newline goes in first so that the
    // read sees 2 and then the newline.
    std::ungetc('\n', stdin);
    std::ungetc('2', stdin);
    EXPECT_EQ(snd_select_output(), 1);
    EXPECT_EQ(snd_output_mode, SND_SDL_44100);
}

TEST_F(SdlAudioTest, ConsumesTheWholeWordAndNoMore) {
    feed_stdin(long_word + " next");
    ASSERT_EQ(snd_select_output(), 1);
    char after[8] = {};
    // Any z left over from the long word would be read here in place of "next". The width 7 leaves
    // room in after for the closing zero.
    ASSERT_EQ(std::scanf("%7s", after), 1);
    EXPECT_STREQ(after, "next");
}

TEST_F(SdlAudioTest, SuccessResetsToTheRateWithMasterVolume64) {
    // Neither value is one a choice sets, so 22050 and 64 below can only come from the reset.
    voice_bank.mix_rate = 1;
    voice_bank.master_volume = 5;
    feed_stdin("1");
    ASSERT_EQ(snd_select_output(), 1);
    EXPECT_EQ(voice_bank.mix_rate, 22050);
    EXPECT_EQ(voice_bank.master_volume, 64);
}

// A failed open sets the mode first, installs nothing, and the calls that
// would need an output do no harm.
TEST_F(SdlAudioTest, FailedOpenKeepsTheModeAndInstallsNothing) {
    use_driver("glimmerfall-no-such-driver");
    feed_stdin("2\n");
    // Differs from the mode that choice 2 sets, so the check below shows that the failed call
    // changed it.
    snd_output_mode = SND_NONE;
    EXPECT_EQ(snd_select_output(), 0);
    EXPECT_EQ(snd_output_mode, SND_SDL_44100);
    EXPECT_STREQ(device_error, "SDL audio error");
    EXPECT_TRUE(nothing_installed());

    // Other tests load this same song successfully, so the 0 below comes from the absent output
    // and not from the image.
    auto& image = test_support::keep_alive(test_songs::looping_song());
    EXPECT_EQ(snd_load_module(image.data(), image.size()), 0);
    EXPECT_EQ(snd_set_volume(1.0), 0);
    snd_stop();
}

TEST_F(SdlAudioTest, RegistryGivesIdsUpTo1024AndRefillsAfterSelect) {
    // The registry is global and keeps what earlier tests left in it; both counters must start
    // afresh for the ids to begin at 1.
    snd_registry_count = 0;
    snd_registry_next_id = 1;
    int items[3] = {};
    EXPECT_EQ(snd_register(&items[0]), 1);
    EXPECT_EQ(snd_register(&items[1]), 2);
    EXPECT_EQ(snd_register(&items[2]), 3);
    // The same item registered again gets a new id each time; duplicates are not merged. This
    // fills all 1024 entries.
    for (int32_t id = 4; id <= 1024; ++id) ASSERT_EQ(snd_register(&items[0]), id);
    // A full registry answers 0 and uses up no id: the next successful call, after the select,
    // gets 1025.
    EXPECT_EQ(snd_register(&items[0]), 0);
    EXPECT_EQ(snd_registry_count, 1024);
    EXPECT_EQ(snd_registry[1].id, 2);
    EXPECT_EQ(snd_registry[1].item, &items[1]);

    feed_stdin("0");
    ASSERT_EQ(snd_select_output(), 1);
    // Selecting an output empties the entries but does not restart the ids, so id 1025 lands in
    // entry 0.
    EXPECT_EQ(snd_registry_count, 0);
    EXPECT_EQ(snd_register(&items[2]), 1025);
    EXPECT_EQ(snd_registry[0].id, 1025);
    EXPECT_EQ(snd_registry[0].item, &items[2]);
}

TEST(ElapsedTicks, WholeTicksSinceStart) {
    snd_ms_per_tick = 20;
    const uint32_t now = SDL_GetTicks();
    // 1000 ms at 20 ms a tick is 50 ticks, and stays 50 while fewer than 20 ms pass between
    // reading now and the call.
    snd_start_ms = now - 1000;
    EXPECT_EQ(snd_elapsed_ticks(), 50u);
    // 1019 / 20 is still 50, but one more millisecond on the clock makes it 51, hence the two
    // bounds.
    snd_start_ms = now - 1019;
    EXPECT_GE(snd_elapsed_ticks(), 50u);
    EXPECT_LE(snd_elapsed_ticks(), 51u);
}

}  // namespace
