// Where a frame's position and oscilloscope samples come from, by source: a
// virtual run's frame, the stream's latest, or what is heard now, and the
// latest until any audio is published.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stream/audible.h"
#include "stream/frame_sound.h"
#include "stream/front.h"
#include "stream/output.h"
#include "stream/query.h"
#include "stream/schedule.h"
#include "stream/scope.h"
#include "stream/virtual_run.h"
#include "tests/stream/test_songs.h"
#include "tests/stream/wav_test_files.h"

namespace {

TEST(FrameSound, EachSourceGivesItsOwnPositionAndSamples) {
    snd_audible_reset(SND_AUDIBLE_DEFAULT_RATE);
    snd_scope_buffer.store(nullptr);
    snd_scope_bytes.store(0);
    for (const FrameSource source : {FrameSource::LIVE, FrameSource::HEARD}) {
        const FrameSound before = snd_frame_sound_take(source);
        EXPECT_EQ(before.position, snd_position()) << "nothing published yet";
        EXPECT_EQ(before.scope, nullptr);
        snd_frame_sound_release();
    }

    // A virtual run: its frames show the last buffer its WAV output mixed,
    // high byte first, and publish nothing for the live sources.
    const std::string wav = ::testing::TempDir() + "glim_frame_sound.wav";
    virtual_run_prepare(FrameRate{60}, wav.c_str());
    snd_carry = 0;
    ASSERT_EQ(virtual_run_select_output(), 1) << device_error;
    auto& image = test_support::keep_alive(test_songs::looping_song());
    ASSERT_EQ(snd_load_module(image.data(), image.size()), 1);
    snd_start(50);
    // A frame whose buffers the stream has mixed on into the next row.
    VirtualFrame frame{};
    for (int64_t k = 0; k < 600 && (k == 0 || snd_position() == frame.position); ++k)
        ASSERT_TRUE(virtual_run_frame(k, &frame));
    ASSERT_NE(snd_position(), frame.position);

    const FrameSound virtual_sound = snd_frame_sound_take(FrameSource::VIRTUAL);
    EXPECT_EQ(virtual_sound.position, frame.position);
    ASSERT_EQ(virtual_sound.scope_bytes, 4096);
    const std::vector<uint8_t> drawn(virtual_sound.scope, virtual_sound.scope + 4096);
    snd_frame_sound_release();
    for (const FrameSource source : {FrameSource::LIVE, FrameSource::HEARD}) {
        const FrameSound live = snd_frame_sound_take(source);
        EXPECT_EQ(live.position, snd_position());
        EXPECT_EQ(live.scope, nullptr) << "a file output publishes no buffer and records nothing heard";
        snd_frame_sound_release();
    }
    snd_stop();
    // The buffer drawn is the file's last 4096 bytes, each sample's two bytes
    // the other way round.
    const auto file = wav_test::read_file(wav);
    ASSERT_GE(file.size(), 44u + 4096u);
    for (size_t i = 0; i < 4096; i += 2) {
        ASSERT_EQ(drawn[i], file[file.size() - 4096 + i + 1]) << i;
        ASSERT_EQ(drawn[i + 1], file[file.size() - 4096 + i]) << i;
    }
    std::remove(wav.c_str());

    // A live output's callback: the latest buffer for LIVE; for HEARD, what
    // the heard-position record gives. A latency far below nothing: every
    // frame hears the newest samples, so two questions a moment apart agree.
    setenv("GLIMMERFALL_AUDIO_LATENCY_MS", "-60000", 1);
    snd_audible_reset(SND_AUDIBLE_DEFAULT_RATE);
    unsetenv("GLIMMERFALL_AUDIO_LATENCY_MS");
    std::vector<uint8_t> stream(4096);
    for (int i = 0; i < 3; ++i) snd_audio_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
    const FrameSound live = snd_frame_sound_take(FrameSource::LIVE);
    EXPECT_EQ(live.position, snd_position());
    ASSERT_EQ(live.scope_bytes, 4096);
    EXPECT_EQ(std::memcmp(live.scope, stream.data(), stream.size()), 0);
    snd_frame_sound_release();
    static SndAudible record;
    ASSERT_EQ(snd_audible(snd_now_us(), &record), 1) << "the live callback records what is heard";
    const FrameSound heard = snd_frame_sound_take(FrameSource::HEARD);
    EXPECT_EQ(heard.position, record.position);
    ASSERT_EQ(heard.scope_bytes, record.scope_bytes);
    EXPECT_EQ(std::memcmp(heard.scope, record.scope, static_cast<size_t>(record.scope_bytes)), 0);
    snd_frame_sound_release();
}

}  // namespace
