// Every build of the whole plain mono mix (mix_plain_mono_mix_builds: the
// AVX-512 one, voice by voice) against the reference, the scalar loop voice by
// voice and then the conversion: the same bytes in each of the three formats
// and the same positions and steps afterwards, for every voice shape of
// voice_cases.h alone and among other voices, for many voices at once, at
// the edges of the sums, and over calls that end anywhere in a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "mixer/mix_scalar.h"
#include "mixer/mixer.h"
#include "mixer/voice_bank.h"
#include "tests/mixer/voice_cases.h"

namespace {

using namespace voice_cases;

constexpr int32_t MASTER = 64;
constexpr int32_t FORMATS[] = {MIX_S16LSB, MIX_S16MSB, MIX_U8};

// The volume whose gain at MASTER is the largest at or below `gain` (gains
// grow by about 2 a volume step, so the case's gain itself may not be one).
int32_t volume_for_gain(int32_t gain) {
    int32_t low = 0;
    int32_t high = 1 << 18;  // mono_gain grows with the volume up to here
    while (low < high) {
        const int32_t middle = (low + high + 1) / 2;
        if (mono_gain(middle, MASTER) <= gain)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

struct Mixed {
    std::vector<uint8_t> bytes;
    std::vector<Voice> voices;
};

// The reference: per call, the scalar loop adds every audible voice into
// cleared sums, and the sums are converted.
Mixed reference(std::vector<Voice> voices, int32_t master, const std::vector<int32_t>& calls,
                int32_t format) {
    Mixed m{{}, std::move(voices)};
    for (const int32_t n : calls) {
        std::vector<int32_t> sums(static_cast<size_t>(n), 0);
        for (Voice& voice : m.voices)
            if (mix_voice_audible(voice))
                mix_plain_mono_scalar(voice, sums.data(), n, mono_gain(voice.volume, master), SumMode::ADD);
        std::vector<uint8_t> out(2 * static_cast<size_t>(n));
        if (format == MIX_S16LSB)
            convert_sums_s16lsb(sums.data(), n, out.data());
        else if (format == MIX_S16MSB)
            convert_sums_s16msb(sums.data(), n, out.data());
        else
            convert_sums_u8(sums.data(), n, out.data());
        out.resize(static_cast<size_t>(format == MIX_U8 ? n : 2 * n));
        m.bytes.insert(m.bytes.end(), out.begin(), out.end());
    }
    return m;
}

// A build over the same calls; each call's output in an allocation of
// exactly its length, so that the sanitizer build sees any write past it.
Mixed run(PlainMonoMix mix, std::vector<Voice> voices, int32_t master, const std::vector<int32_t>& calls,
          int32_t format) {
    Mixed m{{}, std::move(voices)};
    for (const int32_t n : calls) {
        const size_t bytes = static_cast<size_t>(format == MIX_U8 ? n : 2 * n);
        const auto out = std::make_unique<uint8_t[]>(bytes);
        mix(std::span<Voice>(m.voices), master, out.get(), n, format);
        m.bytes.insert(m.bytes.end(), out.get(), out.get() + bytes);
    }
    return m;
}

std::vector<PlainMonoMixBuild> builds_that_run() {
    std::vector<PlainMonoMixBuild> builds;
    for (const PlainMonoMixBuild& build : mix_plain_mono_mix_builds())
        if (build.runs == nullptr || build.runs() != 0) builds.push_back(build);
    return builds;
}

void expect_builds_same(const std::vector<Voice>& voices, int32_t master, const std::vector<int32_t>& calls) {
    for (const int32_t format : FORMATS) {
        const Mixed expected = reference(voices, master, calls, format);
        for (const PlainMonoMixBuild& build : builds_that_run()) {
            SCOPED_TRACE(::testing::Message() << build.name << ", format " << format);
            const Mixed got = run(build.mix, voices, master, calls, format);
            ASSERT_EQ(got.bytes.size(), expected.bytes.size());
            for (size_t i = 0; i < got.bytes.size(); ++i)
                ASSERT_EQ(got.bytes[i], expected.bytes[i]) << "byte " << i;
            for (size_t v = 0; v < voices.size(); ++v) {
                SCOPED_TRACE(::testing::Message() << "voice " << v);
                EXPECT_EQ(got.voices[v].pos, expected.voices[v].pos);
                EXPECT_EQ(got.voices[v].frac, expected.voices[v].frac);
                EXPECT_EQ(got.voices[v].step_int, expected.voices[v].step_int);
                EXPECT_EQ(got.voices[v].step_frac, expected.voices[v].step_frac);
            }
        }
    }
}

// Call lengths: single samples, a block of 32 and its neighbours, the demo's
// tick and its buffer, and a long call after an empty one.
const std::vector<std::vector<int32_t>> CALL_SETS = {
    {1, 1, 1}, {31, 32, 33}, {882, 882, 284}, {2048}, {0, 5000}};

class PlainMonoMixes : public ::testing::TestWithParam<VoiceCase> {};

// The case's voice alone, and among a looping voice far from its ends, a
// one-shot that ends during the calls and a silent voice, whose sums it joins.
TEST_P(PlainMonoMixes, GiveTheReferenceBytes) {
    const VoiceCase& c = GetParam();
    const Sample sample(c.length);
    Voice voice = make_voice(c, sample.data());
    voice.volume = volume_for_gain(c.gain);

    const Sample long_loop(6000);
    Voice looping =
        make_voice({"", 6000, 100, 6000, 2000 * ONE_BYTE + 0x5A5A5A00, STEP_428, 0}, long_loop.data());
    const Sample short_one(700);
    Voice one_shot = make_voice({"", 700, 0, 0, 0, STEP_113, 0}, short_one.data());
    Voice silent = looping;
    silent.volume = 0;

    for (const auto& calls : CALL_SETS) {
        SCOPED_TRACE(::testing::PrintToString(calls));
        expect_builds_same({voice}, MASTER, calls);
        expect_builds_same({looping, voice, silent, one_shot}, MASTER, calls);
    }
}

INSTANTIATE_TEST_SUITE_P(Voices, PlainMonoMixes, ::testing::ValuesIn(VOICE_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// Voices at rest on a byte of 0 add nothing and stay where they are, but one
// at rest past its loop's end is taken back into its loop first, and a
// one-shot that comes to rest on its 0 during a call plays up to its end.
TEST(PlainMonoMixesAtRest, GiveTheReferenceBytes) {
    const Sample sample(3000);
    sample.data()[0] = 0;
    sample.data()[1500] = 0;
    sample.data()[101] = 77;  // where the loop below restarts
    const Voice at_rest = make_voice({"", 3000, 0, 0, 0x12345600, 0, 0}, sample.data());
    const Voice past_its_loop = make_voice({"", 3000, 100, 1000, 1500 * ONE_BYTE, 0, 0}, sample.data());
    const Voice coming_to_rest = make_voice({"", 3000, 0, 0, 2990 * ONE_BYTE, STEP_113, 0}, sample.data());
    const Voice playing = make_voice({"", 3000, 0, 3000, 700 * ONE_BYTE, STEP_428, 0}, sample.data());
    for (const auto& voices : std::vector<std::vector<Voice>>{
             {at_rest}, {at_rest, playing}, {past_its_loop, playing}, {playing, coming_to_rest, at_rest}}) {
        SCOPED_TRACE(::testing::Message() << voices.size() << " voices");
        expect_builds_same(voices, MASTER, {882, 2048});
    }
}

// Sets of 0 to 32 voices of the kind a module gives (set_period steps, loops
// anywhere, positions anywhere), some without a sample or a volume, at the
// master volumes from the lowest to the largest: sums that clip, and calls
// that end anywhere in a block.
TEST(PlainMonoMixesSweep, GiveTheReferenceBytesForRandomVoices) {
    RandomVoices random(7);
    std::vector<std::unique_ptr<Sample>> samples;
    for (int round = 0; round < 60; ++round) {
        std::vector<Voice> voices;
        const uint32_t count = random.next(BANK_VOICES + 1);
        for (uint32_t v = 0; v < count; ++v) {
            const VoiceCase c = random.voice("");
            samples.push_back(std::make_unique<Sample>(c.length));
            Voice voice = make_voice(c, samples.back()->data());
            voice.volume = static_cast<int32_t>(random.next(8) == 0 ? 0 : random.next(65));
            if (random.next(8) == 0) voice.length = 0;  // no sample
            voices.push_back(voice);
        }
        const int32_t masters[] = {1, 63, MASTER, BANK_MAX_MASTER_VOLUME};
        const int32_t master = masters[random.next(4)];
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": " << count << " voices, master " << master);
        expect_builds_same(voices, master, {882, 37, 2048});
    }
}

// Chip loops of 4 to 140 bytes at the steps that read from two windows
// (63/32 to 127/32 byte), some reaching past the sample's end, from positions
// before, inside and at the end of the loop: every block crosses the loop's
// end, many times over for the short ones, landing one to four bytes past it.
TEST(PlainMonoMixesSweep, GiveTheReferenceBytesForShortLoopsAtWideSteps) {
    RandomVoices random(11);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::unique_ptr<Sample>> samples;
        std::vector<Voice> voices;
        const uint32_t count = 1 + random.next(6);
        for (uint32_t v = 0; v < count; ++v) {
            const uint32_t loop_length = 4 + random.next(137);
            const uint32_t loop_start = random.next(300);
            const uint32_t loop_end = loop_start + loop_length;
            const uint32_t length = random.next(5) == 0 ? loop_end - random.next(loop_length) : loop_end;
            const uint64_t position = uint64_t{random.next(loop_end + 1)} << 32 | (random.next(1u << 24) << 8);
            const uint64_t step = STEP_WIDE + 0x100 + (uint64_t{random.next(1u << 25)} << 8);
            samples.push_back(std::make_unique<Sample>(length));
            Voice voice = make_voice({"", length, loop_start, loop_end, position, step, 0}, samples.back()->data());
            voice.volume = static_cast<int32_t>(1 + random.next(64));
            voices.push_back(voice);
        }
        SCOPED_TRACE(::testing::Message() << "round " << round << ": " << count << " voices");
        expect_builds_same(voices, MASTER, {882, 37, 2048});
    }
}

// The sums' edges: 32 voices of full-scale bytes (every byte -128, or 127) at
// the largest gain summed in registers and at the next, where nothing is
// clamped before the conversion and every output sample clips.
TEST(PlainMonoMixesSweep, GiveTheReferenceBytesAtTheEdgesOfTheSums) {
    for (const int8_t level : {int8_t{-128}, int8_t{127}}) {
        const Sample sample(1000);
        std::fill_n(sample.data(), 1000, level);
        for (const int32_t gain : {2048, 2050}) {
            std::vector<Voice> voices;
            for (int32_t v = 0; v < BANK_VOICES; ++v) {
                Voice voice =
                    make_voice({"", 1000, 0, 1000, uint64_t{static_cast<uint32_t>(v)} << 32, STEP_113, 0},
                               sample.data());
                voice.volume = volume_for_gain(gain);
                voices.push_back(voice);
            }
            SCOPED_TRACE(::testing::Message() << "bytes " << int{level} << ", gain up to " << gain);
            expect_builds_same(voices, MASTER, {882, 2048});
        }
    }
}

}  // namespace
