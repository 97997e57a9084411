// mix_mono at the demo's buffer size: 2048 samples at 44100 Hz, 16-bit, with
// 4, 8 and 32 looping voices, plain and interpolating. Reported per
// voice-sample (voices x samples), the unit the mixer's cost scales with; the
// figure includes the merge and the conversion pass, shared by all voices.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "mixer/mixer.h"
#include "mixer/voice_bank.h"

namespace {

constexpr int32_t BUFFER_SAMPLES = 2048;
constexpr int32_t SAMPLE_BYTES = 4096;

// A looping sample with some bit-pattern noise in it, so no read is predictable.
const std::array<int8_t, SAMPLE_BYTES>& sample_bytes() {
    static const auto bytes = [] {
        std::array<int8_t, SAMPLE_BYTES> b{};
        uint32_t x = 0x12345678;
        for (int8_t& v : b) {
            x = x * 1664525u + 1013904223u;
            v = static_cast<int8_t>(x >> 24);
        }
        return b;
    }();
    return bytes;
}

void set_up(int32_t voices, int32_t interpolating) {
    voice_bank = VoiceBank{};
    voice_bank_install();
    voice_bank_reset(44100);
    voice_bank.master_volume = 64;
    voice_bank.interpolate = interpolating;
    voice_bank.ops.set_voice_count(voices);
    voice_bank.ops.define_sample(1, sample_bytes().data(), SAMPLE_BYTES, 0, SAMPLE_BYTES, 1);
    for (int32_t v = 0; v < voices; ++v) {
        voice_bank.ops.select_voice(v);
        voice_bank.ops.set_sample(1);
        voice_bank.ops.set_volume(64);
        voice_bank.ops.set_panning(v % 2 == 0 ? 64 : 192);
        voice_bank.ops.set_period(113 + (v * 37) % 744);  // spread over B-3 .. C-1
        voice_bank.ops.set_position(static_cast<uint32_t>(v * 97));
    }
}

void BM_mix_mono(benchmark::State& state) {
    const auto voices = static_cast<int32_t>(state.range(0));
    set_up(voices, static_cast<int32_t>(state.range(1)));
    std::vector<uint8_t> out(2 * BUFFER_SAMPLES);

    for (auto _ : state) {
        mix_mono(out.data(), BUFFER_SAMPLES, 1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }

    const double voice_samples = static_cast<double>(voices) * BUFFER_SAMPLES;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(voice_samples));
    // Voice-samples per second, inverted: time per voice-sample.
    state.counters["per_voice_sample"] = benchmark::Counter(
        voice_samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The machine this runs on is shared and its timings jitter; the minimum of the
// repetitions is the figure to compare.
double minimum(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

BENCHMARK(BM_mix_mono)
    ->ArgNames({"voices", "interpolate"})
    ->ArgsProduct({{4, 8, 32}, {0, 1}})
    ->ComputeStatistics("min", minimum);

// What a call costs with nothing to mix: the clear and the 16-bit conversion
// that every call pays once, shared by its voices. Per output sample.
void BM_mix_mono_no_voices(benchmark::State& state) {
    set_up(0, 0);
    std::vector<uint8_t> out(2 * BUFFER_SAMPLES);
    for (auto _ : state) {
        mix_mono(out.data(), BUFFER_SAMPLES, 1);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_sample"] = benchmark::Counter(
        BUFFER_SAMPLES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_mix_mono_no_voices)->ComputeStatistics("min", minimum);

// Each build of the plain mono voice loop on its own (mix_plain_mono_builds,
// by index: the AVX2 loop, the SSSE3 loop, then the scalar reference), one voice of the
// set-up above (period 113, looping), without the merge and the conversion.
// Per voice-sample.
void BM_plain_mono_loop(benchmark::State& state) {
    const PlainMonoBuild& build = mix_plain_mono_builds()[static_cast<size_t>(state.range(0))];
    state.SetLabel(build.name);
    if (build.runs != nullptr && build.runs() == 0) {
        state.SkipWithError("this CPU does not run this build");
        return;
    }
    const PlainMonoLoop loop = build.loop;
    set_up(1, 0);
    Voice voice = voice_bank.control_voices[0];
    std::vector<int32_t> sums(BUFFER_SAMPLES);
    for (auto _ : state) {
        loop(voice, sums.data(), BUFFER_SAMPLES, 129, SumMode::ADD);
        benchmark::DoNotOptimize(sums.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_voice_sample"] = benchmark::Counter(
        BUFFER_SAMPLES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_plain_mono_loop)
    ->ArgName("build")
    ->DenseRange(0, static_cast<int>(mix_plain_mono_builds().size()) - 1)
    ->ComputeStatistics("min", minimum);

}  // namespace

BENCHMARK_MAIN();
