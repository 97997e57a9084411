// The tick schedule inside snd_audio_callback: every tick owns exactly
// rate / 50 samples, an unfinished tick is carried into the next buffer, and
// the published scope view is a stable copy of what was mixed.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "replayer/player.h"
#include "sound/device.h"
#include "sound/front.h"
#include "tests/sound/test_songs.h"

namespace {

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

class FrontSchedule : public ::testing::TestWithParam<ScheduleCase> {
protected:
    void SetUp() override {
        device_install();
        snd_output_mode = GetParam().mode;
        snd_ticks_per_second = 50;
        snd_carry = 0;
        snd_tick_observer.store(count_tick);
    }
    void TearDown() override { snd_tick_observer.store(nullptr); }
};

TEST_P(FrontSchedule, TicksPerCallbackAndCarry) {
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
    Rates, FrontSchedule,
    ::testing::Values(ScheduleCase{SND_SDL_44100, 2, {3, 2, 2, 3, 2, 2}, {598, 314, 30, 628, 344, 60}},
                      ScheduleCase{SND_SDL_22050, 1, {5, 5, 4, 5}, {157, 314, 30, 187}}),
    [](const auto& test) { return test.param.mode == SND_SDL_44100 ? "at44100" : "at22050"; });

// A tick whose samples span two callbacks sounds exactly like one mixed in a
// single piece: the stream is the same as mixing tick by tick by hand.
TEST(FrontScheduleMix, StreamEqualsTickByTickMixing) {
    auto& image = test_songs::keep_alive(test_songs::looping_song());
    auto& copy = test_songs::keep_alive(image);
    device_install();
    device_reset(44100);
    snd_output_mode = SND_SDL_44100;
    snd_ticks_per_second = 50;
    snd_carry = 0;
    ASSERT_EQ(snd_load_module(image.data(), image.size()), 1);

    std::vector<uint8_t> by_callbacks(6 * 4096);
    for (int i = 0; i < 6; ++i) snd_audio_callback(nullptr, &by_callbacks[static_cast<size_t>(i) * 4096], 4096);

    device_reset(44100);
    ASSERT_EQ(snd_load_module(copy.data(), copy.size()), 1);
    std::vector<uint8_t> by_ticks(by_callbacks.size() + 2 * 882);
    for (size_t at = 0; at + 2 * 882 <= by_ticks.size(); at += 2 * 882) {
        pt_playtick();
        mix_mono(&by_ticks[at], 882, 1);
    }
    by_ticks.resize(by_callbacks.size());
    EXPECT_EQ(by_callbacks, by_ticks);
    // Something was heard, or the comparison proves nothing.
    EXPECT_NE(std::count(by_callbacks.begin(), by_callbacks.end(), 0), static_cast<long>(by_callbacks.size()));
}

TEST(FrontScope, PublishesAStableCopyThatAlternates) {
    device_install();
    snd_output_mode = SND_SDL_44100;
    snd_ticks_per_second = 50;
    std::vector<uint8_t> stream(4096);
    std::array<const uint8_t*, 3> published{};
    for (auto& p : published) {
        snd_audio_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
        p = snd_scope_buffer.load();
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p, stream.data()) << "the scope must not point at the buffer SDL refills";
        EXPECT_EQ(snd_scope_bytes.load(), 4096);
        EXPECT_EQ(std::memcmp(p, stream.data(), stream.size()), 0);
    }
    EXPECT_NE(published[0], published[1]);
    EXPECT_EQ(published[0], published[2]);

    // What the main thread holds stays as it was while the next buffer is written.
    std::vector<uint8_t> held(published[2], published[2] + 4096);
    std::memset(stream.data(), 0x5A, stream.size());
    snd_output_mode = 99;  // mixes nothing: the stream is published as it is
    snd_audio_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
    EXPECT_EQ(std::memcmp(published[2], held.data(), held.size()), 0);
    EXPECT_EQ(snd_scope_buffer.load()[0], 0x5A);
}

TEST(FrontScope, AHeldCopyOutlastsAnyNumberOfCallbacks) {
    snd_output_mode = 99;  // mixes nothing: each stream is published as it is
    std::vector<uint8_t> stream(4096, 1);
    snd_audio_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
    const uint8_t* held = snd_scope_hold();
    ASSERT_EQ(held, snd_scope_buffer.load());
    for (uint8_t fill = 2; fill < 8; ++fill) {  // a frame slower than six buffers
        std::memset(stream.data(), fill, stream.size());
        snd_audio_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
        EXPECT_NE(snd_scope_buffer.load(), held);
        EXPECT_EQ(snd_scope_buffer.load()[0], fill);
        EXPECT_EQ(std::count(held, held + 4096, 1), 4096) << "the held copy was rewritten";
    }
    snd_scope_let_go();
    // Let go, the copy is free again: the next callbacks use it once more.
    bool reused = false;
    for (int i = 0; i < 3; ++i) {
        snd_audio_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
        reused = reused || snd_scope_buffer.load() == held;
    }
    EXPECT_TRUE(reused);
}

TEST(FrontScope, LongerThanOneBufferIsCutToTheCopy) {
    snd_output_mode = 99;
    std::vector<uint8_t> stream(10000, 7);
    snd_audio_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
    EXPECT_EQ(snd_scope_bytes.load(), 4096);
}

}  // namespace
