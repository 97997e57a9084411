// Whole songs through every build of the plain mono mixing against the
// reference (the scalar loop voice by voice, then the conversion): the
// module set of every shape (tools/modset), the demo's song and the
// tecnoballz-data modules, each played tick by tick at 44100 Hz 16-bit and
// 22050 Hz 8-bit. Every build mixes the same working voices for each tick's
// samples; a difference names the module, the rate, the build and the tick.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mixer/mix_scalar.h"
#include "mixer/mixer.h"
#include "mixer/voice_bank.h"
#include "replayer/module.h"
#include "replayer/player.h"
#include "tests/support/files.h"
#include "tools/modset/module_set.h"

namespace {

constexpr int32_t TICKS_PER_SECOND = 50;
constexpr int32_t SONG_TICKS = 61 * TICKS_PER_SECOND;  // a set module's minute, once through
constexpr int32_t MASTER = 64;                         // as the sound front sets it
constexpr int FETCH_SKIPPED = 77;                      // scripts/fetch-real-modules.sh: could not fetch

struct Rate {
    int32_t hz;
    int32_t format;
};
constexpr Rate RATES[] = {{44100, MIX_S16LSB}, {22050, MIX_U8}};

struct Module {
    std::string name;
    std::vector<uint8_t> bytes;
};

void convert(const std::vector<int32_t>& sums, int32_t format, uint8_t* out) {
    const auto n = static_cast<int32_t>(sums.size());
    if (format == MIX_U8)
        convert_sums_u8(sums.data(), n, out);
    else
        convert_sums_s16lsb(sums.data(), n, out);
}

// One way of mixing a tick's samples from the working voices given.
struct Build {
    std::string name;
    void (*mix)(const Build&, std::span<Voice>, uint8_t*, int32_t, int32_t);
    PlainMonoLoop loop;  // for the voice-by-voice ones
    PlainMonoMix whole;  // for the whole mixes
};

void by_voice(const Build& build, std::span<Voice> voices, uint8_t* out, int32_t count, int32_t format) {
    std::vector<int32_t> sums(static_cast<size_t>(count), 0);
    for (Voice& voice : voices)
        if (mix_voice_audible(voice))
            build.loop(voice, sums.data(), count, mono_gain(voice.volume, MASTER), SumMode::ADD);
    convert(sums, format, out);
}

void whole_mix(const Build& build, std::span<Voice> voices, uint8_t* out, int32_t count, int32_t format) {
    build.whole(voices, MASTER, out, count, format);
}

// Every build that runs here but the reference: the loop builds voice by
// voice, and the whole mixes.
std::vector<Build> faster_builds() {
    std::vector<Build> builds;
    for (const PlainMonoBuild& b : mix_plain_mono_builds())
        if (b.loop != mix_plain_mono_scalar && (b.runs == nullptr || b.runs() != 0))
            builds.push_back({std::string("loop ") + b.name, by_voice, b.loop, nullptr});
    for (const PlainMonoMixBuild& b : mix_plain_mono_mix_builds())
        if (b.runs == nullptr || b.runs() != 0)
            builds.push_back({std::string("mix ") + b.name, whole_mix, nullptr, b.mix});
    return builds;
}

// Plays `module` for `ticks` ticks at `rate`; after each tick every build
// mixes the tick's samples from the same working voices as the reference,
// and must give its bytes and leave the voices where it leaves them.
void expect_builds_same(const Module& module, const Rate& rate, int32_t ticks) {
    std::vector<uint8_t> image = module.bytes;
    voice_bank_reset(rate.hz);
    voice_bank_install();
    voice_bank.master_volume = MASTER;
    pt_position = 0;
    pt_row = 0;
    ASSERT_EQ(pt_takemod(image.data(), image.size()), 1) << pt_error;
    pt_init();

    const Build reference{"scalar", by_voice, mix_plain_mono_scalar, nullptr};
    const std::vector<Build> builds = faster_builds();
    const int32_t count = rate.hz / TICKS_PER_SECOND;
    const size_t bytes = static_cast<size_t>(rate.format == MIX_U8 ? count : 2 * count);
    std::vector<uint8_t> expected(bytes);
    std::vector<uint8_t> got(bytes);
    for (int32_t tick = 0; tick < ticks; ++tick) {
        pt_playtick();
        for (int32_t v = 0; v < voice_bank.voice_count; ++v) snapshot_voice(v);
        const std::span<Voice> bank(voice_bank.mix_voices.data(),
                                    static_cast<size_t>(voice_bank.voice_count));
        const std::vector<Voice> before(bank.begin(), bank.end());
        for (const Build& build : builds) {
            std::vector<Voice> voices = before;
            build.mix(build, voices, got.data(), count, rate.format);
            std::copy(before.begin(), before.end(), bank.begin());
            reference.mix(reference, bank, expected.data(), count, rate.format);
            ASSERT_EQ(got, expected) << build.name << ", tick " << tick;
            for (size_t v = 0; v < voices.size(); ++v) {
                ASSERT_EQ(voices[v].pos, bank[v].pos) << build.name << ", tick " << tick << ", voice " << v;
                ASSERT_EQ(voices[v].frac, bank[v].frac) << build.name << ", tick " << tick << ", voice " << v;
                ASSERT_EQ(voices[v].step_int, bank[v].step_int) << build.name << ", tick " << tick;
                ASSERT_EQ(voices[v].step_frac, bank[v].step_frac) << build.name << ", tick " << tick;
            }
        }
    }
}

void expect_builds_same_at_both_rates(const Module& module, int32_t ticks) {
    for (const Rate& rate : RATES) {
        SCOPED_TRACE(::testing::Message() << module.name << " at " << rate.hz << " Hz");
        expect_builds_same(module, rate, ticks);
    }
}

TEST(ModuleSetMixes, EveryBuildGivesTheReferenceBytesOverTheModuleSet) {
    for (const SetModule& m : module_set()) expect_builds_same_at_both_rates({m.name, m.bytes}, SONG_TICKS);
}

TEST(ModuleSetMixes, EveryBuildGivesTheReferenceBytesOverTheSongAndRealModules) {
    std::vector<Module> modules;
    modules.push_back({"tavrel2", test_support::read_file(GLIM_BUILD_DIR "/tavrel2.mod")});
    ASSERT_FALSE(modules.back().bytes.empty()) << "no tavrel2.mod in the build folder";
    const std::string real = GLIM_BUILD_DIR "/real-modules";
    const int status =
        std::system(("bash '" GLIM_SOURCE_DIR "/scripts/fetch-real-modules.sh' '" + real + "'").c_str());
    const int fetched = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (fetched == 0) {
        for (const auto& entry : std::filesystem::directory_iterator(real)) {
            Module m{entry.path().stem().string(), test_support::read_file(entry.path().string())};
            // The one untagged 15-sample module is refused by the loader.
            std::vector<uint8_t> probe = m.bytes;
            voice_bank_reset(44100);
            voice_bank_install();
            if (entry.path().extension() == ".mod" && pt_takemod(probe.data(), probe.size()) == 1)
                modules.push_back(std::move(m));
        }
    } else {
        ASSERT_EQ(fetched, FETCH_SKIPPED);
    }
    // The song runs 4 minutes; the real modules one to three.
    for (const Module& m : modules) expect_builds_same_at_both_rates(m, 3 * 60 * TICKS_PER_SECOND);
    if (fetched != 0)
        GTEST_SKIP() << "the tecnoballz-data modules could not be fetched; the song alone was played";
}

}  // namespace
