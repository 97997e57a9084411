// The demo played live in the page. The browser owns the loop: it calls one
// turn per animation frame, and the audio callbacks and the timer run between
// turns on the same thread. So the wait for the first row, a busy poll in
// the native program, is a state of the loop here, asked once a turn. After
// the end the page may start it again: a second run begins as the first did,
// from the song's first sample and a cleared picture.
#include <SDL.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>

#include "demo/runtime.h"
#include "stream/audible.h"
#include "stream/frame_sound.h"
#include "stream/query.h"
#include "web/fresh_start.h"
#include "web/gl_compat.h"
#include "web/web_audio.h"
#include "web/web_page.h"

namespace {

enum class LiveState { WAITING_FOR_FIRST_ROW, RUNNING, ENDED };

LiveState live_state = LiveState::ENDED;
int32_t frames_drawn = 0;
int32_t runs_started = 0;

// Frames a second in each order of the song, on the page's console.
int32_t counted_order = -1;
int32_t order_frames = 0;
double order_began_ms = 0.0;

// The page's own counts go with what the run left behind (web/fresh_start.h).
void forget_last_run() {
    web_fresh_start();
    web_audio_forget();
    frames_drawn = 0;
    counted_order = -1;
}

void report_order(double now) {
    if (counted_order < 0 || now <= order_began_ms) return;
    std::printf("glimmerfall: order %d: %d frames in %.1f s, %.1f a second; %d gaps in the sound so far\n",
                counted_order, order_frames, (now - order_began_ms) / 1000,
                order_frames * 1000 / (now - order_began_ms), web_audio_gaps());
    web_audio_say_clocks();
}

// The position the frame about to be drawn shows: the one heard when it is seen.
int32_t heard_position() {
    static SndAudible heard;  // a buffer's worth: kept off the stack
    const int64_t seen_us = snd_now_us() + snd_frame_seen_after_us;
    return snd_audible(seen_us, &heard) != 0 ? heard.position : snd_position();
}

// When the frame a turn draws is on the screen. Each long animation frame
// (one of 50 ms or more) comes with the moment it was presented, after its
// rendering began, which is when the loop's turn runs: the median of the
// latest reports is taken from the turn. Without such reports lately (quick
// frames, or a browser that does not give them) a frame is taken to show two
// display refreshes after the refresh it began on: the compositor takes it on
// the next one and the GPU process shows it during the one after. Counting
// from that refresh rather than from the turn keeps a turn that runs late
// (after the audio callbacks, on a busy page) from moving the estimate. The
// browser's output timestamp, which dates the sound, is not equally late on
// every sound server; two refreshes lie between what PulseAudio and PipeWire
// give (docs/sync.md has the sync meter's figures). Measured from outside,
// Chromium's frames reach the screen a refresh later than that, about 50 ms
// after their animation frame began, and its sound is heard about as much
// (17 to 26 ms) later than its output timestamp says, so the two cancel;
// Firefox's and WebKitGTK's frames come 2 and 8 ms later than the two
// refreshes, which the latency their sound is given takes in
// (web/web_audio.cpp, docs/browsers.md). "Lately" is short: where
// a slow scene gives way to a quick one, the slow frames' long delays would
// otherwise keep the quick frames' pictures ahead of the sound for a second
// and more. A frame then stays on the screen until the next, so it
// shows the moment half way through that: the beat's flash lands on the
// frame nearest to it, not on the first one after it.
// clang-format off
EM_JS(void, js_watch_presentation, (), {
    if (Module.glimmerShown) return;
    const shown = Module.glimmerShown = {delays : [], at : -1e9};
    try {
        new PerformanceObserver((list) => {
            for (const frame of list.getEntries()) {
                if (!(frame.presentationTime > frame.renderStart)) continue;
                shown.delays.push(frame.presentationTime - frame.renderStart);
                if (shown.delays.length > 9) shown.delays.shift();
                shown.at = performance.now();
            }
        }).observe({type : "long-animation-frame"});
    } catch (error) {
    }
});
// Milliseconds; -1 when no report came within the last 150 ms (three frames
// at 20 a second), and then the reports before are forgotten too.
EM_JS(double, js_presentation_delay_ms, (), {
    const shown = Module.glimmerShown;
    if (!shown) return -1;
    if (performance.now() - shown.at > 150) shown.delays = [];
    if (shown.delays.length == 0) return -1;
    const sorted = shown.delays.slice().sort((a, b) => a - b);
    return sorted[sorted.length >> 1];
});
// clang-format on

// The moment the browser began this frame (the display refresh its
// animation frame belongs to), in performance.now() milliseconds. A turn may
// run some milliseconds after it, later on a busy page (the audio callbacks
// run first), yet the frame is shown on the same refresh.
EM_JS(double, js_frame_began_ms, (), {
    const began = document.timeline ? document.timeline.currentTime : null;
    const now = performance.now();
    return began != null && began <= now ? began : now;
});

double last_frame_ms = 0.0;
double refresh_ms = 1000.0 / 60;  // smoothed time between frames: a frame's time on the screen
double last_shown_ms = 0.0;       // the moment the frame before was taken to show

// clang-format off
// Milliseconds since 1970 at `moment` of performance.now(): the clock the
// sync meter's grab is stamped on.
EM_JS(double, js_wall_ms, (double moment), { return Date.now() - performance.now() + moment; });
// clang-format on

// The first frame of each beat the sync meter dates (every fourth row of
// orders 2 and 4, which flash over the clear colour), on the console: when
// its animation frame began and when the page takes it to show, on the wall
// clock, so that the meter's grab tells how late each engine really shows a
// frame, apart from when its sound is heard.
constexpr int32_t ROWS_PER_BEAT = 4;
int32_t said_beat = -1;
void say_beat(int32_t position) {
    const int32_t order = position / 100;
    const int32_t row = position % 100;
    if ((order != 2 && order != 4) || row % ROWS_PER_BEAT != 0 || position == said_beat) return;
    said_beat = position;
    std::printf("glimmerfall: beat %d: frame began at %.1f ms, taken to show from %.1f ms\n", position,
                js_wall_ms(last_frame_ms), js_wall_ms(last_shown_ms - refresh_ms / 2));
}

void estimate_seen_after() {
    const double now = emscripten_get_now();
    const double began = js_frame_began_ms();
    if (last_frame_ms > 0.0 && began > last_frame_ms) refresh_ms += (began - last_frame_ms - refresh_ms) / 8;
    last_frame_ms = began;
    const double reported = js_presentation_delay_ms();
    const double arrives_ms = reported >= 0.0 ? now + reported : began + 2 * refresh_ms;
    // Where the estimate drops (the last long frame's report forgotten), a
    // frame would show an earlier moment than the one before: at a scene's
    // first beat, a frame of the scene before. It shows the same moment again.
    last_shown_ms = std::max(last_shown_ms, arrives_ms + refresh_ms / 2);
    snd_frame_seen_after_us = static_cast<int64_t>((last_shown_ms - now) * 1000);
}

// `order` is that of the frame about to be drawn; -1 at the end.
void count_frame(int32_t order) {
    const double now = emscripten_get_now();
    if (order != counted_order) {
        report_order(now);
        counted_order = order;
        order_frames = 0;
        order_began_ms = now;
    }
    ++order_frames;
}

void live_turn() {
    web_audio_fill();
    switch (live_state) {
        case LiveState::WAITING_FOR_FIRST_ROW:
            // Events stay queued meanwhile, as natively: the first frame drains them.
            if (demo_first_row_played()) live_state = LiveState::RUNNING;
            break;
        case LiveState::RUNNING: {
            ++frames_drawn;
            estimate_seen_after();
            const int32_t position = heard_position();
            say_beat(position);
            count_frame(position / 100);
            const int32_t quit = demo_frame(FrameSource::HEARD);
            web_gl_flush();  // the frame's last triangles, before the browser shows it
            if (quit != 0) {
                count_frame(-1);
                demo_stop();
                live_state = LiveState::ENDED;
                emscripten_cancel_main_loop();
                web_page_ended();
            }
            break;
        }
        case LiveState::ENDED: break;
    }
}

}  // namespace

extern "C" {

// Called from the page's click, so that the sound may start; again after the
// end, to play it once more. 1 when the demo runs; 0 when start-up failed (it
// has said why on standard error) or it is running already.
EMSCRIPTEN_KEEPALIVE int32_t web_live_start() {
    if (live_state != LiveState::ENDED) return 0;
    if (runs_started++ > 0) forget_last_run();
    DemoOptions options;
    options.windowed = true;
    options.select_output = web_select_output;
    if (demo_start(options) == 0) return 0;
    if (web_audio_playing() == 0) web_page_silent();
    js_watch_presentation();
    last_frame_ms = 0.0;
    last_shown_ms = 0.0;
    said_beat = -1;
    live_state = LiveState::WAITING_FOR_FIRST_ROW;
    emscripten_set_main_loop(live_turn, 0, 0);
    return 1;
}

// The page's End control, for screens without keys: the Escape press a
// keyboard gives, which the next frame takes as one.
EMSCRIPTEN_KEEPALIVE void web_live_end() {
    if (live_state == LiveState::ENDED) return;
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&escape);
}

// Frames drawn so far, for the page's frame-rate count.
EMSCRIPTEN_KEEPALIVE int32_t web_live_frames() { return frames_drawn; }
}
