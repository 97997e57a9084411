// modrender: renders a module to a WAV file through the demo's own sound path
// (the front, the replayer and the mixer, with the WAV output in place of SDL
// audio), so the file holds exactly the samples the demo would play.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "replayer/module.h"
#include "replayer/player.h"
#include "stream/front.h"
#include "stream/output.h"
#include "stream/output_modes.h"
#include "stream/schedule.h"
#include "stream/wav_output.h"
#include "tools/modrender/song_watch.h"

namespace {

constexpr int32_t TICKS_PER_SECOND = 50;          // the demo's tick rate
constexpr double LONGEST_SONG_SECONDS = 20 * 60;  // a song that never loops back stops here
constexpr double LONGEST_RENDER_SECONDS = 10 * 3600;

const char* const USAGE =
    "usage: modrender IN.mod OUT.wav [--rate 44100|22050] [--seconds S]\n"
    "\n"
    "Renders a module through Glimmerfall's replayer and mixer to a one-channel\n"
    "WAV file: 44100 Hz signed 16-bit (default) or 22050 Hz unsigned 8-bit.\n"
    "Without --seconds the song is rendered once through: up to the first row\n"
    "that returns to an order entry already played, and 20 minutes at most.\n"
    "With --seconds exactly S seconds are rendered, looping as the song does.\n";

struct Options {
    const char* in = nullptr;
    const char* out = nullptr;
    int32_t rate = SND_OUTPUT_MODES[SND_SDL_44100].rate;
    double seconds = -1;  // below 0: once through
};

SongWatch watch;
void watch_tick() { song_watch_tick(watch); }

[[noreturn]] void usage_error(const char* message) {
    std::fprintf(stderr, "modrender: %s\n%s", message, USAGE);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else if (arg == "--rate" || arg == "--seconds") {
            if (i + 1 >= argc) usage_error((arg + " needs a value").c_str());
            const char* value = argv[++i];
            char* end = nullptr;
            if (arg == "--rate") {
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
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage_error(("unknown option " + arg).c_str());
        } else if (o.in == nullptr) {
            o.in = argv[i];
        } else if (o.out == nullptr) {
            o.out = argv[i];
        } else {
            usage_error("too many file names");
        }
    }
    if (o.out == nullptr) usage_error("needs an input module and an output WAV file");
    return o;
}

// Reads the whole file, whatever its size, with a zeroed tail the loader does
// not see. Empty on failure, with the reason in `error`.
bool read_whole(const char* path, std::vector<uint8_t>& image, size_t& size, std::string& error) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(f) != 0;
    const int saved_errno = errno;
    std::fclose(f);
    if (failed) {
        error = std::strerror(saved_errno);
        return false;
    }
    size = bytes.size();
    image = std::move(bytes);
    return true;
}

void show_progress(uint32_t samples, int32_t rate) {
    std::fprintf(stderr, "\rmodrender: %7.1f s  order %3d  row %2d ", static_cast<double>(samples) / rate,
                 pt_position.load(), pt_row.load());
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);

    std::vector<uint8_t> image;
    size_t size = 0;
    std::string error;
    if (!read_whole(o.in, image, size, error)) {
        std::fprintf(stderr, "modrender: cannot read %s: %s\n", o.in, error.c_str());
        return 1;
    }
    // The render goes to a file beside OUT that replaces it only when complete,
    // so a failure leaves no output file and an existing OUT untouched.
    const std::string part = std::string(o.out) + ".part";
    if (!snd_select_wav_output(part.c_str(), o.rate)) {
        std::fprintf(stderr, "modrender: %s: %s\n", o.out, device_error);
        return 1;
    }
    if (!snd_load_module(image.data(), size)) {
        snd_stop();
        std::remove(part.c_str());
        std::fprintf(stderr, "modrender: %s: %s\n", o.in, pt_error != nullptr ? pt_error : "refused");
        return 1;
    }

    song_watch_begin(watch);
    snd_tick_observer.store(watch_tick);
    snd_start(TICKS_PER_SECOND);

    const bool once_through = o.seconds < 0;
    const double seconds = once_through ? LONGEST_SONG_SECONDS : o.seconds;
    const auto wanted = static_cast<uint32_t>(std::llround(seconds * o.rate));
    const uint32_t samples_per_tick = static_cast<uint32_t>(o.rate / TICKS_PER_SECOND);
    const bool progress = isatty(STDERR_FILENO) != 0;
    // The display follows the wall clock: a render runs far faster than real time.
    const auto progress_every = std::chrono::milliseconds(200);
    auto next_progress = std::chrono::steady_clock::now();
    uint32_t keep = wanted;
    bool ok = true;
    while (wav_output_samples() < wanted) {
        if (!wav_output_pump()) {
            ok = false;
            break;
        }
        if (once_through && watch.looped) {
            // Tick t starts at sample t x samples_per_tick: end exactly there.
            keep = static_cast<uint32_t>(watch.loop_tick) * samples_per_tick;
            break;
        }
        if (progress && std::chrono::steady_clock::now() >= next_progress) {
            show_progress(wav_output_samples(), o.rate);
            next_progress += progress_every;
        }
    }
    if (ok) ok = wav_output_truncate(keep) != 0;
    const uint32_t rendered = wav_output_samples();
    snd_stop();
    snd_tick_observer.store(nullptr);
    if (progress) std::fputs("\r\033[K", stderr);
    if (!ok || !wav_output_good()) {
        std::remove(part.c_str());
        std::fprintf(stderr, "modrender: %s: %s\n", o.out, device_error);
        return 1;
    }
    if (std::rename(part.c_str(), o.out) != 0) {
        std::fprintf(stderr, "modrender: cannot write %s: %s\n", o.out, std::strerror(errno));
        std::remove(part.c_str());
        return 1;
    }

    const double length = static_cast<double>(rendered) / o.rate;
    const char* why = !once_through  ? "length asked for reached"
                      : watch.looped ? "song looped back"
                                     : "20-minute limit reached";
    std::string ending = why;
    if (once_through && watch.looped) ending += " to entry " + std::to_string(watch.loop_entry);
    std::fprintf(stderr, "modrender: %s: %d:%06.3f (%.3f s) at %d Hz, %d order entries played; %s\n", o.out,
                 static_cast<int>(length / 60), std::fmod(length, 60.0), length, o.rate,
                 once_through ? watch.entries_played : watch.entry_starts, ending.c_str());
    return 0;
}
