// Every faster build of the plain mono loop (the AVX2 and SSSE3 ones, and any
// other in mix_plain_mono_builds) against the scalar loop: for every voice, the
// same sums and the same position and step afterwards, across loop ends,
// one-shot ends, steps at and past the shuffles' limits, and gains past a
// 16-bit lane.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "mixer/mix_scalar.h"
#include "mixer/mixer.h"
#include "mixer/voice_bank.h"

namespace {

constexpr uint64_t ONE_BYTE = 1ull << 32;  // a 32.32 step of one byte

struct VoiceCase {
    const char* name;
    uint32_t length;
    uint32_t loop_start;
    uint32_t loop_end;  // with loop_start == loop_end == 0: a one-shot sample
    uint64_t position;  // 32.32
    uint64_t step;      // 32.32; a negative step as its two's-complement word
    int32_t gain;
};

void PrintTo(const VoiceCase& c, std::ostream* os) { *os << c.name; }

// Steps set_period gives (24 fraction bits): period 428 and 113 at 44100 Hz,
// 113 at 22050 Hz.
constexpr uint64_t STEP_428 = 0x301B1E00;
constexpr uint64_t STEP_113 = 0xB634E100;
constexpr uint64_t STEP_113_22050 = ONE_BYTE + 0x6C69C300;
constexpr uint64_t STEP_LIMIT = 15ull << 29;       // 15/8 byte: the shuffle's largest
constexpr uint64_t STEP_INTERLEAVED = 5ull << 30;  // 5/4 byte: AVX2's largest for its interleaved halves

const VoiceCase CASES[] = {
    {"one_shot_runs_off_its_end", 3000, 0, 0, 2500 * ONE_BYTE, STEP_113, 129},
    {"one_shot_ends_within_a_block", 40, 0, 0, 20 * ONE_BYTE + 0x80000000, STEP_113_22050, 129},
    {"one_shot_at_rest_on_byte_0", 100, 0, 0, 0x12345600, 0, 510},
    {"loop_at_the_sample_end", 2000, 500, 2000, 1900 * ONE_BYTE, STEP_428, 129},
    {"loop_in_the_middle", 2000, 100, 1200, 1150 * ONE_BYTE, STEP_113_22050, 255},
    {"short_loop_at_the_end", 64, 40, 64, 0, STEP_113, 129},
    {"four_byte_loop", 32, 20, 24, 10 * ONE_BYTE, STEP_428, 129},
    {"loop_start_at_its_end", 48, 30, 30, 0, STEP_113, 129},
    {"sample_of_one_window", 16, 0, 16, 0, STEP_113, 129},
    {"sample_shorter_than_a_window", 15, 0, 15, 0, STEP_113, 129},
    {"position_past_the_end", 500, 0, 0, 700 * ONE_BYTE, STEP_428, 129},
    {"position_about_to_wrap", 500, 100, 400, 0xFFFFFFFDull * ONE_BYTE, STEP_113, 129},
    {"step_at_the_limit", 4000, 0, 4000, 3 * ONE_BYTE + 0xFFFFFF00, STEP_LIMIT, 129},
    {"step_at_the_interleaved_limit", 4000, 0, 4000, 3 * ONE_BYTE + 0xFFFFFF00, STEP_INTERLEAVED, 129},
    {"step_past_the_interleaved_limit", 4000, 0, 4000, 3 * ONE_BYTE + 0xFFFFFF00, STEP_INTERLEAVED + 0x100,
     129},
    {"fast_loop_at_the_sample_end", 300, 100, 300, 250 * ONE_BYTE, STEP_LIMIT - 0x100, 129},
    {"step_past_the_limit", 4000, 0, 4000, 3 * ONE_BYTE + 0xFFFFFF00, STEP_LIMIT + 0x100, 129},
    {"step_with_bits_below_24", 4000, 0, 4000, 0x7FFFFFFF, 0x80000001, 129},
    {"step_backwards", 600, 100, 500, 300 * ONE_BYTE, 0ull - STEP_113, 129},
    {"standing_still", 600, 0, 0, 77 * ONE_BYTE, 0, 129},
    {"largest_16_bit_gain", 1000, 0, 1000, 0, STEP_113, 32767},
    {"gain_past_16_bits", 1000, 0, 1000, 0, STEP_113, 32768},
    {"huge_gain", 1000, 0, 1000, 0, STEP_113, 529000},
};

// The sample lives in an allocation of exactly its length: the sanitizer build
// sees any read past it.
struct Sample {
    std::unique_ptr<int8_t[]> bytes;
    explicit Sample(uint32_t length) : bytes(std::make_unique<int8_t[]>(length)) {
        uint32_t x = length * 2654435761u;
        for (uint32_t i = 0; i < length; ++i) {
            x = x * 1664525u + 1013904223u;
            bytes[i] = static_cast<int8_t>(x >> 24);
        }
    }
};

Voice make_voice(const VoiceCase& c, const int8_t* data) {
    Voice v{};
    v.data = data;
    v.volume = 64;
    v.length = c.length;
    v.loop_start = c.loop_start;
    v.loop_end = c.loop_end;
    v.loop = c.loop_end != 0 ? 1 : 0;
    v.pos = static_cast<uint32_t>(c.position >> 32);
    v.frac = static_cast<uint32_t>(c.position);
    v.step_int = static_cast<int32_t>(static_cast<uint32_t>(c.step >> 32));
    v.step_frac = static_cast<uint32_t>(c.step);
    return v;
}

struct Mixed {
    std::vector<int32_t> sums;
    Voice voice;
};

// Runs `loop` over consecutive calls of the given lengths into sums that
// start non-zero, as they do for every voice after the first (and as
// garbage for the first, which stores over them).
Mixed run(PlainMonoLoop loop, const VoiceCase& c, const int8_t* data, const std::vector<int32_t>& calls,
          SumMode mode, int32_t start = 1) {
    Mixed m{{}, make_voice(c, data)};
    int32_t total = 0;
    for (int32_t n : calls) total += n;
    for (int32_t i = 0; i < total; ++i) m.sums.push_back(start * (i * 37 - 9000));
    int32_t at = 0;
    for (int32_t n : calls) {
        loop(m.voice, m.sums.data() + at, n, c.gain, mode);
        at += n;
    }
    return m;
}

void expect_same(const Mixed& vector, const Mixed& scalar) {
    ASSERT_EQ(vector.sums.size(), scalar.sums.size());
    for (size_t i = 0; i < vector.sums.size(); ++i)
        ASSERT_EQ(vector.sums[i], scalar.sums[i]) << "output sample " << i;
    EXPECT_EQ(vector.voice.pos, scalar.voice.pos);
    EXPECT_EQ(vector.voice.frac, scalar.voice.frac);
    EXPECT_EQ(vector.voice.step_int, scalar.voice.step_int);
    EXPECT_EQ(vector.voice.step_frac, scalar.voice.step_frac);
}

// The builds to hold against the scalar loop: all but itself that run here.
std::vector<PlainMonoBuild> faster_builds() {
    std::vector<PlainMonoBuild> builds;
    for (const PlainMonoBuild& build : mix_plain_mono_builds())
        if (build.loop != mix_plain_mono_scalar && (build.runs == nullptr || build.runs() != 0))
            builds.push_back(build);
    return builds;
}

// Both ways of putting the products: added to the sums, and stored over
// them, which must be what adding to cleared sums gives.
void expect_builds_same(const VoiceCase& c, const int8_t* data, const std::vector<int32_t>& calls) {
    {
        SCOPED_TRACE("the scalar loop storing");
        expect_same(run(mix_plain_mono_scalar, c, data, calls, SumMode::STORE),
                    run(mix_plain_mono_scalar, c, data, calls, SumMode::ADD, 0));
    }
    for (const PlainMonoBuild& build : faster_builds()) {
        for (const SumMode mode : {SumMode::ADD, SumMode::STORE}) {
            SCOPED_TRACE(::testing::Message()
                         << build.name << (mode == SumMode::STORE ? " storing" : " adding"));
            expect_same(run(build.loop, c, data, calls, mode),
                        run(mix_plain_mono_scalar, c, data, calls, mode));
        }
    }
}

class PlainMonoLoops : public ::testing::TestWithParam<VoiceCase> {
protected:
    void SetUp() override {
        if (faster_builds().empty()) GTEST_SKIP() << "this CPU runs no build but the scalar one";
    }
};

// Call lengths: single samples, a block and its neighbours, the demo's tick
// and its buffer, so every remainder and hand-over meets the boundaries.
TEST_P(PlainMonoLoops, GiveTheScalarLoopsSums) {
    const VoiceCase& c = GetParam();
    const Sample sample(c.length);
    const std::vector<std::vector<int32_t>> call_sets = {
        {1, 1, 1}, {7, 8, 9}, {882, 882, 284}, {2048}, {0, 5000}};
    for (const auto& calls : call_sets) {
        SCOPED_TRACE(::testing::PrintToString(calls));
        expect_builds_same(c, sample.bytes.get(), calls);
    }
}

INSTANTIATE_TEST_SUITE_P(Voices, PlainMonoLoops, ::testing::ValuesIn(CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// Many voices of the kind a module gives (set_period steps, loops anywhere,
// positions anywhere in the sample), each over a tick and a buffer.
TEST(PlainMonoLoopsSweep, GiveTheScalarLoopsSumsForRandomVoices) {
    if (faster_builds().empty()) GTEST_SKIP() << "this CPU runs no build but the scalar one";
    uint32_t x = 1;
    auto next = [&x](uint32_t below) {
        x = x * 1664525u + 1013904223u;
        return (x >> 8) % below;
    };
    for (int i = 0; i < 400; ++i) {
        const uint32_t length = 1 + next(3000);
        const bool looping = next(2) == 0;
        const uint32_t loop_start = looping ? next(length) : 0;
        const uint32_t loop_end = looping ? loop_start + next(length - loop_start + 1) : 0;
        const uint64_t position = uint64_t{next(length + 20)} << 32 | (next(1u << 24) << 8);
        const uint64_t step = uint64_t{next(2)} << 32 | (next(1u << 24) << 8);
        const VoiceCase c{
            "random", length, loop_start, loop_end, position, step, static_cast<int32_t>(next(600))};
        SCOPED_TRACE(::testing::Message()
                     << "voice " << i << ": length " << length << " loop " << loop_start << ".." << loop_end
                     << " position 0x" << std::hex << position << " step 0x" << step);
        const Sample sample(length);
        const std::vector<int32_t> calls = {882, 2048};
        expect_builds_same(c, sample.bytes.get(), calls);
    }
}

}  // namespace
