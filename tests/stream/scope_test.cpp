// The scope hand-over as the audio callback drives it: the published view is
// a stable copy of what was mixed, a held copy outlasts any number of
// callbacks, and the copy is never longer than one buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "mixer/voice_bank.h"
#include "stream/output_modes.h"
#include "stream/schedule.h"
#include "stream/scope.h"

namespace {

TEST(Scope, PublishesAStableCopyThatAlternates) {
    voice_bank_install();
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

TEST(Scope, AHeldCopyOutlastsAnyNumberOfCallbacks) {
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

TEST(Scope, LongerThanOneBufferIsCutToTheCopy) {
    snd_output_mode = 99;
    std::vector<uint8_t> stream(10000, 7);
    snd_audio_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
    EXPECT_EQ(snd_scope_bytes.load(), 4096);
}

}  // namespace
