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
//
// --shift and --frame-ms make a test signal of known offset for the meter
// itself: each flash starts that many ms after its click, drawn in frames of
// a fixed pace as a program with a frame loop draws (the demo's 60 a second,
// say); measured in the demo's place, the meter must read the shift.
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
constexpr int SETTLE_MS = 2500;    // the grab and the recording settle before the first click
constexpr int MAX_SHIFT_MS = 200;
constexpr int MAX_FRAME_MS = 100;
constexpr uint32_t SHORT_QUEUE_BYTES = CHUNK * 2 * 2;  // two writes' worth, 10 ms
constexpr const char* CAPTION = "Glimmerfall sync check";

const char* const USAGE =
    "usage: flashclick [--flashes N] [--monitor SOURCE] [--shift MS] [--frame-ms MS]\n"
    "                  [--latency-ms MS]\n"
    "\n"
    "Opens a 640 x 480 window and, about twice a second, shows a white flash at\n"
    "the instant a click arrives on SOURCE (default glimmer.monitor), the\n"
    "monitor of the sink it plays to on the PulseAudio server (PULSE_SERVER),\n"
    "N times (default 40), then exits. The sync meter calibrates itself on it.\n"
    "--shift starts each flash MS ms (0 to 200) after its click instead, and\n"
    "--frame-ms draws a frame every MS ms (1 to 100) instead of one after\n"
    "another: a test signal of known offset for the meter. --latency-ms asks\n"
    "the server for a playback latency of MS ms (10 to 500; default 10), as\n"
    "another program's stream would (the demo's: 46).\n";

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
    int shift_ms = 0;
    int frame_ms = 0;  // 0: frames one after another
    int latency_ms = 0;  // 0: SHORT_QUEUE_BYTES
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--flashes") == 0 && i + 1 < argc) {
            flashes = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--monitor") == 0 && i + 1 < argc) {
            monitor_name = argv[++i];
        } else if (std::strcmp(argv[i], "--shift") == 0 && i + 1 < argc) {
            shift_ms = std::atoi(argv[++i]);
            if (shift_ms < 0 || shift_ms > MAX_SHIFT_MS) {
                std::fprintf(stderr, "flashclick: --shift: 0 to %d ms, not %s\n", MAX_SHIFT_MS, argv[i]);
                return 1;
            }
        } else if (std::strcmp(argv[i], "--frame-ms") == 0 && i + 1 < argc) {
            frame_ms = std::atoi(argv[++i]);
            if (frame_ms < 1 || frame_ms > MAX_FRAME_MS) {
                std::fprintf(stderr, "flashclick: --frame-ms: 1 to %d, not %s\n", MAX_FRAME_MS, argv[i]);
                return 1;
            }
        } else if (std::strcmp(argv[i], "--latency-ms") == 0 && i + 1 < argc) {
            latency_ms = std::atoi(argv[++i]);
            if (latency_ms < 10 || latency_ms > 500) {
                std::fprintf(stderr, "flashclick: --latency-ms: 10 to 500, not %s\n", argv[i]);
                return 1;
            }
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
    // The server sizes its sink's own latency by the streams' (a quarter of
    // theirs here): the meter's chain may depend on it.
    const uint32_t target_bytes =
        latency_ms == 0 ? SHORT_QUEUE_BYTES : static_cast<uint32_t>(latency_ms * RATE / 1000 * 2);
    const pa_buffer_attr attr = {static_cast<uint32_t>(-1), target_bytes, static_cast<uint32_t>(-1),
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
    SDL_Delay(SETTLE_MS);
    for (int k = 0; k < flashes && !done.load(); ++k) {
        click_wanted.store(true);
        int64_t at = -1;
        const int64_t give_up = now_ns() + 2000000000;  // a click lost on its way: the next one
        while ((at = flash_at_ns.exchange(-1)) < 0 && !done.load() && now_ns() < give_up) SDL_Delay(1);
        if (at < 0) continue;
        at += int64_t{shift_ms} * 1000000;
        for (;;) {
            if (frame_ms > 0) {
                // A frame loop's pace, on a fixed grid of the clock (as a
                // display's refresh), whatever the click's place in it.
                const int64_t frame_ns = int64_t{frame_ms} * 1000000;
                const int64_t next_frame = (now_ns() / frame_ns + 1) * frame_ns;
                while (now_ns() < next_frame) SDL_Delay(1);
            }
            const double e = static_cast<double>(now_ns() - at) / 1e6;
            if (e > PERIOD_MS - 100) break;
            fill(screen, std::cos(e * PI_OVER_100 - 0.2) * (e >= 0.0 && e < 56.4 ? 1.0 : 0.0));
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
