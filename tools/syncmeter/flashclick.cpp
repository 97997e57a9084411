// flashclick: the sync meter's calibration source. A 640 x 480 window that
// flashes white at the instant a click is heard, twice a second: the click is
// written to the sound server, the server says how long until its first
// sample plays, and the flash begins exactly then. The meter measures this
// program as it measures the demo; what it reads here is the measuring chain's
// own offset (grab and recording), to be taken off the demo's.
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
constexpr int CHUNK = 220;            // 5 ms of samples per write: a short queue
constexpr int CLICK_SAMPLES = 441;    // 10 ms of full-scale square wave
constexpr int PERIOD_MS = 500;
constexpr double PI_OVER_100 = 0.031415926535897934;
constexpr const char* CAPTION = "Glimmerfall sync check";

const char* const USAGE =
    "usage: flashclick [--flashes N]\n"
    "\n"
    "Opens a 640 x 480 window and, twice a second, shows a white flash at the\n"
    "instant a click plays on the default PulseAudio server (PULSE_SERVER), N\n"
    "times (default 40), then exits. The sync meter calibrates itself on it.\n";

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
        if (click) {
            // Everything queued plays within this time; the click began
            // `samples` before the end of the queue.
            const pa_usec_t latency = pa_simple_get_latency(stream, &error);
            const int64_t asked = now_ns();
            const int64_t click_ns = static_cast<int64_t>(latency) * 1000 -
                                     static_cast<int64_t>(samples) * 1000000000 / RATE;
            flash_at_ns.store(asked + click_ns);
        }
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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--flashes") == 0 && i + 1 < argc) {
            flashes = std::atoi(argv[++i]);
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
    const pa_sample_spec spec = {PA_SAMPLE_S16LE, RATE, 1};
    const pa_buffer_attr attr = {static_cast<uint32_t>(-1), CHUNK * 2 * 2, static_cast<uint32_t>(-1),
                                 static_cast<uint32_t>(-1), static_cast<uint32_t>(-1)};
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "flashclick", PA_STREAM_PLAYBACK, nullptr, "click", &spec,
                                      nullptr, &attr, &error);
    if (stream == nullptr) {
        std::fprintf(stderr, "flashclick: cannot reach the sound server: %s\n", pa_strerror(error));
        SDL_Quit();
        return 1;
    }
    std::thread feeder(feed, stream);
    fill(screen, 0.0);
    SDL_Delay(1000);  // the grab and the recording settle
    for (int k = 0; k < flashes && !done.load(); ++k) {
        click_wanted.store(true);
        int64_t at = -1;
        while ((at = flash_at_ns.exchange(-1)) < 0 && !done.load()) SDL_Delay(1);
        while (now_ns() < at) {
        }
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
    pa_simple_free(stream);
    SDL_Quit();
    if (audio_error != nullptr) {
        std::fprintf(stderr, "flashclick: the sound server: %s\n", audio_error);
        return 1;
    }
    return 0;
}
