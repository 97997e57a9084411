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
#include "tests/mixer/voice_cases.h"

namespace {

using namespace voice_cases;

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
        expect_builds_same(c, sample.data(), calls);
    }
}

INSTANTIATE_TEST_SUITE_P(Voices, PlainMonoLoops, ::testing::ValuesIn(VOICE_CASES),
                         [](const auto& test) { return std::string(test.param.name); });

// Many voices of the kind a module gives (set_period steps, loops anywhere,
// positions anywhere in the sample), each over a tick and a buffer.
TEST(PlainMonoLoopsSweep, GiveTheScalarLoopsSumsForRandomVoices) {
    if (faster_builds().empty()) GTEST_SKIP() << "this CPU runs no build but the scalar one";
    RandomVoices random(1);
    for (int i = 0; i < 400; ++i) {
        VoiceCase c = random.voice("random");
        c.gain = static_cast<int32_t>(random.next(600));
        SCOPED_TRACE(::testing::Message()
                     << "voice " << i << ": length " << c.length << " loop " << c.loop_start << ".."
                     << c.loop_end << " position 0x" << std::hex << c.position << " step 0x" << c.step);
        const Sample sample(c.length);
        const std::vector<int32_t> calls = {882, 2048};
        expect_builds_same(c, sample.data(), calls);
    }
}

}  // namespace
