// The audible moment: the audio thread's record of where each buffer's ticks
// begin and what it mixed, and the frame loop's question of what is heard now.
#include "stream/audible.h"

#include "stream/output_modes.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>

int64_t snd_audible_latency_us = 0;

namespace {

constexpr int64_t HISTORY_SAMPLES = 262144;  // 5.9 s at 44100 Hz: the reader goes half of it back
constexpr int64_t SAMPLES_PER_WORD = 4;      // 16 bits each: few atomic operations a copy
constexpr int64_t HISTORY_WORDS = HISTORY_SAMPLES / SAMPLES_PER_WORD;
constexpr uint64_t TICK_MARKS = 256;  // 5.1 s of ticks at 50 a second
constexpr int64_t US_PER_SECOND = 1000000;
constexpr const char* LATENCY_VARIABLE = "GLIMMERFALL_AUDIO_LATENCY_MS";

// How much of a buffer plays between a callback's start and its first sample
// being heard, in quarters of a buffer, by the SDL audio driver's name. SDL's
// PulseAudio stream (what PipeWire's PulseAudio server gets too) asks for one
// buffer's latency in all, which the server splits in four: a quarter for its
// sink's own queue and three for the stream's, refilled whenever a quarter
// has played; so when a callback starts about two quarters are queued in the
// stream and one in the sink, three quarters of a buffer before its first
// sample is heard.
// SDL's Windows output, "wasapi", plays a period (10 ms) at a time from the
// buffers the callback fills, and asks for the next buffer when the one before
// has run out but for less than a period: what is still to be heard then is
// the device's own queue of a period or two, about half a buffer.
// Other drivers are taken to queue a whole buffer before the one being filled.
struct DriverLatency {
    const char* driver;
    int64_t quarters;
};
constexpr DriverLatency DRIVER_LATENCY[] = {{"pulseaudio", 3}, {"wasapi", 2}};
constexpr int64_t OTHER_DRIVER_QUARTERS = 4;

int64_t quarters_for(const char* driver) {
    for (const DriverLatency& d : DRIVER_LATENCY) {
        if (driver != nullptr && std::strcmp(driver, d.driver) == 0) return d.quarters;
    }
    return OTHER_DRIVER_QUARTERS;
}

// Written by the audio thread only. Every value is an atomic: a reader may
// copy while the writer is at it, and then finds out from the counters.
// The mixed samples as a ring, four to a word, by sample number.
std::array<std::atomic<uint64_t>, HISTORY_WORDS> history{};

struct TickMark {
    std::atomic<uint64_t> sample{0};  // the tick's first sample, counted from the first buffer
    std::atomic<int32_t> position{0};
};
std::array<TickMark, TICK_MARKS> tick_marks{};
std::atomic<uint64_t> ticks_marked{0};

// The latest buffer, under a sequence count: odd while it is being written.
std::atomic<uint32_t> buffer_sequence{0};
std::atomic<int64_t> buffer_called_us{-1};
std::atomic<uint64_t> buffer_first_sample{0};
std::atomic<int32_t> buffer_samples{0};
std::atomic<int32_t> buffer_bytes_per_sample{0};

// The audio thread's own running count and the word it is filling; reset
// before playback starts.
uint64_t samples_mixed = 0;
uint64_t filling = 0;
int64_t called_us = 0;
int32_t audible_rate = 44100;

struct Buffer {
    int64_t called_us;
    uint64_t first_sample;
    int32_t samples;
    int32_t bytes_per_sample;
};

Buffer latest_buffer() {
    for (;;) {
        const uint32_t before = buffer_sequence.load(std::memory_order_acquire);
        const Buffer b{buffer_called_us.load(std::memory_order_relaxed),
                       buffer_first_sample.load(std::memory_order_relaxed),
                       buffer_samples.load(std::memory_order_relaxed),
                       buffer_bytes_per_sample.load(std::memory_order_relaxed)};
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1u) == 0 && buffer_sequence.load(std::memory_order_relaxed) == before) return b;
    }
}

// The position of the last tick that began at or before `sample`; the oldest
// one kept when all begin later.
int32_t position_at(uint64_t sample) {
    const uint64_t count = ticks_marked.load(std::memory_order_acquire);
    const uint64_t oldest = count > TICK_MARKS / 2 ? count - TICK_MARKS / 2 : 0;  // far from the writer
    int32_t position = tick_marks[oldest % TICK_MARKS].position.load(std::memory_order_relaxed);
    for (uint64_t i = count; i > oldest; --i) {
        const TickMark& mark = tick_marks[(i - 1) % TICK_MARKS];
        if (mark.sample.load(std::memory_order_relaxed) <= sample) {
            return mark.position.load(std::memory_order_relaxed);
        }
    }
    return position;
}

// One sample as the history holds it: its 16-bit value (high byte first in a
// 16-bit stream), or its byte.
inline uint64_t sample_value(const uint8_t* at, int32_t bytes_per_sample) {
    return bytes_per_sample == 2 ? uint64_t{at[0]} << 8 | at[1] : at[0];
}

// Sample i of the buffer into the word being filled, which is stored when it
// is full or the buffer ends, so a reader finds every sample mixed so far.
void record_one(const uint8_t* stream, int32_t i, int32_t samples, int32_t bytes_per_sample) {
    const uint64_t sample = samples_mixed + static_cast<uint64_t>(i);
    const uint64_t lane = sample % SAMPLES_PER_WORD;
    const uint64_t value = sample_value(stream + i * bytes_per_sample, bytes_per_sample);
    filling = (lane == 0 ? 0 : filling) | value << (16 * lane);
    if (lane == SAMPLES_PER_WORD - 1 || i == samples - 1) {
        history[(sample / SAMPLES_PER_WORD) % HISTORY_WORDS].store(filling, std::memory_order_relaxed);
    }
}

}  // namespace

int64_t snd_now_us() {
    // CLOCK_MONOTONIC is what std::chrono::steady_clock reads; asked directly,
    // it keeps libstdc++ out of a file render (tools/modrender/modrender.cpp).
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * US_PER_SECOND + now.tv_nsec / 1000;
}

void snd_audible_reset(int32_t rate) {
    audible_rate = rate;
    samples_mixed = 0;
    filling = 0;
    ticks_marked.store(0, std::memory_order_relaxed);
    buffer_called_us.store(-1, std::memory_order_relaxed);
    snd_audible_estimate(SND_BUFFER_SAMPLES, nullptr);
}

void snd_audible_estimate(int32_t buffer_length, const char* driver) {
    // mend: an environment variable of the demo's own, the one exception: the
    // sound card's and the server's share of the delay is not known from here.
    int64_t extra_ms = 0;
    if (const char* text = std::getenv(LATENCY_VARIABLE)) extra_ms = std::strtol(text, nullptr, 10);
    snd_audible_latency_us =
        quarters_for(driver) * buffer_length * US_PER_SECOND / (4 * int64_t{audible_rate}) + extra_ms * 1000;
}

void snd_audible_begin_buffer() { called_us = snd_now_us(); }

void snd_audible_tick(int32_t sample_in_buffer, int32_t position) {
    const uint64_t count = ticks_marked.load(std::memory_order_relaxed);
    TickMark& mark = tick_marks[count % TICK_MARKS];
    mark.sample.store(samples_mixed + static_cast<uint64_t>(sample_in_buffer), std::memory_order_relaxed);
    mark.position.store(position, std::memory_order_relaxed);
    ticks_marked.store(count + 1, std::memory_order_release);
}

void snd_audible_end_buffer(const uint8_t* stream, int32_t samples, int32_t bytes_per_sample) {
    // Sample by sample only where a word is shared with the buffer before
    // (the head) or after (the tail); in between four samples a word, each
    // word built whole and stored once.
    int32_t i = 0;
    for (; i < samples && (samples_mixed + static_cast<uint64_t>(i)) % SAMPLES_PER_WORD != 0; ++i) {
        record_one(stream, i, samples, bytes_per_sample);
    }
    for (; i + SAMPLES_PER_WORD <= samples; i += SAMPLES_PER_WORD) {
        uint64_t word = 0;
        for (int64_t lane = 0; lane < SAMPLES_PER_WORD; ++lane) {
            word |= sample_value(stream + (i + lane) * bytes_per_sample, bytes_per_sample) << (16 * lane);
        }
        history[((samples_mixed + static_cast<uint64_t>(i)) / SAMPLES_PER_WORD) % HISTORY_WORDS].store(
            word, std::memory_order_relaxed);
    }
    for (; i < samples; ++i) record_one(stream, i, samples, bytes_per_sample);

    const uint32_t sequence = buffer_sequence.load(std::memory_order_relaxed);
    buffer_sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    buffer_called_us.store(called_us, std::memory_order_relaxed);
    buffer_first_sample.store(samples_mixed, std::memory_order_relaxed);
    buffer_samples.store(samples, std::memory_order_relaxed);
    buffer_bytes_per_sample.store(bytes_per_sample, std::memory_order_relaxed);
    buffer_sequence.store(sequence + 2, std::memory_order_release);
    samples_mixed += static_cast<uint64_t>(samples);
}

int32_t snd_audible(int64_t now_us, SndAudible* out) {
    const Buffer b = latest_buffer();
    if (b.called_us < 0 || b.bytes_per_sample <= 0) return 0;
    // The latest buffer's first sample is heard at its call plus the latency;
    // count samples from there, back into earlier buffers or on into this one.
    const int64_t since_heard_us = now_us - b.called_us - snd_audible_latency_us;
    int64_t heard = static_cast<int64_t>(b.first_sample) + since_heard_us * audible_rate / US_PER_SECOND;
    const int32_t scope_bytes = b.samples * b.bytes_per_sample < SND_AUDIBLE_SCOPE_BYTES
                                    ? b.samples * b.bytes_per_sample
                                    : SND_AUDIBLE_SCOPE_BYTES;
    const int64_t scope_samples = scope_bytes / b.bytes_per_sample;
    const int64_t newest = static_cast<int64_t>(b.first_sample) + b.samples - scope_samples;
    const int64_t oldest = newest - HISTORY_SAMPLES / 2;  // half the ring: far from the writer
    if (heard > newest) heard = newest;
    if (heard < oldest) heard = oldest;
    if (heard < 0) heard = 0;
    out->position = position_at(static_cast<uint64_t>(heard));
    uint64_t word = 0;
    for (int64_t i = 0; i < scope_samples; ++i) {
        const auto sample = static_cast<uint64_t>(heard + i);
        const uint64_t lane = sample % SAMPLES_PER_WORD;
        if (i == 0 || lane == 0) {
            word = history[(sample / SAMPLES_PER_WORD) % HISTORY_WORDS].load(std::memory_order_relaxed);
        }
        const auto value = static_cast<uint16_t>(word >> (16 * lane));
        if (b.bytes_per_sample == 2) {
            out->scope[2 * i] = static_cast<uint8_t>(value >> 8);
            out->scope[2 * i + 1] = static_cast<uint8_t>(value & 0xFF);
        } else {
            out->scope[i] = static_cast<uint8_t>(value);
        }
    }
    out->scope_bytes = scope_bytes;
    return 1;
}
