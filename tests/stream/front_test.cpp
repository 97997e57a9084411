// The front proper: a refused module, and the master volume through the
// installed operation.
#include <gtest/gtest.h>

#include <vector>

#include "mixer/voice_bank.h"
#include "replayer/player.h"
#include "stream/front.h"
#include "stream/schedule.h"
#include "tests/stream/test_songs.h"

namespace {

using test_support::keep_alive;

TEST(FrontLoad, RefusedModuleLeavesPositionZero) {
    voice_bank_install();
    auto& image = keep_alive(test_songs::song_tagged("XXXX"));
    EXPECT_EQ(snd_load_module(image.data(), image.size()), 0);
    EXPECT_EQ(pt_position.load(), 0);
    EXPECT_EQ(pt_row.load(), 0);
    snd_tick();  // the front may go on ticking after a refused load
}

TEST(FrontVolume, ScalesBy63AndTheBankLimits) {
    voice_bank_install();
    struct Case {
        double volume;
        int32_t stored;
    };
    for (const Case& c : std::vector<Case>{{1.0, 63}, {5.0, 252}, {0.5, 31}, {0.0, 0}}) {
        EXPECT_EQ(snd_set_volume(c.volume), c.stored) << c.volume;
        EXPECT_EQ(voice_bank.master_volume, c.stored) << c.volume;
    }
}

}  // namespace
