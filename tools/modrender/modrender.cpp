// modrender: renders a module to a WAV file through the demo's own sound path
// (the front, the replayer and the mixer, with the WAV output in place of SDL
// audio), so the file holds exactly the samples the demo would play.
//
// A render is a short process, so what it costs to start counts: this file
// and the sound code below it use nothing of the C++ library that lives in a
// shared library (no std::string, containers, streams, clocks or exceptions)
// and nothing of libm, and the program loads libc alone.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "glim_version.h"
#include "platform/ending_signals.h"
#include "platform/file_io.h"
#include "platform/file_kind.h"
#include "replayer/module.h"
#include "replayer/player.h"
#include "stream/front.h"
#include "stream/output.h"
#include "stream/output_modes.h"
#include "stream/schedule.h"
#include "stream/wav_output.h"
#include "tools/modrender/output_target.h"
#include "tools/modrender/song_watch.h"

namespace {

constexpr int32_t TICKS_PER_SECOND = 50;        // the demo's tick rate
constexpr int64_t LONGEST_SONG_SECONDS = 1200;  // a song that never loops back stops here
constexpr double LONGEST_RENDER_SECONDS = 10 * 3600;
constexpr int EXIT_USAGE = 2;
constexpr size_t FIRST_READ_BYTES = 65536;  // for an input whose size is not known
constexpr int64_t PROGRESS_EVERY_NS = 200000000;

const char* const USAGE =
    "usage: modrender IN.mod OUT.wav [--rate 44100|22050] [--seconds S]\n"
    "\n"
    "Renders a module through Glimmerfall's replayer and mixer to a one-channel\n"
    "WAV file: 44100 Hz signed 16-bit (default) or 22050 Hz unsigned 8-bit.\n"
    "Without --seconds the song is rendered once through: up to the first row\n"
    "that returns to an order entry already played, and 20 minutes at most.\n"
    "With --seconds exactly S seconds are rendered, looping as the song does.\n"
    "\n"
    "OUT may be a file (replaced only once the render is complete), a symbolic\n"
    "link (the file it leads to is written), a named pipe or a character device\n"
    "(written straight through), or - for standard output.\n"
    "\n"
    "  --version    print the version and exit\n"
    "  --help, -h   print this text and exit\n";

struct Options {
    const char* in = nullptr;
    const char* out = nullptr;
    int32_t rate = SND_OUTPUT_MODES[SND_SDL_44100].rate;
    double seconds = -1;  // below 0: once through
};

SongWatch watch;
void watch_tick() { song_watch_tick(watch); }

// One line: what was wrong, and where the whole usage text is.
[[noreturn]] void usage_error(const char* message, const char* detail = "") {
    std::fprintf(stderr, "modrender: %s%s (try --help)\n", message, detail);
    std::exit(EXIT_USAGE);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("modrender (Glimmerfall) %s\n", GLIM_VERSION);
            std::exit(0);
        } else if (std::strcmp(arg, "--rate") == 0 || std::strcmp(arg, "--seconds") == 0) {
            if (i + 1 >= argc) usage_error(arg, " needs a value");
            const char* value = argv[++i];
            char* end = nullptr;
            if (std::strcmp(arg, "--rate") == 0) {
                const long rate = std::strtol(value, &end, 10);
                const bool streamed =
                    rate == static_cast<int32_t>(rate) && snd_output_mode_at(static_cast<int32_t>(rate)) >= 0;
                if (*end != '\0' || !streamed) usage_error("--rate must be 44100 or 22050");
                o.rate = static_cast<int32_t>(rate);
            } else {
                o.seconds = std::strtod(value, &end);
                if (*end != '\0' || !(o.seconds > 0) || o.seconds > LONGEST_RENDER_SECONDS) {
                    usage_error("--seconds must be a number above 0 and at most 36000");
                }
            }
        } else if (arg[0] == '-' && arg[1] != '\0') {
            usage_error("unknown option ", arg);
        } else if (o.in == nullptr) {
            o.in = arg;
        } else if (o.out == nullptr) {
            o.out = arg;
        } else {
            usage_error("too many file names");
        }
    }
    if (o.out == nullptr) usage_error("needs an input module and an output WAV file");
    return o;
}

// The whole module file, whatever its size. The replayer plays the samples
// where they lie, so it lives as long as the render.
struct ModuleImage {
    uint8_t* bytes = nullptr;
    size_t size = 0;

    ModuleImage() = default;
    ModuleImage(const ModuleImage&) = delete;
    ModuleImage& operator=(const ModuleImage&) = delete;
    ~ModuleImage() { std::free(bytes); }
};

// `info` describes what was read: the output may not be the same file.
bool read_whole(const char* path, ModuleImage& image, PlatFileInfo& info, const char*& why) {
    const int fd = plat_open_read(path);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    size_t capacity = FIRST_READ_BYTES;
    if (plat_fd_info(fd, &info) != 0) {
        why = std::strerror(errno);
        plat_close(fd);
        return false;
    }
    if (info.kind == PlatFileKind::REGULAR) capacity = static_cast<size_t>(info.size) + 1;
    auto* bytes = static_cast<uint8_t*>(std::malloc(capacity));
    size_t size = 0;
    for (;;) {
        if (size == capacity) {
            capacity *= 2;
            auto* grown = static_cast<uint8_t*>(bytes != nullptr ? std::realloc(bytes, capacity) : nullptr);
            if (grown == nullptr) std::free(bytes);
            bytes = grown;
        }
        if (bytes == nullptr) {
            why = std::strerror(ENOMEM);
            plat_close(fd);
            return false;
        }
        const int64_t got = plat_read(fd, bytes + size, capacity - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::strerror(errno);
            std::free(bytes);
            plat_close(fd);
            return false;
        }
        if (got == 0) break;
        size += static_cast<size_t>(got);
    }
    plat_close(fd);
    image.bytes = bytes;
    image.size = size;
    return true;
}

int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

void show_progress(uint32_t samples, int32_t rate) {
    const uint32_t tenths = static_cast<uint32_t>(uint64_t{samples} * 10 / static_cast<uint32_t>(rate));
    std::fprintf(stderr, "\rmodrender: %5u.%u s  order %3d  row %2d ", tenths / 10, tenths % 10,
                 pt_position.load(), pt_row.load());
}

// Where the song first loops back, in samples from the start, at most `most`;
// 0 and `looped` false when it does not by then. Ticks a copy of the module
// without mixing (the replayer converts its image in place, so the render
// itself needs the bytes as read). False when the module is refused.
bool measure_once_through(const ModuleImage& image, uint32_t samples_per_tick, uint32_t most,
                          bool once_through, uint32_t& keep) {
    auto* copy = static_cast<uint8_t*>(std::malloc(image.size + 1));
    if (copy == nullptr) return false;
    std::memcpy(copy, image.bytes, image.size);
    nosound_install();  // the voice operations the loader and the ticks call; nothing mixes
    const bool loaded = snd_load_module(copy, image.size) != 0;
    if (loaded && once_through) {
        song_watch_run(watch, most / samples_per_tick + 1);
        keep = watch.looped
                   ? static_cast<uint32_t>(std::min<uint64_t>(watch.loop_tick * samples_per_tick, most))
                   : most;
    }
    std::free(copy);
    return loaded;
}

int fail(const char* name, const char* what) {
    std::fprintf(stderr, "modrender: %s: %s\n", name, what);
    return 1;
}

int refused(const char* in) {
    const char* problem = pt_error_problem();
    std::fprintf(stderr, "modrender: %s: not a module it can play: %s\n", in,
                 problem != nullptr ? problem : "refused");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    // A closed pipe is a write error to report like any other, not a signal
    // that ends the program without a word.
    plat_ignore_broken_pipe();

    ModuleImage image;
    PlatFileInfo input;
    const char* why_not = nullptr;
    if (!read_whole(o.in, image, input, why_not)) {
        std::fprintf(stderr, "modrender: cannot read %s: %s\n", o.in, why_not);
        return 1;
    }

    OutputTarget out;
    char why[OUTPUT_WHY_BYTES];
    const OutputNotThis not_the_input{o.in, input.device, input.inode};
    if (!output_open(o.out, &not_the_input, out, why)) return fail(out.name != nullptr ? out.name : o.out, why);
    output_abandon_on_signals(out);

    const bool once_through = o.seconds < 0;
    const uint32_t samples_per_tick = static_cast<uint32_t>(o.rate / TICKS_PER_SECOND);
    const auto wanted = static_cast<uint32_t>(once_through ? LONGEST_SONG_SECONDS * o.rate
                                                           : static_cast<int64_t>(o.seconds * o.rate + 0.5));
    // A stream's header is written first and final: its length is the one
    // asked for, or the song's own, found by ticking it through unmixed.
    int64_t declared = once_through ? WAV_LENGTH_UNKNOWN : int64_t{wanted};
    uint32_t keep = wanted;
    if (out.kind == OutputKind::STREAM) {
        if (!measure_once_through(image, samples_per_tick, wanted, once_through, keep)) {
            return refused(o.in);
        }
        declared = keep;
    }

    const int fd = out.fd;
    out.fd = -1;  // the WAV output's from here on, and closed by it
    if (!snd_select_wav_fd(fd, o.rate, declared)) {
        output_abandon(out);
        return fail(out.name, device_error);
    }
    if (!snd_load_module(image.bytes, image.size)) {
        snd_stop();
        output_abandon(out);
        return refused(o.in);
    }

    song_watch_begin(watch);
    snd_tick_observer.store(watch_tick);
    snd_start(TICKS_PER_SECOND);

    const bool progress = plat_is_terminal(PLAT_STDERR);
    // The display follows the wall clock: a render runs far faster than real time.
    int64_t next_progress = now_ns();
    bool ok = true;
    const uint32_t until = out.kind == OutputKind::STREAM ? keep : wanted;
    while (wav_output_samples() < until) {
        // No frame is drawn between the buffers: the most at once, but no
        // more than the length asked for needs.
        const uint32_t left = until - wav_output_samples();
        const auto buffers = static_cast<int32_t>(std::min<uint32_t>(
            WAV_OUTPUT_MOST_BUFFERS, (left + WAV_OUTPUT_BUFFER_SAMPLES - 1) / WAV_OUTPUT_BUFFER_SAMPLES));
        if (!wav_output_pump_buffers(buffers)) {
            ok = false;
            break;
        }
        if (once_through && watch.looped) {
            // Tick t starts at sample t x samples_per_tick: end exactly there.
            keep = static_cast<uint32_t>(std::min<uint64_t>(watch.loop_tick * samples_per_tick, wanted));
            break;
        }
        if (progress && now_ns() >= next_progress) {
            show_progress(wav_output_samples(), o.rate);
            next_progress += PROGRESS_EVERY_NS;
        }
    }
    if (ok) ok = wav_output_truncate(keep) != 0;
    const uint32_t rendered = wav_output_samples();
    snd_stop();
    snd_tick_observer.store(nullptr);
    if (progress) std::fputs("\r\033[K", stderr);
    if (!ok || !wav_output_good()) {
        output_abandon(out);
        return fail(out.name, device_error);
    }
    if (!output_commit(out, why)) return fail(out.name, why);

    const bool looped = once_through && watch.looped && watch.loop_tick * samples_per_tick <= wanted;
    const char* ending = !once_through ? "length asked for reached"
                         : looped      ? "song looped back to entry "
                                       : "20-minute limit reached";
    char entry[16] = "";
    if (looped) std::snprintf(entry, sizeof entry, "%d", watch.loop_entry);
    const int32_t entries = once_through ? watch.entries_played : watch.entry_starts;
    const uint64_t ms =
        (uint64_t{rendered} * 1000 + static_cast<uint32_t>(o.rate) / 2) / static_cast<uint32_t>(o.rate);
    std::fprintf(stderr, "modrender: %s: %u:%02u.%03u (%u.%03u s) at %d Hz, %d order %s played; %s%s\n",
                 out.name, static_cast<unsigned>(ms / 60000), static_cast<unsigned>(ms / 1000 % 60),
                 static_cast<unsigned>(ms % 1000), static_cast<unsigned>(ms / 1000),
                 static_cast<unsigned>(ms % 1000), o.rate, entries, entries == 1 ? "entry" : "entries",
                 ending, entry);
    return 0;
}
