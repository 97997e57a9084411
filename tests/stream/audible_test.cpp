// The audible moment: which position and which samples a frame at a given
// time gets from the buffers the audio thread published. The buffers here are
// published by hand, as the callback does, so the timing is the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "stream/audible.h"

namespace {

constexpr int32_t RATE = 44100;
constexpr int32_t N = 2048;  // samples per buffer
constexpr int32_t S = 882;   // samples per tick
constexpr int64_t us(int64_t samples) { return samples * 1000000 / RATE; }

// Samples numbered from the first buffer: sample k holds k's low 16 bits,
// high byte first, so the scope copy shows where it starts.
std::vector<uint8_t> numbered(int64_t first) {
    std::vector<uint8_t> bytes(2 * N);
    for (int32_t i = 0; i < N; ++i) {
        const auto k = static_cast<uint16_t>(first + i);
        bytes[2 * i] = static_cast<uint8_t>(k >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(k & 0xFF);
    }
    return bytes;
}

int64_t first_sample_of(const SndAudible& heard) { return (heard.scope[0] << 8) | heard.scope[1]; }

// Publishes buffers as the callback does, with a tick every S samples whose
// position is its tick number; returns when the last buffer was called.
int64_t publish(int buffers) {
    int64_t called = 0;
    int64_t tick = 0;
    for (int b = 0; b < buffers; ++b) {
        called = snd_now_us();
        snd_audible_begin_buffer();
        for (int64_t start = tick * S - int64_t{b} * N; start < N; start += S, ++tick) {
            snd_audible_tick(static_cast<int32_t>(start), static_cast<int32_t>(tick));
        }
        snd_audible_end_buffer(numbered(int64_t{b} * N).data(), N, 2);
    }
    return called;
}

TEST(Audible, NothingPublishedMeansNoAnswer) {
    snd_audible_reset(RATE);
    SndAudible heard{};
    EXPECT_EQ(snd_audible(snd_now_us(), &heard), 0);
}

TEST(Audible, LatencyIsWhatTheDriverQueuesPlusTheVariable) {
    struct Case {
        const char* driver;
        const char* variable;  // null: unset
        int64_t latency_us;
    };
    const int64_t buffer_us = int64_t{N} * 1000000 / RATE;
    const Case cases[] = {
        {nullptr, nullptr, buffer_us},
        {"alsa", nullptr, buffer_us},
        {"pulseaudio", nullptr, int64_t{N} * 3 * 1000000 / (4 * RATE)},
        {"wasapi", nullptr, int64_t{N} * 1000000 / (2 * RATE)},
        {"alsa", "120", buffer_us + 120000},
        {"pulseaudio", "-20", int64_t{N} * 3 * 1000000 / (4 * RATE) - 20000},
    };
    for (const Case& c : cases) {
        if (c.variable != nullptr) {
            setenv("GLIMMERFALL_AUDIO_LATENCY_MS", c.variable, 1);
        } else {
            unsetenv("GLIMMERFALL_AUDIO_LATENCY_MS");
        }
        snd_audible_reset(RATE);
        snd_audible_estimate(N, c.driver);
        EXPECT_EQ(snd_audible_latency_us, c.latency_us)
            << (c.driver ? c.driver : "no driver") << ", " << (c.variable ? c.variable : "unset");
    }
    unsetenv("GLIMMERFALL_AUDIO_LATENCY_MS");
}

// A frame at the latest buffer's call plus the latency hears that buffer's
// first sample; earlier frames hear the buffers before it, later ones go on
// into it, and nothing goes past what was mixed or before what is kept.
TEST(Audible, TheFrameGetsThePositionAndSamplesHeardAtItsTime) {
    unsetenv("GLIMMERFALL_AUDIO_LATENCY_MS");
    snd_audible_reset(RATE);
    const int64_t called = publish(4);  // samples 0 to 8191; the last buffer starts at 6144
    const int64_t heard_first = called + snd_audible_latency_us;
    struct Case {
        const char* what;
        int64_t at_us;
        int64_t sample;  // about this sample is heard
    };
    const Case cases[] = {
        {"the latest buffer's first sample", heard_first, 3 * N},
        {"one tick and a bit before it", heard_first - us(S + 100), 3 * N - S - 100},
        {"two buffers before it", heard_first - us(2 * N), N},
        {"far before anything kept", heard_first - 10 * 1000000, 0},
        {"later than anything mixed", heard_first + 10 * 1000000, 3 * N},
    };
    for (const Case& c : cases) {
        SndAudible heard{};
        ASSERT_EQ(snd_audible(c.at_us, &heard), 1) << c.what;
        EXPECT_EQ(heard.scope_bytes, 2 * N) << c.what;
        // The test's clock readings bracket the callback's within a few samples.
        EXPECT_LE(std::abs(first_sample_of(heard) - c.sample), 8) << c.what << ": " << first_sample_of(heard);
        EXPECT_EQ(heard.position, first_sample_of(heard) / S) << c.what;
    }
}

// Buffers of any length, at either sample size: the record keeps four
// samples a word, so a buffer that starts or ends inside a word shares it with
// its neighbour. Every sample comes back as it was mixed, at the newest end
// and at the oldest.
TEST(Audible, BuffersOfAnyLengthAreRecordedSampleForSample) {
    for (const int32_t bytes_per_sample : {2, 1}) {
        snd_audible_reset(RATE);
        std::vector<uint8_t> all;
        for (const int32_t samples : {5, 2, 2048}) {
            std::vector<uint8_t> buffer(static_cast<size_t>(samples * bytes_per_sample));
            for (uint8_t& byte : buffer)
                byte = static_cast<uint8_t>(all.size() + (&byte - buffer.data()) * 7 + 1);
            all.insert(all.end(), buffer.begin(), buffer.end());
            snd_audible_begin_buffer();
            snd_audible_end_buffer(buffer.data(), samples, bytes_per_sample);
        }
        const size_t scope = 2048 * static_cast<size_t>(bytes_per_sample);
        SndAudible heard{};
        ASSERT_EQ(snd_audible(snd_now_us() + 10 * 1000000, &heard), 1);
        ASSERT_EQ(heard.scope_bytes, static_cast<int32_t>(scope));
        EXPECT_TRUE(std::equal(heard.scope, heard.scope + scope, all.end() - static_cast<long>(scope)))
            << bytes_per_sample << " bytes a sample, newest";
        ASSERT_EQ(snd_audible(snd_now_us() - 10 * 1000000, &heard), 1);
        EXPECT_TRUE(std::equal(heard.scope, heard.scope + scope, all.begin()))
            << bytes_per_sample << " bytes a sample, oldest";
    }
}

}  // namespace
