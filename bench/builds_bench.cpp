// builds_bench: each build of the plain mono mixing on the module set
// (tools/modset), the demo's song and the tecnoballz-data modules, per shape,
// side by side in one run: the scalar loop voice by voice, the SSSE3 and
// AVX2 loops voice by voice, and the AVX-512 whole mix, each with the
// conversion into 16-bit samples at 44100 Hz.
//
//   bench/builds_bench [--rounds N] [--real FOLDER] [--song FILE]
//
// Every module is played once through its first minute by the replayer and
// the working voices of each tick are kept; then each round times every
// build on every tick of every module in turn (so a busy moment of the
// machine falls on all of them alike), and a build's figure for a module is
// its fastest round. Reported: milliseconds of CPU per minute of song
// (thread CPU time), per shape the median over its modules, and each build's
// ratio to the next one down.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "mixer/mix_scalar.h"
#include "mixer/mixer.h"
#include "mixer/voice_bank.h"
#include "replayer/module.h"
#include "replayer/player.h"
#include "tools/modset/module_set.h"

namespace {

constexpr const char* USAGE =
    "usage: builds_bench [--rounds N] [--real FOLDER] [--song FILE]\n"
    "Times each build of the plain mono mixing (scalar, SSSE3 and AVX2 voice by\n"
    "voice, the AVX-512 whole mix) on the module set, the song FILE (default\n"
    "tavrel2.mod) and the .mod files in FOLDER (default real-modules), in CPU\n"
    "milliseconds per minute of song, the fastest of N rounds (default 15).\n"
    "  --help   print this text\n";

constexpr int32_t RATE = 44100;
constexpr int32_t TICK_SAMPLES = RATE / 50;
constexpr int32_t TICKS = 60 * 50;
constexpr int32_t MASTER = 64;

struct Build {
    const char* name;
    PlainMonoLoop loop;  // voice by voice when set
    PlainMonoMix whole;  // else the whole mix
    int32_t (*runs)();
};

struct Played {
    std::string shape;
    std::string name;
    std::vector<uint8_t> image;             // the voices' sample data point into it
    std::vector<std::vector<Voice>> ticks;  // the working voices before each tick's samples
};

int fail(const std::string& what) {
    std::fprintf(stderr, "builds_bench: %s\n", what.c_str());
    return 1;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The working voices of each tick of the module's first minute, from the
// loaded image in `played`; false when the loader refuses it.
bool play(Played& played) {
    std::vector<uint8_t>& image = played.image;
    voice_bank_reset(RATE);
    voice_bank_install();
    voice_bank.master_volume = MASTER;
    pt_position = 0;
    pt_row = 0;
    if (pt_takemod(image.data(), image.size()) != 1) return false;
    pt_init();
    std::vector<uint8_t> out(2 * TICK_SAMPLES);
    for (int32_t t = 0; t < TICKS; ++t) {
        pt_playtick();
        for (int32_t v = 0; v < voice_bank.voice_count; ++v) snapshot_voice(v);
        const auto count = static_cast<size_t>(voice_bank.voice_count);
        played.ticks.emplace_back(voice_bank.mix_voices.begin(), voice_bank.mix_voices.begin() + count);
        mix_plain_mono_by_voice(std::span<Voice>(voice_bank.mix_voices.data(), count), MASTER, out.data(),
                                TICK_SAMPLES, MIX_S16LSB);
    }
    return true;
}

double thread_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// One build over every tick of one module, in ms.
double time_build(const Build& build, const Played& played) {
    std::vector<uint8_t> out(2 * TICK_SAMPLES);
    std::vector<int32_t> sums(TICK_SAMPLES);
    std::vector<Voice> voices;
    const double start = thread_ms();
    for (const std::vector<Voice>& tick : played.ticks) {
        voices = tick;
        if (build.whole != nullptr) {
            build.whole(voices, MASTER, out.data(), TICK_SAMPLES, MIX_S16LSB);
            continue;
        }
        bool stored = false;
        for (Voice& voice : voices) {
            if (!mix_voice_audible(voice) || mix_voice_adds_nothing(voice)) continue;
            build.loop(voice, sums.data(), TICK_SAMPLES, mono_gain(voice.volume, MASTER),
                       stored ? SumMode::ADD : SumMode::STORE);
            stored = true;
        }
        if (!stored) std::fill(sums.begin(), sums.end(), 0);
        convert_sums_s16lsb(sums.data(), TICK_SAMPLES, out.data());
    }
    return thread_ms() - start;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    std::string real = "real-modules";
    std::string song = "tavrel2.mod";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (arg != "--rounds" && arg != "--real" && arg != "--song")
            return fail("unknown argument '" + arg + "' (try --help)");
        if (i + 1 >= argc) return fail(arg + " needs a value (try --help)");
        if (arg == "--rounds") {
            rounds = std::atoi(argv[++i]);
            if (rounds < 1) return fail("--rounds needs a number of at least 1");
        } else if (arg == "--real") {
            real = argv[++i];
        } else {
            song = argv[++i];
        }
    }

    // The builds, the next one down after each; each builds' own test says
    // whether this CPU runs it.
    std::vector<Build> builds = {{"scalar", mix_plain_mono_scalar, nullptr, nullptr}};
    for (auto it = mix_plain_mono_builds().rbegin(); it != mix_plain_mono_builds().rend(); ++it)
        if (it->loop != mix_plain_mono_scalar) builds.push_back({it->name, it->loop, nullptr, it->runs});
    for (const PlainMonoMixBuild& b : mix_plain_mono_mix_builds())
        if (b.mix != mix_plain_mono_by_voice) builds.push_back({b.name, nullptr, b.mix, b.runs});
    std::erase_if(builds, [](const Build& b) { return b.runs != nullptr && b.runs() == 0; });

    std::vector<Played> modules;
    const auto add = [&](const std::string& shape, const std::string& name, std::vector<uint8_t> bytes) {
        Played p{shape, name, std::move(bytes), {}};
        if (!p.image.empty() && play(p)) modules.push_back(std::move(p));
    };
    add("song", "tavrel2", read_file(song));
    for (const SetModule& m : module_set()) add(module_set_shape(m.name), m.name, m.bytes);
    std::vector<std::filesystem::path> real_files;
    if (std::filesystem::is_directory(real))
        for (const auto& entry : std::filesystem::directory_iterator(real))
            if (entry.path().extension() == ".mod") real_files.push_back(entry.path());
    std::sort(real_files.begin(), real_files.end());
    for (const auto& path : real_files) add("tecnoballz", path.stem().string(), read_file(path.string()));
    if (modules.empty()) return fail("no modules to play");

    // best[m][b]: the fastest round of build b on module m.
    std::vector<std::vector<double>> best(modules.size(), std::vector<double>(builds.size(), 1e300));
    const bool terminal = isatty(STDERR_FILENO) != 0;
    for (int r = 0; r < rounds; ++r) {
        if (terminal) std::fprintf(stderr, "\rbuilds_bench: round %d of %d", r + 1, rounds);
        for (size_t m = 0; m < modules.size(); ++m)
            for (size_t b = 0; b < builds.size(); ++b)
                best[m][b] = std::min(best[m][b], time_build(builds[b], modules[m]));
    }
    if (terminal) std::fprintf(stderr, "\n");

    std::vector<std::string> shapes;
    for (const Played& p : modules)
        if (std::find(shapes.begin(), shapes.end(), p.shape) == shapes.end()) shapes.push_back(p.shape);
    std::printf("| shape | modules |");
    for (const Build& b : builds) std::printf(" %s ms |", b.name);
    for (size_t b = 1; b < builds.size(); ++b) std::printf(" %s / %s |", builds[b].name, builds[b - 1].name);
    std::printf("\n|---|---:|");
    for (size_t b = 0; b < 2 * builds.size() - 1; ++b) std::printf("---:|");
    std::printf("\n");
    const auto row = [&](const std::string& label, const std::vector<size_t>& members) {
        std::printf("| %s | %zu |", label.c_str(), members.size());
        for (size_t b = 0; b < builds.size(); ++b) {
            std::vector<double> ms;
            for (const size_t m : members) ms.push_back(best[m][b]);
            std::printf(" %.2f |", median(ms));
        }
        for (size_t b = 1; b < builds.size(); ++b) {
            std::vector<double> ratios;
            for (const size_t m : members) ratios.push_back(best[m][b] / best[m][b - 1]);
            std::printf(" %.2f |", median(ratios));
        }
        std::printf("\n");
    };
    std::vector<size_t> all;
    for (const std::string& shape : shapes) {
        std::vector<size_t> members;
        for (size_t m = 0; m < modules.size(); ++m)
            if (modules[m].shape == shape) members.push_back(m);
        all.insert(all.end(), members.begin(), members.end());
        row(shape, members);
    }
    row("**all (median)**", all);
    return 0;
}
