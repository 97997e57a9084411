// flashclick: the sync meter's calibration source. A 640 x 480 window that
// flashes white at the instant a click is heard, about twice a second. The
// click is played through the sound server, and the program listens to the
// sink's monitor, where the meter listens too: the flash is dated from the
// moment the click's first sample arrived there (less the recording stream's
// own latency, which the server reports). The meter measures this program as
// it measures the demo; what it reads here is the measuring chain's own offset
// (grab and recording), to be taken off the demo's.
//
// The flash falls on the demo's own curve, at twice its height (so it starts
// at white): cos(e * pi / 100 - 0.2) at e ms after its start, drawn afresh
// every frame, so the meter dates both the same way.
#include <SDL.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr int CHUNK = 220;          // 5 ms of samples per write: a short queue
constexpr int CLICK_SAMPLES = 441;  // 10 ms of full-scale square wave
constexpr int PERIOD_MS = 500;
constexpr double PI_OVER_100 = 0.031415926535897934;
constexpr const char* CAPTION = "Glimmerfall sync check";

const char* const USAGE =
    "usage: flashclick [--flashes N] [--monitor SOURCE]\n"
    "\n"
    "Opens a 640 x 480 window and, about twice a second, shows a white flash at\n"
    "the instant a click arrives on SOURCE (default glimmer.monitor), the\n"
    "monitor of the sink it plays to on the PulseAudio server (PULSE_SERVER),\n"
    "N times (default 40), then exits. The sync meter calibrates itself on it.\n";

using Clock = std::chrono::steady_clock;

std::atomic<bool> click_wanted{false};
std::atomic<int64_t> flash_at_ns{-1};  // steady clock, when the click is heard
std::atomic<bool> done{false};
const char* audio_error = nullptr;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Feeds the server without a pause, silence or a click, so the queue stays
// short and its latency known.
void feed(pa_simple* stream) {
    std::vector<int16_t> chunk(CHUNK);
    int error = 0;
    while (!done.load()) {
        const bool click = click_wanted.exchange(false);
        const int samples = click ? CLICK_SAMPLES : CHUNK;
        chunk.assign(static_cast<size_t>(samples), 0);
        if (click) {
            for (int i = 0; i < samples; ++i) chunk[static_cast<size_t>(i)] = (i / 20) % 2 ? 24000 : -24000;
        }
        if (pa_simple_write(stream, chunk.data(), chunk.size() * sizeof(int16_t), &error) < 0) {
            audio_error = pa_strerror(error);
            done.store(true);
            return;
        }
    }
}

// Listens to the monitor in 5 ms reads; a read holding the click's first loud
// sample dates it: the read's end arrived now, less what the server still
// holds for this stream.
void listen(pa_simple* monitor) {
    std::vector<int16_t> chunk(CHUNK);
    int error = 0;
    bool in_click = false;
    while (!done.load()) {
        if (pa_simple_read(monitor, chunk.data(), chunk.size() * sizeof(int16_t), &error) < 0) {
            audio_error = pa_strerror(error);
            done.store(true);
            return;
        }
        const int64_t arrived = now_ns();
        const auto held = static_cast<int64_t>(pa_simple_get_latency(monitor, &error));
        int first = -1;
        for (int i = 0; i < CHUNK; ++i) {
            if (std::abs(chunk[static_cast<size_t>(i)]) > 12000) {
                first = i;
                break;
            }
        }
        if (first >= 0 && !in_click) {
            flash_at_ns.store(arrived - held * 1000 -
                              static_cast<int64_t>(CHUNK - first) * 1000000000 / RATE);
        }
        in_click = first >= 0 || (in_click && std::abs(chunk.back()) > 0);
    }
}

void fill(SDL_Surface* screen, double level) {
    const auto grey = static_cast<Uint8>(std::lround(std::clamp(level, 0.0, 1.0) * 255.0));
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, grey, grey, grey));
    SDL_Flip(screen);
}

}  // namespace

int main(int argc, char** argv) {
    int flashes = 40;
    const char* monitor_name = "glimmer.monitor";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--flashes") == 0 && i + 1 < argc) {
            flashes = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--monitor") == 0 && i + 1 < argc) {
            monitor_name = argv[++i];
        } else {
            std::fprintf(stderr, "flashclick: unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "flashclick: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Surface* screen = SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE);
    if (screen == nullptr) {
        std::fprintf(stderr, "flashclick: cannot open the window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_WM_SetCaption(CAPTION, nullptr);
    const pa_sample_spec format = {PA_SAMPLE_S16LE, RATE, 1};
    const pa_buffer_attr attr = {static_cast<uint32_t>(-1), CHUNK * 2 * 2, static_cast<uint32_t>(-1),
                                 static_cast<uint32_t>(-1), static_cast<uint32_t>(-1)};
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "flashclick", PA_STREAM_PLAYBACK, nullptr, "click", &format,
                                      nullptr, &attr, &error);
    if (stream == nullptr) {
        std::fprintf(stderr, "flashclick: cannot reach the sound server: %s\n", pa_strerror(error));
        SDL_Quit();
        return 1;
    }
    const pa_buffer_attr record_attr = {static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                                        static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), CHUNK * 2};
    pa_simple* monitor = pa_simple_new(nullptr, "flashclick", PA_STREAM_RECORD, monitor_name, "listen",
                                       &format, nullptr, &record_attr, &error);
    if (monitor == nullptr) {
        std::fprintf(stderr, "flashclick: cannot record %s: %s\n", monitor_name, pa_strerror(error));
        pa_simple_free(stream);
        SDL_Quit();
        return 1;
    }
    std::thread feeder(feed, stream);
    std::thread listener(listen, monitor);
    fill(screen, 0.0);
    SDL_Delay(1000);  // the grab and the recording settle
    for (int k = 0; k < flashes && !done.load(); ++k) {
        click_wanted.store(true);
        int64_t at = -1;
        const int64_t give_up = now_ns() + 2000000000;  // a click lost on its way: the next one
        while ((at = flash_at_ns.exchange(-1)) < 0 && !done.load() && now_ns() < give_up) SDL_Delay(1);
        if (at < 0) continue;
        for (;;) {
            const double e = static_cast<double>(now_ns() - at) / 1e6;
            if (e > PERIOD_MS - 100) break;
            fill(screen, std::cos(e * PI_OVER_100 - 0.2) * (e < 56.4 ? 1.0 : 0.0));
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
        }
    }
    done.store(true);
    feeder.join();
    listener.join();
    pa_simple_free(monitor);
    pa_simple_free(stream);
    SDL_Quit();
    if (audio_error != nullptr) {
        std::fprintf(stderr, "flashclick: the sound server: %s\n", audio_error);
        return 1;
    }
    return 0;
}
