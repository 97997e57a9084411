// mix_mono and mix_stereo: merge the control bank, sum every audible voice,
// convert the sums into the output stream. Also the merge of one voice
// (snapshot_voice) and the position step (advance_position) they are built
// from, the voice-by-voice plain mono mix, and the choice of the plain mono
// loop's and mix's builds for this CPU. The voice loops and the AVX-512 mix
// are files of their own (mix_scalar.cpp, mix_ssse3.cpp, mix_avx2.cpp,
// mix_avx512.cpp).
#include "mixer/mixer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "mixer/cpu_features.h"
#include "mixer/fixed32.h"
#include "mixer/mix_avx2.h"
#include "mixer/mix_avx512.h"
#include "mixer/mix_scalar.h"
#include "mixer/mix_ssse3.h"
#include "mixer/voice_loop.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t GAIN_SHIFT = 7;
constexpr uint32_t GAIN_DIVISOR = 63;
constexpr uint32_t FULL_SCALE = 255;
constexpr int32_t PAN_RIGHT = 255;  // pan 0 is all left, 255 all right

constexpr int32_t S16_MIN = -32768;
constexpr int32_t S16_MAX = 32767;
constexpr int U8_SHIFT = 9;  // quirk: 9, not 8, so 8-bit output runs at half scale
constexpr int32_t U8_MIN = -128;
constexpr int32_t U8_MAX = 127;
constexpr int32_t U8_OFFSET = 128;

// Written as two selects rather than std::clamp, which GCC compiles to branches
// here: sums near full scale would mispredict on every other sample.
constexpr int32_t limit(int32_t value, int32_t low, int32_t high) {
    value = value < low ? low : value;
    return value > high ? high : value;
}

// One sum as the two bytes of a signed 16-bit sample, high byte first.
inline void s16msb_bytes(int32_t sum, uint8_t* out) {
    const auto sample = static_cast<uint32_t>(limit(sum, S16_MIN, S16_MAX));
    out[0] = static_cast<uint8_t>(sample >> 8);
    out[1] = static_cast<uint8_t>(sample);
}

inline uint8_t u8_byte(int32_t sum) {
    return static_cast<uint8_t>(limit(sum >> U8_SHIFT, U8_MIN, U8_MAX) + U8_OFFSET);
}

constexpr int32_t CONVERT_BLOCK = 16;  // samples per block of the conversions

constexpr int32_t unsigned_gain(uint32_t product) {
    return static_cast<int32_t>((product >> GAIN_SHIFT) / GAIN_DIVISOR);
}

// clang-format off
constexpr std::array<PlainMonoBuild, 3> PLAIN_MONO_BUILDS = {{
    // name     runs on this CPU             loop
    {"avx2",    mix_plain_mono_avx2_runs,    mix_plain_mono_avx2},
    {"ssse3",   mix_plain_mono_ssse3_runs,   mix_plain_mono_ssse3},
    {"scalar",  nullptr,                     mix_plain_mono_scalar},
}};

constexpr std::array<PlainMonoMixBuild, 2> PLAIN_MONO_MIX_BUILDS = {{
    // name            runs on this CPU              mix
    {"avx512",         mix_plain_mono_avx512_runs,   mix_plain_mono_avx512},
    {"voice_by_voice", nullptr,                      mix_plain_mono_by_voice},
}};
// clang-format on

// The first row of `builds` whose `runs` holds; the last runs everywhere.
template <typename Build, size_t Rows>
const Build& first_that_runs(const std::array<Build, Rows>& builds) {
    for (const Build& build : builds)
        if (build.runs == nullptr || build.runs() != 0) return build;
    return builds.back();
}

// Chosen once; a race between two first calls stores the same pointer twice.
// (An atomic rather than a function-local static: that would need
// libstdc++'s guard at run time, which a file render does without.)
template <typename Pointer>
Pointer chosen_once(std::atomic<Pointer>& chosen, Pointer (*choose)()) {
    Pointer pointer = chosen.load(std::memory_order_relaxed);
    if (pointer == nullptr) {
        pointer = choose();
        chosen.store(pointer, std::memory_order_relaxed);
    }
    return pointer;
}

void merge_control_bank() {
    for (int32_t i = 0; i < voice_bank.voice_count; ++i) snapshot_voice(i);
}

void convert(const int32_t* sums, int32_t count, uint8_t* out, int32_t sixteen_bit) {
    if (sixteen_bit == MIX_S16LSB)
        convert_sums_s16lsb(sums, count, out);
    else if (sixteen_bit != 0)
        convert_sums_s16msb(sums, count, out);
    else
        convert_sums_u8(sums, count, out);
}

}  // namespace

std::span<const PlainMonoBuild> mix_plain_mono_builds() { return PLAIN_MONO_BUILDS; }

PlainMonoLoop mix_plain_mono_loop() {
    static constinit std::atomic<PlainMonoLoop> chosen{nullptr};
    return chosen_once<PlainMonoLoop>(chosen, [] { return first_that_runs(PLAIN_MONO_BUILDS).loop; });
}

std::span<const PlainMonoMixBuild> mix_plain_mono_mix_builds() { return PLAIN_MONO_MIX_BUILDS; }

PlainMonoMix mix_plain_mono_mix() {
    static constinit std::atomic<PlainMonoMix> chosen{nullptr};
    return chosen_once<PlainMonoMix>(chosen, [] { return first_that_runs(PLAIN_MONO_MIX_BUILDS).mix; });
}

bool mix_voice_audible(const Voice& voice) { return voice.length != 0 && voice.volume != 0; }

bool mix_voice_adds_nothing(const Voice& voice) {
    const Fixed32 position = voice_position(voice);
    return voice_step(voice).raw == 0 && int64_t{position.whole()} <= last_unguarded_position(voice) &&
           voice.data[position.whole()] == 0;
}

void snapshot_voice(int32_t index) {
    Voice& control = voice_bank.control_voices[index];
    Voice& working = voice_bank.mix_voices[index];
    const Fixed32 position = voice_position(working);
    const Fixed32 step = voice_step(working);
    working = control;
    // The running position and step belong to the mixer; the replayer's values
    // replace them only when it has set new ones since the last merge.
    if (control.pos_changed == 0)
        store_position(working, position);
    else
        control.pos_changed = 0;
    if (control.step_changed == 0)
        store_step(working, step);
    else
        control.step_changed = 0;
}

void advance_position(Voice& voice) {
    Fixed32 position = voice_position(voice);
    position += voice_step(voice);
    store_position(voice, position);
}

int32_t mono_gain(int32_t volume, int32_t master_volume) {
    return unsigned_gain(static_cast<uint32_t>(volume) * static_cast<uint32_t>(master_volume) * FULL_SCALE);
}

int32_t stereo_gain(int32_t volume, int32_t pan_weight, int32_t master_volume) {
    return unsigned_gain(static_cast<uint32_t>(volume) * static_cast<uint32_t>(pan_weight) *
                         static_cast<uint32_t>(master_volume));
}

// The conversions go block by block through local arrays. Written straight
// from `sums` to `out`, every byte store could (as far as the compiler knows)
// change the sums still to be read, so each sample was loaded, clamped and
// stored on its own; a block copied in and out with memcpy has no such doubt
// and is converted many samples to an instruction. Same bytes either way.
void convert_sums_s16msb(const int32_t* sums, int32_t count, uint8_t* out) {
    int32_t n = 0;
    for (; n + CONVERT_BLOCK <= count; n += CONVERT_BLOCK) {
        std::array<int32_t, CONVERT_BLOCK> block;
        std::memcpy(block.data(), sums + n, sizeof block);
        std::array<uint8_t, 2 * CONVERT_BLOCK> bytes;
        for (int32_t i = 0; i < CONVERT_BLOCK; ++i) s16msb_bytes(block[i], &bytes[2 * i]);
        std::memcpy(out + 2 * n, bytes.data(), sizeof bytes);
    }
    for (; n < count; ++n) s16msb_bytes(sums[n], out + 2 * n);
}

#if defined(__SSE2__)
namespace {

// Sixteen sums a pack with AVX2: the pack works within the register's 128-bit
// halves, so a permute puts its four quarters in order.
__attribute__((target("avx2"))) int32_t convert_s16lsb_avx2(const int32_t* sums, int32_t count,
                                                            uint8_t* out) {
    int32_t n = 0;
    for (; n + 16 <= count; n += 16) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + n));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + n + 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * n),
                            _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8));
    }
    return n;
}

// Whether the CPU has AVX2; asked once.
bool cpu_has_avx2() {
    static constinit std::atomic<int32_t> has{-1};
    int32_t known = has.load(std::memory_order_relaxed);
    if (known < 0) {
        known = cpu_runs(CpuFeature::AVX2) ? 1 : 0;
        has.store(known, std::memory_order_relaxed);
    }
    return known != 0;
}

}  // namespace
#endif

// Clamping to -32768..32767 is exactly what a saturating pack to 16 bits does,
// and x86 stores the words low byte first: eight sums are two loads, one pack
// and one store (sixteen with AVX2). Elsewhere, byte by byte.
void convert_sums_s16lsb(const int32_t* sums, int32_t count, uint8_t* out) {
    int32_t n = 0;
#if defined(__SSE2__)
    if (cpu_has_avx2()) n = convert_s16lsb_avx2(sums, count, out);
    for (; n + 8 <= count; n += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + n));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + n + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * n), _mm_packs_epi32(low, high));
    }
#endif
    for (; n < count; ++n) {
        const auto sample = static_cast<uint32_t>(limit(sums[n], S16_MIN, S16_MAX));
        out[2 * n] = static_cast<uint8_t>(sample);
        out[2 * n + 1] = static_cast<uint8_t>(sample >> 8);
    }
}

void convert_sums_u8(const int32_t* sums, int32_t count, uint8_t* out) {
    int32_t n = 0;
    for (; n + CONVERT_BLOCK <= count; n += CONVERT_BLOCK) {
        std::array<int32_t, CONVERT_BLOCK> block;
        std::memcpy(block.data(), sums + n, sizeof block);
        std::array<uint8_t, CONVERT_BLOCK> bytes;
        for (int32_t i = 0; i < CONVERT_BLOCK; ++i) bytes[i] = u8_byte(block[i]);
        std::memcpy(out + n, bytes.data(), sizeof bytes);
    }
    for (; n < count; ++n) out[n] = u8_byte(sums[n]);
}

void mix_plain_mono_by_voice(std::span<Voice> voices, int32_t master_volume, uint8_t* out, int32_t count,
                             int32_t sixteen_bit) {
    int32_t* const sums = voice_bank.mix_buffer.data();
    const PlainMonoLoop loop = mix_plain_mono_loop();
    // The first audible voice stores its products over the sums, which need
    // no clearing before it.
    bool stored = false;
    for (Voice& voice : voices) {
        if (!mix_voice_audible(voice) || mix_voice_adds_nothing(voice)) continue;
        loop(voice, sums, count, mono_gain(voice.volume, master_volume),
             stored ? SumMode::ADD : SumMode::STORE);
        stored = true;
    }
    if (!stored) {
        // Nothing plays: the stream's silence itself, with no sums to clear and convert.
        const size_t bytes_per_sample = sixteen_bit != 0 ? 2 : 1;
        std::memset(out, sixteen_bit != 0 ? 0 : U8_OFFSET,
                    static_cast<size_t>(std::max(count, 0)) * bytes_per_sample);
        return;
    }
    convert(sums, count, out, sixteen_bit);
}

void mix_mono(uint8_t* out, int32_t count, int32_t sixteen_bit) {
    merge_control_bank();
    const auto playing = static_cast<size_t>(std::clamp(voice_bank.voice_count, 0, BANK_VOICES));
    const std::span<Voice> voices(voice_bank.mix_voices.data(), playing);
    if (voice_bank.interpolate == 0) {
        mix_plain_mono_mix()(voices, voice_bank.master_volume, out, count, sixteen_bit);
        return;
    }
    int32_t* const sums = voice_bank.mix_buffer.data();
    std::fill_n(sums, std::max(count, 0), 0);
    for (Voice& voice : voices)
        if (mix_voice_audible(voice))
            mix_interpolating_mono_scalar(voice, sums, count,
                                          mono_gain(voice.volume, voice_bank.master_volume));
    convert(sums, count, out, sixteen_bit);
}

void mix_stereo(uint8_t* out, int32_t count, int32_t sixteen_bit) {
    merge_control_bank();
    int32_t* const sums = voice_bank.mix_buffer.data();
    const int32_t entries = 2 * std::max(count, 0);
    std::fill_n(sums, entries, 0);
    const auto loop = voice_bank.interpolate == 0 ? mix_plain_stereo_scalar : mix_interpolating_stereo_scalar;
    for (int32_t v = 0; v < voice_bank.voice_count; ++v) {
        Voice& voice = voice_bank.mix_voices[v];
        const int32_t left = stereo_gain(voice.volume, PAN_RIGHT - voice.pan, voice_bank.master_volume);
        const int32_t right = stereo_gain(voice.volume, voice.pan, voice_bank.master_volume);
        if (mix_voice_audible(voice)) loop(voice, sums, count, left, right);
    }
    convert(sums, entries, out, sixteen_bit);
}
