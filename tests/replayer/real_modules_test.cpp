// Real modules written outside this project (Debian's tecnoballz-data): each
// loads and plays 30000 ticks through the real mixer, 882 samples of 44100 Hz
// after every tick, as the sound front schedules them. Run under the sanitizer
// build this shows that nothing reads outside an image or a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mixer/mixer.h"
#include "mixer/voice_bank.h"
#include "replayer/module.h"
#include "replayer/player.h"
#include "tests/support/files.h"

namespace {

constexpr int kTicks = 30000;
constexpr int kRate = 44100;
// 44100 / 50 = 882 samples make one tick at 50 ticks a second, so 30000 ticks are ten minutes of
// sound.
constexpr int kSamplesPerTick = 882;
constexpr int kFetchSkipped = 77;  // scripts/fetch-real-modules.sh: could not fetch

const std::string kCache = std::string(GLIM_BUILD_DIR) + "/real-modules";

struct RealModule {
    const char* file;
    bool accepted;
};

void PrintTo(const RealModule& m, std::ostream* os) { *os << m.file; }

class RealModuleTest : public ::testing::TestWithParam<RealModule> {
protected:
    // Runs once before the first case, so the script is started one time for all the modules.
    static void SetUpTestSuite() {
        const std::string command =
            "bash '" GLIM_SOURCE_DIR "/scripts/fetch-real-modules.sh' '" + kCache + "'";
        const int status = std::system(command.c_str());
        // system() returns a wait status and not the exit code. A script ended by a signal counts
        // as -1, which fails the cases instead of skipping them.
        fetch_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static int fetch_status_;
};

int RealModuleTest::fetch_status_ = -1;

using test_support::read_file;

TEST_P(RealModuleTest, LoadsAndPlays) {
    // Only the script's code for a failed download skips the case; any other nonzero status fails
    // on the next line.
    if (fetch_status_ == kFetchSkipped) GTEST_SKIP() << "the real modules could not be fetched";
    ASSERT_EQ(fetch_status_, 0);
    const RealModule& m = GetParam();
    std::vector<uint8_t> image = read_file(kCache + "/" + m.file);
    ASSERT_FALSE(image.empty()) << m.file;
    // Exactly the file's bytes: ASan sees any read past the end of the image.
    const size_t size = image.size();

    voice_bank_reset(kRate);
    voice_bank_install();
    // These globals outlive a test, so each module is set to begin at row 0 of entry 0 and not
    // where the one before it stopped.
    pt_position = 0;
    pt_row = 0;
    const int loaded = pt_takemod(image.data(), size);
    // The refused file is expected to fail on its tag, so there is nothing to play and the case
    // ends here.
    if (!m.accepted) {
        EXPECT_EQ(loaded, 0);
        EXPECT_STREQ(pt_error, "pt_takemod error: unknown module type!");
        return;
    }
    ASSERT_EQ(loaded, 1) << pt_error;
    pt_init();
    ASSERT_NE(pt_row_cells.load(), nullptr);

    std::vector<uint8_t> out(2 * kSamplesPerTick);
    long loud = 0;
    int highest_position = 0;
    for (int t = 0; t < kTicks; ++t) {
        pt_playtick();
        mix_mono(out.data(), kSamplesPerTick, 1);
        // A sample takes two bytes and counts as loud if either of them is nonzero.
        for (size_t i = 0; i < out.size(); i += 2) loud += (out[i] | out[i + 1]) != 0;
        highest_position = std::max(highest_position, pt_position.load());
        // Between ticks the row may be -1 as well as 0 to 63, the rows of a pattern.
        ASSERT_GE(pt_row.load(), -1);
        ASSERT_LE(pt_row.load(), 63);
    }
    // More than a tenth of the output, 30000 x 882 / 10 = 2646000 samples, must be nonzero, so a
    // song that loads but plays almost nothing fails.
    EXPECT_GT(loud, kTicks * kSamplesPerTick / 10) << "the song should be audible";
    std::printf("%s: tag %s, %d channels, %d entries, restart %d, patterns 0-%d, reached entry %d\n", m.file,
                pt_module.tag.data(), pt_channel_count.load(), pt_module.song_length, pt_module.restart,
                pt_module.highest_pattern, highest_position);
}

INSTANTIATE_TEST_SUITE_P(
    Tecnoballz, RealModuleTest,
    ::testing::Values(RealModule{"area1-game.mod", true}, RealModule{"area1-game2.mod", false},
                      RealModule{"area2-game.mod", true}, RealModule{"area3-game.mod", true},
                      RealModule{"area4-game.mod", true}, RealModule{"area5-game.mod", true},
                      RealModule{"fridge-in-space_from_reg-zbb.mod", true},
                      RealModule{"gardien-go.mod", true}, RealModule{"high-score.mod", true},
                      RealModule{"in-game-music-1_reg.mod", true}, RealModule{"mon-lapin_reg-zbb.mod", true},
                      RealModule{"over-theme.mod", true}, RealModule{"tecno-winn.mod", true},
                      RealModule{"tecnoballz.mod", true}, RealModule{"termigator_reg-zbb.mod", true}),
    [](const auto& test) {
        std::string name;
        // The name ends at the first dot, and characters such as '-' turn into '_': area1-game.mod
        // gives area1_game. Files that differ only in such characters would clash.
        for (const char* c = test.param.file; *c != '.'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

}  // namespace
