// The replayer's tick and the whole audio callback, on the busy 32-channel song
// (bench/busy_song.h): every channel plays a looping sample with an effect.
//
//   pt_playtick/first  a row's first tick: a note, sample and effect on all 32
//                      channels (the row advances on every call)
//   pt_playtick/later  one of ticks 1..5 of a row, cycling: the effects' work
//   pt_playtick/row    the six ticks of a row as they come; per tick
//   snd_audio_callback one 2048-sample buffer at 44100 Hz, 16-bit: two or
//                      three ticks and their mixing; `pct_of_buffer` is the time
//                      taken as a percentage of the 46.4 ms the buffer plays for
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/busy_song.h"
#include "mixer/voice_bank.h"
#include "replayer/player.h"
#include "stream/front.h"
#include "stream/schedule.h"

namespace {

constexpr int32_t RATE = 44100;
constexpr int32_t BUFFER_SAMPLES = 2048;
constexpr double BUFFER_SECONDS = static_cast<double>(BUFFER_SAMPLES) / RATE;  // 46.4 ms

double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

int32_t audible_voices() {
    int32_t n = 0;
    for (int32_t v = 0; v < voice_bank.voice_count; ++v) {
        const Voice& voice = voice_bank.mix_voices[v];
        if (voice.length != 0 && voice.volume != 0) ++n;
    }
    return n;
}

void BM_pt_playtick_first(benchmark::State& state) {
    busy_song_load_replayer();
    for (auto _ : state) {
        // The next call starts a new row.
        pt_tick.store(pt_speed - 1, std::memory_order_relaxed);
        pt_playtick();
        benchmark::ClobberMemory();
    }
    state.counters["channels"] = pt_channel_count.load();
}
BENCHMARK(BM_pt_playtick_first)->Name("pt_playtick/first")->ComputeStatistics("min", minimum);

void BM_pt_playtick_later(benchmark::State& state) {
    busy_song_load_replayer();
    pt_playtick();  // row 0, first tick
    pt_playtick();  // row 1 (the one after the glissando switch), first tick
    pt_tick.store(pt_speed - 1, std::memory_order_relaxed);
    pt_playtick();
    int32_t tick = 0;
    for (auto _ : state) {
        // Ticks 1 .. speed-1 of the same row, over and over.
        pt_tick.store(tick, std::memory_order_relaxed);
        pt_playtick();
        tick = tick + 1 < pt_speed - 1 ? tick + 1 : 0;
        benchmark::ClobberMemory();
    }
    state.counters["channels"] = pt_channel_count.load();
}
BENCHMARK(BM_pt_playtick_later)->Name("pt_playtick/later")->ComputeStatistics("min", minimum);

void BM_pt_playtick_row(benchmark::State& state) {
    busy_song_load_replayer();
    for (auto _ : state) {
        for (int32_t t = 0; t < pt_speed; ++t) pt_playtick();
        benchmark::ClobberMemory();
    }
    // Time per tick.
    state.counters["per_tick"] = benchmark::Counter(
        pt_speed, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_pt_playtick_row)->Name("pt_playtick/row")->ComputeStatistics("min", minimum);

void BM_snd_audio_callback(benchmark::State& state) {
    busy_song_load_front();
    voice_bank.interpolate = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> stream(2 * BUFFER_SAMPLES);
    // Timed here too, for the percentage: the library's own inverted-rate
    // counters would print a fraction as if it were a time.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        snd_audio_callback(nullptr, stream.data(), static_cast<int>(stream.size()));
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double per_call = elapsed.count() / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["pct_of_buffer"] = 100.0 * per_call / BUFFER_SECONDS;
    state.counters["audible_voices"] = audible_voices();
    snd_stop();
}
BENCHMARK(BM_snd_audio_callback)
    ->Name("snd_audio_callback/2048")
    ->ArgName("interpolate")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", minimum);

}  // namespace

BENCHMARK_MAIN();
